#ifndef ZOR_SPACE_NTREE_VISITOR_H
#define ZOR_SPACE_NTREE_VISITOR_H

#include <deque>
#include <vector>

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_export.h"
#include "zor_space_neighbor_group.h"

namespace zor
{
namespace space
{

class NTree;
class NTreeNode;
class NTreeNodePool;
class SpaceProxyObject;
class SpaceObject;
class NeighborGroupAlg;

// Builds, updates, clears, searches and prints n-trees of one dimension. Holds only scratch
// state of the running operation (so one visitor serves one caller at a time) and, once
// createNodePool() was called, the node pool it owns. The trees and proxies are the caller's.
class ZOR_SPACE_EXPORT NTreeVisitor
{
public:
    NTreeVisitor(unsigned int pDim);
    // dimension 0
    NTreeVisitor();
    // deletes the pool with its free nodes; trees must have been cleared by their owners
    ~NTreeVisitor();
    NTreeVisitor(const NTreeVisitor&) = delete;
    NTreeVisitor& operator=(const NTreeVisitor&) = delete;

    unsigned int dim() const { return mDim; }

    // new root over the tree's box holding the list, subdivided
    void buildTree(NTree& pTree, QVector<SpaceProxyObject*>& pObjects);
    // subdivides a leaf by the leaf rule, depth first
    void buildTree(NTree& pTree, NTreeNode* pNode);
    // refills an existing tree in place (builds it when it has no root)
    void updateTree(NTree& pTree, QVector<SpaceProxyObject*>& pObjects);
    // redistributes an inner node's objects into its children
    void updateTree(NTree& pTree, NTreeNode* pNode);
    // releases all nodes, into the pool if there is one
    void clearTree(NTree& pTree);
    void clearTree(NTreeNode* pNode);

    // rebuilds the relations of every proxy of the list
    void calcNeighbors(NTree& pTree, QVector<SpaceProxyObject*>& pObjects);
    void calcNeighbors(NTreeNode* pNode, QVector<SpaceProxyObject*>& pObjects);
    // offers the proxy the objects of the nodes its current search box reaches from this node
    void calcNeighbors(NTreeNode* pNode, SpaceProxyObject* pObject);

    // from now on nodes come from and go back to a pool of this dimension
    void createNodePool();

    QString info(const NTree& pTree) const;
    QString info(const NTreeNode* pNode) const;
    void printTree(const NTree& pTree) const;
    void printTree(const NTreeNode* pNode) const;

protected:
    // per-depth scratch of the search's per-child shares with their positions (depth 0: the
    // whole list), kept across searches and updates
    struct Shares
    {
        std::vector<SpaceProxyObject*> mItems;
        std::vector<float> mPositions;
        std::vector<unsigned int> mChildOf;
        std::vector<unsigned int> mOffsets;
    };

    bool isLeafByRule(const NTree& pTree, const NTreeNode* pNode) const;
    NTreeNode* takeNode();
    void setCenter(const NTreeNode* pNode);
    void setRootObjects(NTreeNode* pRoot, const QVector<SpaceProxyObject*>& pObjects);
    // appends each object of the node to every child whose closed box holds it
    void distribute(NTreeNode* pNode, bool pVisibleOnly);
    // updateTree below a node; pTestVisible false where an ancestor has tested every object
    void updateNode(NTree& pTree, NTreeNode* pNode, bool pTestVisible);

    // calls a step with the dimension as a constant where it is a common one, else with 0
    template <class Step>
    void forDim(Step&& pStep) const;
    // The search's steps for a dimension known when compiled (D > 0) or read from mDim (D 0).
    template <unsigned int D>
    void distributeIn(NTreeNode* pNode, bool pVisibleOnly);
    template <unsigned int D>
    void appendPosition(std::vector<float>& pPositions, const float* pPosition) const;
    // lists each proxy of the list below a node with the leaf its search starts from, in the
    // order they are served (mServes)
    template <unsigned int D>
    void searchList(NTreeNode* pNode, SpaceProxyObject* const* pObjects, const float* pPositions, unsigned int pCount, unsigned int pDepth);
    // the searches of every listed proxy, in order
    template <unsigned int D>
    void serve();
    // a search from a node for a proxy at a position (a copy of its own)
    template <unsigned int D>
    void search(NTreeNode* pNode, SpaceProxyObject* pObject, const float* pPosition);
    template <unsigned int D>
    void visit(NTreeNode* pNode, SpaceProxyObject* pObject);
    // A leaf's candidates for the proxy: measured (and screened) for a plain policy, then handed
    // over by one of the three steps below.
    template <unsigned int D>
    void offer(NTreeNode* pNode, SpaceProxyObject* pObject);
    // a leaf as the offering steps read it
    struct Leaf
    {
        SpaceProxyObject* const* mObjects;
        unsigned int mCount;
        // the node's copies, or null where they do not match its list
        const float* mPositions;
        SpaceObject* const* mSpaceObjects;
        const float* mMinPos;
        const float* mMaxPos;
        bool mBorder;
    };
    // true when the candidate lies on the leaf's boundary and was offered from another leaf
    // already (reads its position into pPosition when that is still null)
    template <unsigned int D>
    bool offeredBefore(const Leaf& pLeaf, SpaceProxyObject* pCandidate, const float*& pPosition);
    // measured offers: the candidates the screen passed, with distance and direction, to the
    // plain policy's take()
    template <unsigned int D>
    void offerMeasured(const Leaf& pLeaf, SpaceProxyObject* pObject, unsigned int pPassedCount);
    // deferred offers: the same, to the plain policy's running choice
    template <unsigned int D>
    void offerDeferred(const Leaf& pLeaf, SpaceProxyObject* pObject, unsigned int pPassedCount, bool pMeasured);
    // literal offers: every candidate to the policy's pair-only createNeighbor
    template <unsigned int D>
    void offerLiteral(const Leaf& pLeaf, SpaceProxyObject* pObject, unsigned int pPassedCount);
    // true when a node's box and the running search's box do not meet
    template <unsigned int D>
    bool apart(const float* pNodeMin, const float* pNodeMax) const;
    // shrinks the screen of the running search to a distance, and its box before the next visit
    void narrow(float pReach);
    template <unsigned int D>
    void shrinkBox();

    unsigned int mDim;
    zor::math::Vector<float> mCenterPos;
    zor::math::Vector<float> mBoxMinPos;
    zor::math::Vector<float> mBoxMaxPos;
    // a candidate's direction, handed to the plain policy
    zor::math::Vector<float> mDirection;
    NTreeNodePool* mNodePool;

    // The objects on a leaf boundary already offered in the running search: an object on a
    // split plane sits in several leaves but enters a neighbour list only once. An open-address
    // table whose slots carry the number of the search that filled them, so that starting the
    // next search empties it at once and lattice-like inputs stay linear.
    class OfferedSet
    {
    public:
        void clear();
        // true when the object was not in the set yet
        bool insert(const SpaceProxyObject* pObject);

    private:
        void grow();
        std::vector<const SpaceProxyObject*> mObjects;
        std::vector<unsigned int> mStamps;
        // slots of earlier searches hold smaller stamps; 0 is never a search's stamp
        unsigned int mStamp = 1;
        unsigned int mSize = 0;
    };

    // what the running search knows of its proxy's policy (see search)
    NeighborGroupAlg* mPolicy = nullptr;
    bool mPlainPolicy = false;
    bool mScreen = false;
    float mScreenSquared = 0.0f;
    bool mNarrowWhenFull = false;
    // the distance the search box is still to shrink to
    float mReach = 0.0f;
    bool mBoxStale = false;
    // the policy's choice runs (see NeighborGroupAlg::beginChoice), in this scratch
    bool mDeferred = false;
    NeighborGroupAlg::Choice mChoice;

    // the position of the proxy whose search runs
    const float* mOwnPosition = nullptr;

    // The proxies of calcNeighbors in the order they are served, with the leaf each search
    // starts from and a copy of the position; their records lie scattered in memory, and one
    // list of them lets each be fetched a few searches ahead, across leaves.
    struct Serve
    {
        NTreeNode* mLeaf;
        SpaceProxyObject* mObject;
    };
    std::vector<Serve> mServes;
    std::vector<float> mServePositions;

    // the squared distances of a leaf's candidates and the indices of those the screen passes
    std::vector<float> mSquared;
    std::vector<unsigned int> mPassed;

    // the visibility of the root's objects when its list was last set, for that root only
    std::vector<unsigned char> mRootVisible;
    const NTreeNode* mRootVisibleFor = nullptr;

    // One per depth of the running search; a share's lists are read while the searches of its
    // children add deeper ones, so growing the container must leave the elements in place: a
    // deque does, a vector would move them.
    std::deque<Shares> mShares;
    OfferedSet mOfferedBorderObjects;
};

}
}

#endif
