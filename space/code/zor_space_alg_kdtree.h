#ifndef ZOR_SPACE_ALG_KDTREE_H
#define ZOR_SPACE_ALG_KDTREE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_alg.h"
#include "zor_space_export.h"

// the approximate search's tree; its library stays out of this header
class ANNkd_tree;

namespace zor
{
namespace space
{

class KDTreeIndex;
class NeighborGroupAlg;
class SpaceNeighborRelation;
class SpaceObject;

// One hit of a range query: its distance, its position in the visible list (which orders ties)
// and its position in the tree's own order of the points.
struct ZOR_SPACE_EXPORT KDTreeHit
{
    float distance;
    unsigned int position;
    unsigned int point;
    bool operator<(const KDTreeHit& pHit) const { return distance < pHit.distance || (distance == pHit.distance && position < pHit.position); }
};

// Exact radius search: a k-d tree rebuilt from the visible members at every update and one
// range query per searched member. Hits within the member's radius (a negative radius: every
// visible member) are offered to its policy nearest first, ties in the order of the visible
// list, until a non-replacing list is full. A member whose position is not finite is neither
// in the tree nor searched (the space leaves it out). Owns its tree and scratch; the proxies
// belong to the space.
class ZOR_SPACE_EXPORT KDTreeAlg : public SpaceAlg
{
public:
    // fixed-size box
    KDTreeAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // growing box at the origin of this dimension
    KDTreeAlg(unsigned int pDim);
    // growing, dimension 2
    KDTreeAlg();
    virtual ~KDTreeAlg();
    KDTreeAlg(const KDTreeAlg&) = delete;
    KDTreeAlg& operator=(const KDTreeAlg&) = delete;

    // throws SpaceException (declared; raises none)
    virtual void updateStructure(QVector<SpaceProxyObject*>& pObjects) override;
    // throws SpaceException (declared; raises none)
    virtual void updateNeighbors(QVector<SpaceProxyObject*>& pObjects) override;

    QString info() const;

protected:
    // the query of one member at a position (its own, or the tree's copy of it)
    void search(NeighborGroupAlg* pPolicy, SpaceObject* pObject, const float* pPosition);
    // offers the hits of mResult to one member, nearest first, until its list is full
    void offer(NeighborGroupAlg* pPolicy, SpaceObject* pObject, const float* pPosition);
    // the members' records into mQueries, in list order; false (and nothing kept) unless every
    // policy measures plainly
    bool gatherPlain(const QVector<SpaceProxyObject*>& pObjects);

    // points of the visible members of the last structure update, in list order
    std::unique_ptr<KDTreeIndex> mTree;
    // the structure list itself
    std::vector<SpaceProxyObject*> mTreeProxies;
    // what the query of each member of a large list of plain policies needs, in list order
    struct Query
    {
        NeighborGroupAlg* mPolicy;
        SpaceObject* mObject;
        const float* mPosition;
    };
    std::vector<Query> mQueries;
    // the visible member behind each point of the tree, and where its position lies
    std::vector<SpaceObject*> mTreeObjects;
    std::vector<const float*> mTreePositions;
    // the same members in the tree's order of the points, which keeps neighbours close in memory
    std::vector<SpaceObject*> mPointObjects;
    // hits of the query in progress
    std::vector<KDTreeHit> mResult;
    // the order in which the members of a large list are served (see updateNeighbors)
    std::vector<std::pair<uint32_t, unsigned int>> mQueryOrder;
    // a hit's direction for the policy
    zor::math::Vector<float> mDirection;
};

// Approximate k-nearest search: an ANN tree built over the visible members at every update and
// one query per searched member, with an error bound of a tenth of the member's radius (none
// without a radius limit). It writes the relations straight into the member's list, nearest
// first, without asking the policy: the count limit and the radius act, replace mode does not.
// A member whose position is not finite is neither in the tree nor searched (the space leaves
// it out). Owns its tree, points and scratch; borrows the structure list until the neighbour
// update.
class ZOR_SPACE_EXPORT ANNAlg : public SpaceAlg
{
public:
    // fixed-size box
    ANNAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // growing box at the origin of this dimension
    ANNAlg(unsigned int pDim);
    // growing, dimension 2
    ANNAlg();
    virtual ~ANNAlg();
    ANNAlg(const ANNAlg&) = delete;
    ANNAlg& operator=(const ANNAlg&) = delete;

    // throws SpaceException (declared; raises none). An empty list keeps the previous tree.
    virtual void updateStructure(QVector<SpaceProxyObject*>& pObjects) override;
    // throws SpaceException (declared; raises none). Must follow updateStructure of the same
    // update, with that list unchanged; does nothing while that list is empty.
    virtual void updateNeighbors(QVector<SpaceProxyObject*>& pObjects) override;

    QString info() const;

protected:
    void initTree();
    // empties a member's list, taking back the relations this search made for reuse
    void clearRelations(SpaceProxyObject* pProxyObject);

    // tree over the first points of mDataPoints; deleted before them
    ANNkd_tree* mKDTree;
    double** mDataPoints;
    // the list last passed to updateStructure; the indices of a query are positions in it
    QVector<SpaceProxyObject*>* mStructureObjects;

    // scratch kept between updates
    int mPointCapacity;
    std::vector<double> mQueryPoint;
    std::vector<int> mIndices;
    std::vector<double> mDistances;
    std::vector<float> mDirection;
    std::vector<SpaceNeighborRelation*> mSpareRelations;
};

}
}

#endif
