#ifndef ZOR_SPACE_RTREE_H
#define ZOR_SPACE_RTREE_H

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>
#include <memory>
#include <type_traits>
#include <vector>

#include <QString>
#include <QVector>

#include "zor_math_rectangle.h"
#include "zor_math_vector.h"
#include "zor_space_alg.h"
#include "zor_space_export.h"
#include "zor_space_prefetch.h"
// the library instantiates the tree for proxies: their visibility decides the instantiation's
#include "zor_space_proxy_object.h"

namespace zor
{
namespace geom
{
class Cuboid;
}
}

namespace zor
{
namespace space
{

class SpaceShape;

// R-tree over axis-aligned boxes of a dimension chosen at run time (0 to 20), each box with one
// datum that the tree never follows. Insertion and splitting are steered by the volume of the
// sphere through a box's corners; the split is quadratic. Boxes that touch overlap.
//
// Built to be emptied and refilled at every update: nodes come from a pool that RemoveAll keeps,
// each node holds the coordinates of its branches in one block made with the node, and the
// split works in buffers of the tree, so a refill of no more entries than before allocates
// nothing. The tree owns its nodes; one thread at a time.
template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
class ZOR_SPACE_EXPORT RTree
{
    static_assert(TMinNodes > 0 && 2 * TMinNodes <= TMaxNodes + 1, "a split must be able to fill both nodes");
    static_assert(std::is_trivially_copyable<DataType>::value, "a datum shares its word with a child pointer");

public:
    enum
    {
        MAXNODES = TMaxNodes,
        MINNODES = TMinNodes
    };
    static constexpr unsigned int MAXDIM = 20;
    // volume of the unit ball in dimensions 0 to 20; dimension 0 counts as 0, not 1
    static constexpr float UNIT_SPHERE_VOLUMES[MAXDIM + 1] = {
        0.000000f, 2.000000f, 3.141593f, 4.188790f, 4.934802f, 5.263789f, 5.167713f,
        4.724766f, 4.058712f, 3.298509f, 2.550164f, 1.884104f, 1.335263f, 0.910629f,
        0.599265f, 0.381443f, 0.235331f, 0.140981f, 0.082146f, 0.046622f, 0.025807f};

    // an empty leaf as root
    explicit RTree(unsigned int pDim);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    unsigned int dim() const { return mDim; }

    // pMin at or below pMax in every coordinate; both hold dim() coordinates
    void Insert(const ElemType* pMin, const ElemType* pMax, const DataType& pData);
    // empties pResults, then appends the datum of every stored box that overlaps the query, in
    // depth-first slot order
    void Search(const ElemType* pMin, const ElemType* pMax, QVector<DataType>& pResults);
    // the same search handing each overlapping entry to pVisitor(datum, min, max) at once, in
    // the same order, for a caller that needs the stored box too
    template <class Visitor>
    void Visit(const ElemType* pMin, const ElemType* pMax, Visitor& pVisitor);
    // back to one empty leaf; the nodes stay in the pool
    void RemoveAll();
    // returns every node to the pool and leaves no root (RemoveAll and the destructor only)
    void Reset();

protected:
    // A box of the tree's dimension over coordinates that its owner keeps (a node, or the
    // tree's split buffers); assignment copies the coordinates.
    struct Rect
    {
        Rect()
            : mDim(0)
            , mMin(nullptr)
            , mMax(nullptr)
        {}
        Rect(unsigned int pDim, ElemType* pCoords)
        {
            bind(pDim, pCoords);
        }
        void bind(unsigned int pDim, ElemType* pCoords)
        {
            mDim = pDim;
            mMin = pCoords;
            mMax = pCoords + pDim;
        }
        Rect(const Rect&) = delete;
        Rect& operator=(const Rect& pRect)
        {
            assert(mDim == pRect.mDim && "rectangle dimensions differ");
            std::copy(pRect.mMin, pRect.mMin + mDim, mMin);
            std::copy(pRect.mMax, pRect.mMax + mDim, mMax);
            return *this;
        }

        unsigned int mDim;
        ElemType* mMin;
        ElemType* mMax;
    };

    struct Node;

    // the word of a branch
    union Word
    {
        Node* mChild; // inner node
        DataType mData; // leaf
    };

    // a branch on its way into a node or through a split
    struct Branch
    {
        Rect mRect;
        Word mWord;
    };

    // A node: its MAXNODES branches' words, and right behind them in the same block the
    // branches' coordinates (branch i's lower corner, then its upper corner), so that a node is
    // read from a few adjacent cache lines. BranchRect() of the tree gives branch i's box.
    struct Node
    {
        static Node* Create(unsigned int pDim)
        {
            void* memory = ::operator new(sizeof(Node) + 2 * pDim * MAXNODES * sizeof(ElemType));
            return new (memory) Node(pDim);
        }
        static void Destroy(Node* pNode)
        {
            pNode->~Node();
            ::operator delete(pNode);
        }
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        bool IsInternalNode() const { return mLevel > 0; }

        ElemType* Coords() const { return reinterpret_cast<ElemType*>(const_cast<Node*>(this) + 1); }

        int mCount; // branches in use
        int mLevel; // 0 for a leaf, height above the leaves, -1 while unset
        Word mWord[MAXNODES];

    private:
        explicit Node(unsigned int pDim)
            : mCount(0)
            , mLevel(-1)
        {
            static_assert(sizeof(Node) % alignof(ElemType) == 0, "coordinates follow the node");
            std::fill(Coords(), Coords() + 2 * pDim * MAXNODES, ElemType(0));
            for (Word& word : mWord) word.mChild = nullptr;
        }
        ~Node() = default;
    };

    // the working data of a split, kept by the tree from split to split
    struct PartitionVars
    {
        int mPartition[MAXNODES + 1];
        int mTotal;
        int mMinFill;
        int mTaken[MAXNODES + 1];
        int mCount[2];
        Rect mCover[2];
        ElemTypeReal mArea[2];
        Branch mBranchBuf[MAXNODES + 1];
        int mBranchCount;
        ElemTypeReal mVolume[MAXNODES + 1]; // of each buffered entry
    };

    // branch i's box, over the node's coordinates
    Rect BranchRect(const Node* pNode, int pIndex) const { return Rect(mDim, pNode->Coords() + 2 * mDim * pIndex); }
    void InsertRect(const Rect& pRect, const DataType& pData, int pLevel);
    bool InsertRectRec(const Rect& pRect, const DataType& pData, Node* pNode, Node** pNewNode, int pLevel);
    bool AddBranch(const Branch& pBranch, Node* pNode, Node** pNewNode);
    int PickBranch(const Rect& pRect, const Node* pNode) const;
    void SplitNode(Node* pNode, const Branch& pBranch, Node** pNewNode);
    void GetBranches(Node* pNode, const Branch& pBranch);
    void ChoosePartition(int pMinFill);
    void InitParVars(int pMinFill);
    void PickSeeds();
    void Classify(int pIndex, int pGroup);
    void LoadNodes(Node* pNodeA, Node* pNodeB);
    void NodeCover(const Node* pNode, Rect& pCover) const;
    void CombineRect(const Rect& pRect, Rect& pTarget) const;
    bool Overlap(const Rect& pRectA, const Rect& pRectB) const;
    // bit i set when branch i overlaps the box; part of every step of a search
    __attribute__((always_inline)) unsigned int OverlapMask(const Node* pNode, const Rect& pRect) const;
    // asks for the memory of a node and its coordinates ahead of its use
    void Prefetch(const Node* pNode) const
    {
        const char* memory = reinterpret_cast<const char*>(pNode);
        const size_t bytes = sizeof(Node) + 2 * mDim * MAXNODES * sizeof(ElemType);
        for (size_t offset = 0; offset < bytes; offset += 64) ZOR_PREFETCH(memory + offset);
    }
    ElemTypeReal RectSphericalVolume(const Rect& pRect) const;
    ElemTypeReal CalcRectVolume(const Rect& pRect) const { return RectSphericalVolume(pRect); }
    // the volume of CombineRect(pRectA, pRectB), without building the box
    ElemTypeReal CombinedVolume(const Rect& pRectA, const Rect& pRectB) const;
    ElemTypeReal SphereVolume(ElemTypeReal pSquaredRadius) const;
    Node* AllocNode();
    void InitNode(Node* pNode) const;
    void InitRect(Rect& pRect) const;
    template <class Visitor>
    void Search(const Node* pNode, const Rect& pRect, Visitor& pVisitor) const;

    // a measure that is not NaN beats NaN, so that a split always places its entries
    static bool Beats(ElemTypeReal pValue, ElemTypeReal pBest)
    {
        return pValue > pBest || (pBest != pBest && pValue == pValue);
    }

    unsigned int mDim;
    Node* mRoot;
    ElemTypeReal mUnitSphereVolume;

    // every node made so far; the first mNodesInUse are in the tree
    std::vector<Node*> mNodes;
    size_t mNodesInUse;
    PartitionVars mParVars;
    // coordinates of the split buffers, the insertion box, the box of a node made by a split
    // on its way up, and the query box
    std::vector<ElemType> mScratch;
    Rect mInsertRect;
    Rect mNewBranchRect;
    Rect mQueryRect;
};

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::RTree(unsigned int pDim)
    : mDim(pDim)
    , mRoot(nullptr)
    , mUnitSphereVolume(0)
    , mNodesInUse(0)
    , mScratch(2 * pDim * (MAXNODES + 6))
{
    assert(pDim <= MAXDIM && "rtree dimension above 20 has no unit sphere volume");
    mUnitSphereVolume = pDim <= MAXDIM ? UNIT_SPHERE_VOLUMES[pDim] : 0;
    ElemType* coords = mScratch.data();
    for (int i = 0; i < MAXNODES + 1; ++i, coords += 2 * pDim) mParVars.mBranchBuf[i].mRect.bind(pDim, coords);
    for (int i = 0; i < 2; ++i, coords += 2 * pDim) mParVars.mCover[i].bind(pDim, coords);
    mInsertRect.bind(pDim, coords);
    mNewBranchRect.bind(pDim, coords + 2 * pDim);
    mQueryRect.bind(pDim, coords + 4 * pDim);
    mRoot = AllocNode();
    mRoot->mLevel = 0;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::~RTree()
{
    Reset();
    for (Node* node : mNodes) Node::Destroy(node);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Insert(const ElemType* pMin, const ElemType* pMax, const DataType& pData)
{
    assert(pMin != nullptr && pMax != nullptr && "rtree insert without coordinates");
    std::copy(pMin, pMin + mDim, mInsertRect.mMin);
    std::copy(pMax, pMax + mDim, mInsertRect.mMax);
    InsertRect(mInsertRect, pData, 0);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Search(const ElemType* pMin, const ElemType* pMax, QVector<DataType>& pResults)
{
    pResults.resize(0);
    auto append = [&pResults](const DataType& pData, const ElemType*, const ElemType*) { pResults.append(pData); };
    Visit(pMin, pMax, append);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
template <class Visitor>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Visit(const ElemType* pMin, const ElemType* pMax, Visitor& pVisitor)
{
    assert(pMin != nullptr && pMax != nullptr && "rtree search without coordinates");
    std::copy(pMin, pMin + mDim, mQueryRect.mMin);
    std::copy(pMax, pMax + mDim, mQueryRect.mMax);
    Search(mRoot, mQueryRect, pVisitor);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::RemoveAll()
{
    Reset();
    mRoot = AllocNode();
    mRoot->mLevel = 0;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Reset()
{
    // every node in the tree came from the pool, in order: handing them all back is one step
    mNodesInUse = 0;
    mRoot = nullptr;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::InsertRect(const Rect& pRect, const DataType& pData, int pLevel)
{
    assert(pLevel >= 0 && pLevel <= mRoot->mLevel && "rtree insertion level out of range");
    Node* newNode = nullptr;
    if (!InsertRectRec(pRect, pData, mRoot, &newNode, pLevel)) return;
    // the root split: the tree grows by one level
    Node* newRoot = AllocNode();
    newRoot->mLevel = mRoot->mLevel + 1;
    Rect first = BranchRect(newRoot, 0);
    NodeCover(mRoot, first);
    newRoot->mWord[0].mChild = mRoot;
    Rect second = BranchRect(newRoot, 1);
    NodeCover(newNode, second);
    newRoot->mWord[1].mChild = newNode;
    newRoot->mCount = 2;
    mRoot = newRoot;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
bool RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::InsertRectRec(const Rect& pRect, const DataType& pData, Node* pNode, Node** pNewNode, int pLevel)
{
    assert(pNode->mLevel >= pLevel && "rtree insertion below its level");
    if (pNode->mLevel > pLevel)
    {
        const int index = PickBranch(pRect, pNode);
        Rect chosen = BranchRect(pNode, index);
        Node* child = pNode->mWord[index].mChild;
        Node* otherNode = nullptr;
        if (!InsertRectRec(pRect, pData, child, &otherNode, pLevel))
        {
            CombineRect(pRect, chosen);
            return false;
        }
        NodeCover(child, chosen);
        Branch branch;
        branch.mRect.bind(mDim, mNewBranchRect.mMin);
        NodeCover(otherNode, branch.mRect);
        branch.mWord.mChild = otherNode;
        return AddBranch(branch, pNode, pNewNode);
    }
    Branch branch;
    branch.mRect.bind(mDim, pRect.mMin);
    branch.mWord.mChild = nullptr; // the whole word, whatever the datum's size
    branch.mWord.mData = pData;
    return AddBranch(branch, pNode, pNewNode);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
bool RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::AddBranch(const Branch& pBranch, Node* pNode, Node** pNewNode)
{
    if (pNode->mCount < MAXNODES)
    {
        Rect slot = BranchRect(pNode, pNode->mCount);
        slot = pBranch.mRect;
        pNode->mWord[pNode->mCount++] = pBranch.mWord;
        return false;
    }
    SplitNode(pNode, pBranch, pNewNode);
    return true;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
int RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::PickBranch(const Rect& pRect, const Node* pNode) const
{
    int best = 0;
    ElemTypeReal bestIncrease = 0;
    ElemTypeReal bestArea = 0;
    for (int i = 0; i < pNode->mCount; ++i)
    {
        const Rect rect = BranchRect(pNode, i);
        const ElemTypeReal area = CalcRectVolume(rect);
        const ElemTypeReal increase = CombinedVolume(pRect, rect) - area;
        if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea))
        {
            best = i;
            bestIncrease = increase;
            bestArea = area;
        }
    }
    return best;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::SplitNode(Node* pNode, const Branch& pBranch, Node** pNewNode)
{
    const int level = pNode->mLevel;
    GetBranches(pNode, pBranch);
    ChoosePartition(MINNODES);
    *pNewNode = AllocNode();
    pNode->mLevel = level;
    (*pNewNode)->mLevel = level;
    LoadNodes(pNode, *pNewNode);
    assert(pNode->mCount + (*pNewNode)->mCount == mParVars.mTotal && "rtree split lost entries");
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::GetBranches(Node* pNode, const Branch& pBranch)
{
    assert(pNode->mCount == MAXNODES && "rtree split of a node that is not full");
    for (int i = 0; i < MAXNODES; ++i)
    {
        Branch& target = mParVars.mBranchBuf[i];
        target.mRect = BranchRect(pNode, i);
        target.mWord = pNode->mWord[i];
    }
    mParVars.mBranchBuf[MAXNODES].mRect = pBranch.mRect;
    mParVars.mBranchBuf[MAXNODES].mWord = pBranch.mWord;
    // the cover of all entries is not kept: the seeds no longer start from its volume
    mParVars.mBranchCount = MAXNODES + 1;
    InitNode(pNode);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::ChoosePartition(int pMinFill)
{
    PartitionVars& p = mParVars;
    InitParVars(pMinFill);
    PickSeeds();
    while (p.mCount[0] + p.mCount[1] < p.mTotal && p.mCount[0] < p.mTotal - p.mMinFill && p.mCount[1] < p.mTotal - p.mMinFill)
    {
        // starts from the first untaken entry rather than from -1, so that an entry is placed
        // even when every measure is NaN
        int chosen = -1;
        int chosenGroup = 0;
        ElemTypeReal biggest = 0;
        for (int i = 0; i < p.mTotal; ++i)
        {
            if (p.mTaken[i]) continue;
            const Rect& rect = p.mBranchBuf[i].mRect;
            const ElemTypeReal growth0 = CombinedVolume(rect, p.mCover[0]) - p.mArea[0];
            const ElemTypeReal growth1 = CombinedVolume(rect, p.mCover[1]) - p.mArea[1];
            ElemTypeReal diff = growth1 - growth0;
            // a NaN difference prefers neither group: it stays in group 0 and loses to any number
            int group = 0;
            if (diff < 0)
            {
                group = 1;
                diff = -diff;
            }
            if (chosen < 0 || Beats(diff, biggest))
            {
                chosen = i;
                chosenGroup = group;
                biggest = diff;
            }
            else if (diff == biggest && p.mCount[group] < p.mCount[chosenGroup])
            {
                chosen = i;
                chosenGroup = group;
            }
        }
        Classify(chosen, chosenGroup);
    }
    if (p.mCount[0] + p.mCount[1] < p.mTotal)
    {
        const int group = p.mCount[0] >= p.mTotal - p.mMinFill ? 1 : 0;
        for (int i = 0; i < p.mTotal; ++i)
        {
            if (!p.mTaken[i]) Classify(i, group);
        }
    }
    assert(p.mCount[0] + p.mCount[1] == p.mTotal && "rtree split placed not every entry");
    assert(p.mCount[0] >= p.mMinFill && p.mCount[1] >= p.mMinFill && "rtree split below the minimum fill");
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::InitParVars(int pMinFill)
{
    PartitionVars& p = mParVars;
    p.mCount[0] = p.mCount[1] = 0;
    p.mArea[0] = p.mArea[1] = 0;
    p.mTotal = p.mBranchCount;
    p.mMinFill = pMinFill;
    for (int i = 0; i < MAXNODES + 1; ++i)
    {
        p.mTaken[i] = 0;
        p.mPartition[i] = -1;
    }
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::PickSeeds()
{
    PartitionVars& p = mParVars;
    for (int i = 0; i < p.mTotal; ++i) p.mVolume[i] = CalcRectVolume(p.mBranchBuf[i].mRect);
    // starts from the first pair rather than from below the cover's volume: in floats that
    // bound stops being below every waste once volumes are large, and then no pair was chosen
    int seed0 = 0;
    int seed1 = 1;
    ElemTypeReal worst = 0;
    for (int i = 0; i < p.mTotal - 1; ++i)
    {
        for (int j = i + 1; j < p.mTotal; ++j)
        {
            const ElemTypeReal waste = CombinedVolume(p.mBranchBuf[i].mRect, p.mBranchBuf[j].mRect) - p.mVolume[i] - p.mVolume[j];
            if ((i == 0 && j == 1) || Beats(waste, worst))
            {
                worst = waste;
                seed0 = i;
                seed1 = j;
            }
        }
    }
    Classify(seed0, 0);
    Classify(seed1, 1);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Classify(int pIndex, int pGroup)
{
    PartitionVars& p = mParVars;
    assert(!p.mTaken[pIndex] && "rtree split placed an entry twice");
    p.mPartition[pIndex] = pGroup;
    p.mTaken[pIndex] = 1;
    if (p.mCount[pGroup] == 0)
        p.mCover[pGroup] = p.mBranchBuf[pIndex].mRect;
    else
        CombineRect(p.mBranchBuf[pIndex].mRect, p.mCover[pGroup]);
    p.mArea[pGroup] = CalcRectVolume(p.mCover[pGroup]);
    ++p.mCount[pGroup];
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::LoadNodes(Node* pNodeA, Node* pNodeB)
{
    PartitionVars& p = mParVars;
    for (int i = 0; i < p.mTotal; ++i)
    {
        assert((p.mPartition[i] == 0 || p.mPartition[i] == 1) && "rtree split left an entry unplaced");
        Node* target = p.mPartition[i] == 0 ? pNodeA : pNodeB;
        AddBranch(p.mBranchBuf[i], target, nullptr);
    }
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::NodeCover(const Node* pNode, Rect& pCover) const
{
    InitRect(pCover);
    for (int i = 0; i < pNode->mCount; ++i)
    {
        if (i == 0)
            pCover = BranchRect(pNode, 0);
        else
            CombineRect(BranchRect(pNode, i), pCover);
    }
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::CombineRect(const Rect& pRect, Rect& pTarget) const
{
    for (unsigned int d = 0; d < mDim; ++d)
    {
        pTarget.mMin[d] = std::min(pRect.mMin[d], pTarget.mMin[d]);
        pTarget.mMax[d] = std::max(pRect.mMax[d], pTarget.mMax[d]);
    }
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
bool RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Overlap(const Rect& pRectA, const Rect& pRectB) const
{
    for (unsigned int d = 0; d < mDim; ++d)
    {
        if (pRectA.mMin[d] > pRectB.mMax[d] || pRectB.mMin[d] > pRectA.mMax[d]) return false;
    }
    return true;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
ElemTypeReal RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::SphereVolume(ElemTypeReal pSquaredRadius) const
{
    const ElemTypeReal radius = std::sqrt(pSquaredRadius);
    if (mDim == 3) return radius * radius * radius * mUnitSphereVolume;
    if (mDim == 2) return radius * radius * mUnitSphereVolume;
    return static_cast<ElemTypeReal>(std::pow(radius, static_cast<ElemTypeReal>(mDim))) * mUnitSphereVolume;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
ElemTypeReal RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::RectSphericalVolume(const Rect& pRect) const
{
    ElemTypeReal sum = 0;
    for (unsigned int d = 0; d < mDim; ++d)
    {
        const ElemTypeReal halfExtent = static_cast<ElemTypeReal>(0.5) * static_cast<ElemTypeReal>(pRect.mMax[d] - pRect.mMin[d]);
        sum += halfExtent * halfExtent;
    }
    return SphereVolume(sum);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
ElemTypeReal RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::CombinedVolume(const Rect& pRectA, const Rect& pRectB) const
{
    // the same operations as RectSphericalVolume of CombineRect(pRectA, pRectB)
    ElemTypeReal sum = 0;
    for (unsigned int d = 0; d < mDim; ++d)
    {
        const ElemType low = std::min(pRectA.mMin[d], pRectB.mMin[d]);
        const ElemType high = std::max(pRectA.mMax[d], pRectB.mMax[d]);
        const ElemTypeReal halfExtent = static_cast<ElemTypeReal>(0.5) * static_cast<ElemTypeReal>(high - low);
        sum += halfExtent * halfExtent;
    }
    return SphereVolume(sum);
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
typename RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Node* RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::AllocNode()
{
    if (mNodesInUse == mNodes.size()) mNodes.push_back(Node::Create(mDim));
    Node* node = mNodes[mNodesInUse++];
    InitNode(node);
    return node;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::InitNode(Node* pNode) const
{
    pNode->mCount = 0;
    pNode->mLevel = -1;
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::InitRect(Rect& pRect) const
{
    std::fill(pRect.mMin, pRect.mMin + mDim, ElemType(0));
    std::fill(pRect.mMax, pRect.mMax + mDim, ElemType(0));
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
template <class Visitor>
void RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::Search(const Node* pNode, const Rect& pRect, Visitor& pVisitor) const
{
    assert(pNode->mLevel >= 0 && "rtree search in a node without level");
    const unsigned int overlapping = OverlapMask(pNode, pRect);
    // the overlapping branches in slot order: lowest bit first
    if (pNode->IsInternalNode())
    {
        // the children to be searched are fetched all at once: a search waits on memory
        for (unsigned int bits = overlapping; bits != 0; bits &= bits - 1) Prefetch(pNode->mWord[__builtin_ctz(bits)].mChild);
        for (unsigned int bits = overlapping; bits != 0; bits &= bits - 1) Search(pNode->mWord[__builtin_ctz(bits)].mChild, pRect, pVisitor);
        return;
    }
    for (unsigned int bits = overlapping; bits != 0; bits &= bits - 1)
    {
        const int i = __builtin_ctz(bits);
        const ElemType* low = pNode->Coords() + 2 * mDim * i;
        pVisitor(pNode->mWord[i].mData, low, low + mDim);
    }
}

template <typename DataType, typename ElemType, typename ElemTypeReal, int TMaxNodes, int TMinNodes>
inline unsigned int RTree<DataType, ElemType, ElemTypeReal, TMaxNodes, TMinNodes>::OverlapMask(const Node* pNode, const Rect& pRect) const
{
    static_assert(MAXNODES <= 32, "one bit per branch");
    unsigned int mask = 0;
    const int count = pNode->mCount;
    if (mDim == 3 || mDim == 2)
    {
        // the branches' coordinates lie one after the other: all MAXNODES slots are tested
        // without a jump, with the same comparisons as Overlap (so a NaN excludes nothing),
        // and the slots not in use are masked off
        const ElemType* coords = pNode->Coords();
        const ElemType* low = pRect.mMin;
        const ElemType* high = pRect.mMax;
        if (mDim == 3)
        {
            for (int i = 0; i < MAXNODES; ++i, coords += 6)
            {
                const bool overlap = !(low[0] > coords[3]) & !(coords[0] > high[0]) & !(low[1] > coords[4]) & !(coords[1] > high[1]) & !(low[2] > coords[5]) & !(coords[2] > high[2]);
                mask |= unsigned(overlap) << i;
            }
        }
        else
        {
            for (int i = 0; i < MAXNODES; ++i, coords += 4)
            {
                const bool overlap = !(low[0] > coords[2]) & !(coords[0] > high[0]) & !(low[1] > coords[3]) & !(coords[1] > high[1]);
                mask |= unsigned(overlap) << i;
            }
        }
        return mask & ((1u << count) - 1u);
    }
    for (int i = 0; i < count; ++i) mask |= unsigned(Overlap(pRect, BranchRect(pNode, i))) << i;
    return mask;
}

// the library's tree: proxies of one space, float coordinates and volumes, 8 branches a node
extern template class RTree<SpaceProxyObject*, float, float, 8, 4>;

// how the distance to a neighbouring shape is measured; any other value of the underlying type
// measures nothing (an enumeration without one could not even hold such a value)
enum ClosestShapePointType : int
{
    ClosestAABBPoint = 0, // to the nearest point of the shape's world box
    ClosestShapePoint = 1 // to the nearest point of the shape itself
};

// Neighbour search for spaces whose members look for nearby shapes. At every update the visible
// members' boxes go into an R-tree (a shape's world box; for any other member the box of its
// policy's radius around its position); each member that can have neighbours is then offered
// the shapes whose boxes overlap its own box, in the tree's search order, measured to the
// closest point of the shape. Members that are not shapes are never offered.
//
// A visible member that is not a shape and has no policy, or a negative radius, has no box and
// stays out of the tree; so does a member whose box is not a number. A searching member with a
// negative radius (no limit) searches the whole tree. Members with a position that is not
// finite are left out by the space. Owns its tree and scratch; the proxies are the space's.
class ZOR_SPACE_EXPORT RTreeAlg : public SpaceAlg
{
public:
    // The constructors throw SpaceException "ERR_SPACE_DIM" for a dimension above 20 (the tree's
    // table of unit sphere volumes ends there).
    // fixed-size box; the dimension is that of pMinPos
    RTreeAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // growing box at the origin of this dimension
    RTreeAlg(unsigned int pDim);
    // growing, dimension 2
    RTreeAlg();
    virtual ~RTreeAlg();
    RTreeAlg(const RTreeAlg&) = delete;
    RTreeAlg& operator=(const RTreeAlg&) = delete;

    ClosestShapePointType closestShapePointType() const { return mClosestPointType; }
    void setClosestPointType(ClosestShapePointType pClosestPointType) { mClosestPointType = pClosestPointType; }

    // throws SpaceException (what a shape's world box raises)
    virtual void updateStructure(QVector<SpaceProxyObject*>& pObjects) override;
    // throws SpaceException; a math error is written to standard output and raised as a
    // SpaceException, after the members before it got their new relations
    virtual void updateNeighbors(QVector<SpaceProxyObject*>& pObjects) override;

    QString info() const;

    static constexpr unsigned int sMaxDim = RTree<SpaceProxyObject*, float, float, 8, 4>::MAXDIM;

protected:
    // the proxy's box into mLow and mHigh: false when it has none (or a NaN in it); the shape
    // when the proxy's object is one, else null
    bool box(SpaceProxyObject* pProxy, SpaceShape*& pShape, bool pSearching);

    // the visible members' proxies of the last structure update; a shape's proxy carries a mark
    // in its lowest address bit, so that searches tell shapes apart without reading the proxy
    RTree<SpaceProxyObject*, float, float, 8, 4> mTree;
    ClosestShapePointType mClosestPointType;

    // scratch kept from update to update
    std::vector<float> mLow;
    std::vector<float> mHigh;
    zor::math::Rectangle<float> mShapeBox;
    std::unique_ptr<zor::geom::Cuboid> mCuboid;
    zor::math::Vector<float> mClosest;
    zor::math::Vector<float> mDirection;
};

}
}

#endif
