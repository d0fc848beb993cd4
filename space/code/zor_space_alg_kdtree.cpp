#include "zor_space_alg_kdtree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>

#include <ANN/ANN.h>

#include "zor_space_alg_kdtree_index.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_object.h"
#include "zor_space_prefetch.h"
#include "zor_space_proxy_object.h"

using zor::math::Vector;

namespace zor
{
namespace space
{

// ---------------------------------------------------------------- KDTreeAlg

KDTreeAlg::KDTreeAlg(const Vector<float>& pMinPos, const Vector<float>& pMaxPos)
    : SpaceAlg(pMinPos, pMaxPos)
    , mTree(KDTreeIndex::create(dim()))
{}

KDTreeAlg::KDTreeAlg(unsigned int pDim)
    : SpaceAlg(pDim)
    , mTree(KDTreeIndex::create(dim()))
{}

KDTreeAlg::KDTreeAlg()
    : KDTreeAlg(2)
{}

KDTreeAlg::~KDTreeAlg()
{}

void KDTreeAlg::updateStructure(QVector<SpaceProxyObject*>& pObjects)
{
    const unsigned int dimension = dim();
    const std::size_t count = static_cast<std::size_t>(pObjects.size());
    mTreeProxies.assign(pObjects.constBegin(), pObjects.constEnd());
    mTreeObjects.resize(count);
    mTreePositions.resize(count);
    float* points = mTree->points(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        mTreeObjects[i] = pObjects[i]->spaceObject();
        mTreePositions[i] = pObjects[i]->position().values();
        std::memcpy(points + i * dimension, mTreePositions[i], dimension * sizeof(float));
    }
    mTree->build();
    mPointObjects.resize(count);
    for (std::size_t t = 0; t < count; ++t) mPointObjects[t] = mTreeObjects[mTree->listPosition(t)];
}

namespace
{

// Members that many lie scattered over far more memory than the caches hold.
const int sSpatialOrderThreshold = 4096;

// the positions of the list along a Morton curve over their box
void spatialOrder(const QVector<SpaceProxyObject*>& pObjects, unsigned int pDim, std::vector<std::pair<uint32_t, unsigned int>>& pOrder)
{
    mortonOrder(
        static_cast<std::size_t>(pObjects.size()), pDim, [&pObjects](std::size_t pIndex) { return pObjects[static_cast<qsizetype>(pIndex)]->position().values(); }, pOrder);
}

}

void KDTreeAlg::updateNeighbors(QVector<SpaceProxyObject*>& pObjects)
{
    const qsizetype count = pObjects.size();
    if (count < sSpatialOrderThreshold || mTreeObjects.empty() || !gatherPlain(pObjects))
    {
        for (SpaceProxyObject* proxyObject : pObjects)
        {
            proxyObject->removeNeighbors();
            if (mTreeObjects.empty()) continue;
            search(proxyObject->neighborGroup()->neighborGroupAlg(), proxyObject->spaceObject(), proxyObject->position().values());
        }
        return;
    }

    // A plain policy touches nothing but its own list, so while every member has one, the order
    // in which they are served is not seen; serving neighbours one after the other keeps the
    // tree and the points in the caches. The members' own records, which lie in list order, are
    // read once in that order (gatherPlain), and fetched ahead of their queries otherwise; each
    // list is emptied right before its query, while it is in the caches. Where the members
    // searched are the tree's, the tree's own order of the points serves, with its copies of
    // their positions.
    const bool treeOrder = static_cast<std::size_t>(count) == mTreeProxies.size() && std::equal(mTreeProxies.begin(), mTreeProxies.end(), pObjects.constBegin());
    if (!treeOrder) spatialOrder(pObjects, dim(), mQueryOrder);
    auto listIndex = [&](qsizetype pServed) { return treeOrder ? mTree->listPosition(static_cast<std::size_t>(pServed)) : mQueryOrder[static_cast<std::size_t>(pServed)].second; };
    // How many queries ahead each record is fetched: the query's own entry (served out of list
    // order, so it is as far in memory from the one before as any), the policy, then the stages
    // of its group, lists and relations.
    const qsizetype ahead[5] = {16, 12, 8, 5, 2};
    for (qsizetype k = 0; k < count; ++k)
    {
        if (k + ahead[0] < count)
        {
            const char* entry = reinterpret_cast<const char*>(&mQueries[listIndex(k + ahead[0])]);
            ZOR_PREFETCH(entry);
            ZOR_PREFETCH(entry + sizeof(Query) - 1);
        }
        if (k + ahead[1] < count)
        {
            const Query& later = mQueries[listIndex(k + ahead[1])];
            ZOR_PREFETCH(later.mPolicy);
            if (!treeOrder) ZOR_PREFETCH(later.mPosition);
        }
        for (int stage = 0; stage < 3; ++stage)
        {
            if (k + ahead[2 + stage] < count) mQueries[listIndex(k + ahead[2 + stage])].mPolicy->prefetch(stage);
        }
        const Query& query = mQueries[listIndex(k)];
        query.mPolicy->removeNeighbors();
        search(query.mPolicy, query.mObject, treeOrder ? mTree->point(static_cast<std::size_t>(k)) : query.mPosition);
    }
}

bool KDTreeAlg::gatherPlain(const QVector<SpaceProxyObject*>& pObjects)
{
    mQueries.resize(static_cast<std::size_t>(pObjects.size()));
    for (qsizetype i = 0; i < pObjects.size(); ++i)
    {
        SpaceProxyObject* proxy = pObjects[i];
        NeighborGroupAlg* policy = proxy->neighborGroup()->neighborGroupAlg();
        if (policy == nullptr || !policy->plainMeasure())
        {
            mQueries.clear();
            return false;
        }
        mQueries[static_cast<std::size_t>(i)] = Query{policy, proxy->spaceObject(), proxy->position().values()};
    }
    return true;
}

void KDTreeAlg::search(NeighborGroupAlg* pPolicy, SpaceObject* pObject, const float* pPosition)
{
    const float radius = pPolicy->neighborRadius();
    mResult.clear();
    // the policy reads a negative (or undefined) radius as no radius limit
    if (radius >= 0.0f) mTree->withinRadius(pPosition, radius, mResult);
    else mTree->all(pPosition, mResult);
    offer(pPolicy, pObject, pPosition);
}

void KDTreeAlg::offer(NeighborGroupAlg* pPolicy, SpaceObject* pObject, const float* pPosition)
{
    // a non-replacing list takes at most the count's nearest others (the member itself may be
    // among the hits), so only that many are put in order unless the walk gets further
    const auto begin = mResult.begin();
    const std::size_t size = mResult.size();
    const int maxCount = pPolicy->maxNeighborCount();
    std::size_t sorted = maxCount >= 0 ? std::min(size, static_cast<std::size_t>(maxCount) + 1) : size;
    if (sorted == size)
    {
        std::sort(begin, mResult.end());
    }
    else if (size <= 32)
    {
        // A short list: the nearest ones gathered by insertion, cheaper than a heap or a full
        // sort. Every hit behind them stays at least as far as the last of them.
        KDTreeHit* hits = mResult.data();
        std::sort(hits, hits + sorted);
        for (std::size_t i = sorted; i < size; ++i)
        {
            if (!(hits[i] < hits[sorted - 1])) continue;
            const KDTreeHit hit = hits[i];
            hits[i] = hits[sorted - 1];
            std::size_t k = sorted - 1;
            for (; k > 0 && hit < hits[k - 1]; --k) hits[k] = hits[k - 1];
            hits[k] = hit;
        }
    }
    else
    {
        std::partial_sort(begin, begin + sorted, mResult.end());
    }
    const bool plain = pPolicy->plainMeasure();
    const bool bounded = plain && pPolicy->neighborRadius() >= 0.0f;
    if (!plain)
    {
        // such a policy reads each candidate and its position: fetch them all at once
        for (std::size_t i = 0; i < sorted && i < 32; ++i)
        {
            ZOR_PREFETCH(mPointObjects[mResult[i].point]);
            ZOR_PREFETCH(mTreePositions[mResult[i].position]);
        }
    }

    // A plain policy is handed the hit's distance and the direction from the tree's copy of the
    // points: the same differences, sum and root as its own measure, without reading the
    // candidate's object. Other policies measure in their own way.
    const unsigned int dimension = dim();
    if (mDirection.dim() != dimension) mDirection.setDim(dimension);
    float* direction = mDirection.values();

    // hits farther than this are not taken (only the range query's hits are all measured; the
    // hits of an unlimited radius may stand for positions the policy cannot measure)
    float worst = bounded ? pPolicy->worstDistance() : std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < size; ++i)
    {
        // Once the nearest hit left is farther than the worst distance taken, so are all others.
        // Before the rest is put in order, the farthest hit in order bounds it from below.
        if (i == sorted)
        {
            if (mResult[sorted - 1].distance > worst) break;
            std::sort(begin + sorted, mResult.end());
            sorted = size;
        }
        if (mResult[i].distance > worst) break;
        const KDTreeHit& hit = mResult[i];
        SpaceObject* candidate = mPointObjects[hit.point];
        if (candidate == pObject) continue;
        // (a plain policy's full list shows in its worst distance already)
        if (!bounded && pPolicy->full()) break;
        const float distance = hit.distance;
        if (plain && std::isfinite(distance))
        {
            const float* point = mTree->point(hit.point);
            for (unsigned int d = 0; d < dimension; ++d) direction[d] = point[d] - pPosition[d];
            if (pPolicy->take(pObject, candidate, distance, direction) && bounded) worst = pPolicy->worstDistance();
        }
        else
        {
            pPolicy->createNeighbor(pObject, candidate);
        }
    }
}

QString KDTreeAlg::info() const
{
    return "KDTreeAlg\n" + SpaceAlg::info();
}

// ---------------------------------------------------------------- ANNAlg

namespace
{

// The relations the approximate search writes. Made by this search only, so that it can take
// them back from a list and refill them at the next update instead of allocating anew; the
// group deletes any it still holds.
class ANNNeighborRelation : public SpaceNeighborRelation
{
public:
    explicit ANNNeighborRelation(unsigned int pDim)
        : SpaceNeighborRelation(pDim)
    {}

    // as the (object, neighbour, distance, direction) constructor: value and direction alike
    void refill(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection)
    {
        reset(pObject, pNeighborObject, pDistance, pDirection, mDirection.dim());
    }
};

// groups and policies delete these through the base
static_assert(std::has_virtual_destructor<SpaceNeighborRelation>::value, "relations are deleted through their base");

}

ANNAlg::ANNAlg(const Vector<float>& pMinPos, const Vector<float>& pMaxPos)
    : SpaceAlg(pMinPos, pMaxPos)
{
    initTree();
}

ANNAlg::ANNAlg(unsigned int pDim)
    : SpaceAlg(pDim)
{
    initTree();
}

ANNAlg::ANNAlg()
    : SpaceAlg(2)
{
    initTree();
}

void ANNAlg::initTree()
{
    const int dimension = static_cast<int>(dim());
    mStructureObjects = nullptr;
    // a placeholder until the first non-empty structure list; never searched
    mPointCapacity = 1;
    mDataPoints = annAllocPts(1, dimension);
    std::fill(mDataPoints[0], mDataPoints[0] + dimension, 0.0);
    mKDTree = new ANNkd_tree(mDataPoints, 1, dimension, 1, ANN_KD_SUGGEST);
    mQueryPoint.assign(dim(), 0.0);
    mDirection.assign(dim(), 0.0f);
}

ANNAlg::~ANNAlg()
{
    // the tree refers to the points
    delete mKDTree;
    annDeallocPts(mDataPoints);
    for (SpaceNeighborRelation* relation : mSpareRelations) delete relation;
}

void ANNAlg::updateStructure(QVector<SpaceProxyObject*>& pObjects)
{
    mStructureObjects = &pObjects;
    const int count = static_cast<int>(pObjects.size());
    if (count == 0) return;

    const unsigned int dimension = dim();
    delete mKDTree;
    mKDTree = nullptr;
    if (count > mPointCapacity)
    {
        annDeallocPts(mDataPoints);
        mDataPoints = annAllocPts(count, static_cast<int>(dimension));
        mPointCapacity = count;
    }
    for (int i = 0; i < count; ++i)
    {
        const float* position = pObjects[i]->position().values();
        double* point = mDataPoints[i];
        for (unsigned int d = 0; d < dimension; ++d) point[d] = position[d];
    }
    mKDTree = new ANNkd_tree(mDataPoints, count, static_cast<int>(dimension), 1, ANN_KD_SUGGEST);
}

void ANNAlg::clearRelations(SpaceProxyObject* pProxyObject)
{
    QVector<SpaceNeighborRelation*>& relations = pProxyObject->neighborGroup()->neighborRelations();
    qsizetype kept = 0;
    for (SpaceNeighborRelation* relation : relations)
    {
        if (typeid(*relation) == typeid(ANNNeighborRelation))
        {
            // kept for reuse where no object that goes meanwhile finds it: a relation only its
            // neighbour's registry leads to, so one that is registered forgets its neighbour
            if (relation->registeredWith() != nullptr) relation->dropNeighbor();
            relation->setListGroup(nullptr);
            mSpareRelations.push_back(relation);
        }
        else
        {
            relations[kept++] = relation;
        }
    }
    relations.resize(kept);
    // whatever the policy or the host put there goes the policy's way
    pProxyObject->removeNeighbors();
}

void ANNAlg::updateNeighbors(QVector<SpaceProxyObject*>& pObjects)
{
    if (pObjects.isEmpty() || mStructureObjects == nullptr || mStructureObjects->isEmpty()) return;

    const QVector<SpaceProxyObject*>& structureObjects = *mStructureObjects;
    const int count = static_cast<int>(structureObjects.size());
    const unsigned int dimension = dim();

    for (SpaceProxyObject* proxyObject : pObjects)
    {
        SpaceObject* object = proxyObject->spaceObject();
        const float* position = object->position().values();
        for (unsigned int d = 0; d < dimension; ++d) mQueryPoint[d] = position[d];

        // up to the count limit of others; one result more while the member may be among the
        // results, and it is skipped only where it shows up, so an invisible member gets its
        // full count
        const int maxCount = proxyObject->maxNeighborCount();
        const int limit = maxCount < 0 ? count : std::min(maxCount, count);
        const int asked = std::min(limit + 1, count);
        const float radius = proxyObject->neighborRadius();
        // the policy reads a negative (or undefined) radius as no radius limit; the search is
        // then exact
        const bool limited = radius >= 0.0f;
        const double eps = limited ? 0.1 * static_cast<double>(radius) : 0.0;

        if (mIndices.size() < static_cast<std::size_t>(asked))
        {
            mIndices.resize(asked);
            mDistances.resize(asked);
        }
        mKDTree->annkSearch(mQueryPoint.data(), asked, mIndices.data(), mDistances.data(), eps);

        clearRelations(proxyObject);
        NeighborGroup* group = proxyObject->neighborGroup();
        int found = 0;
        for (int j = 0; j < asked && found < limit; ++j)
        {
            const double distance = std::sqrt(mDistances[j]);
            if (limited && distance > static_cast<double>(radius)) break;
            SpaceObject* neighbor = structureObjects[mIndices[j]]->spaceObject();
            if (neighbor == object) continue;

            const float* neighborPosition = neighbor->position().values();
            for (unsigned int d = 0; d < dimension; ++d) mDirection[d] = neighborPosition[d] - position[d];
            ANNNeighborRelation* relation;
            if (mSpareRelations.empty())
            {
                relation = new ANNNeighborRelation(dimension);
            }
            else
            {
                relation = static_cast<ANNNeighborRelation*>(mSpareRelations.back());
                mSpareRelations.pop_back();
            }
            relation->refill(object, neighbor, static_cast<float>(distance), mDirection.data());
            group->appendRelation(relation);
            ++found;
        }
    }
}

QString ANNAlg::info() const
{
    return "ANNAlg\n" + SpaceAlg::info();
}

}
}
