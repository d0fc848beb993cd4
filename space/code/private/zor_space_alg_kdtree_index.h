#ifndef ZOR_SPACE_ALG_KDTREE_INDEX_H
#define ZOR_SPACE_ALG_KDTREE_INDEX_H

// Private to the k-d tree search: the adaptor between a flat array of points and nanoflann.
// Include only from .cpp files; the library's public headers never see nanoflann.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <nanoflann.hpp>

#include "zor_space_alg_kdtree.h"
#include "zor_space_neighbor_group.h"

namespace zor
{
namespace space
{

// The order of pCount points along a Morton curve over their box (up to three axes, 10 bits each),
// as (key, index) pairs sorted by key; pPositionOf(i) gives point i. Points that lie close then
// lie close in the order too, which keeps what their queries read in the caches.
template <class PositionOf>
void mortonOrder(std::size_t pCount, unsigned int pDim, PositionOf pPositionOf, std::vector<std::pair<uint32_t, unsigned int>>& pOrder)
{
    const unsigned int axes = pDim < 3 ? pDim : 3;
    float low[3] = {0, 0, 0}, scale[3] = {0, 0, 0};
    for (unsigned int a = 0; a < axes; ++a)
    {
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (std::size_t i = 0; i < pCount; ++i)
        {
            const float v = pPositionOf(i)[a];
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        low[a] = lo;
        scale[a] = hi > lo && std::isfinite(hi - lo) ? 1023.0f / (hi - lo) : 0.0f;
    }
    pOrder.resize(pCount);
    for (std::size_t i = 0; i < pCount; ++i)
    {
        const float* position = pPositionOf(i);
        uint32_t key = 0;
        for (unsigned int a = 0; a < axes; ++a)
        {
            const float cell = (position[a] - low[a]) * scale[a];
            const uint32_t c = cell >= 0.0f && cell <= 1023.0f ? static_cast<uint32_t>(cell) : 0u;
            for (unsigned int bit = 0; bit < 10; ++bit) key |= ((c >> bit) & 1u) << (bit * axes + a);
        }
        pOrder[i] = std::make_pair(key, static_cast<unsigned int>(i));
    }
    std::sort(pOrder.begin(), pOrder.end());
}

// The points of one structure update in one flat array (dimension values per point, in list
// order) and a tree over them. Distances are the policy's measure: single-precision differences,
// squares summed from axis 0 upwards, the square root of the sum; the tree's squared distances
// are summed the same way.
class KDTreeIndex
{
public:
    using Hits = std::vector<KDTreeHit>;

    // a tree specialised for the dimension where that saves work per query
    static std::unique_ptr<KDTreeIndex> create(unsigned int pDim);
    virtual ~KDTreeIndex() {}

    unsigned int dim() const { return mDim; }
    std::size_t count() const { return mCount; }
    // room for pCount points in list order, to be written before build(); keeps its storage
    float* points(std::size_t pCount)
    {
        mCount = pCount;
        if (mListPoints.size() < pCount * mDim) mListPoints.resize(pCount * mDim);
        return mListPoints.data();
    }

    // puts the points in a spatial order for the tree (neighbouring points then lie close in
    // memory, which saves most cache misses of a query), then builds it
    void build()
    {
        arrange();
        buildTree();
    }
    // a point in the tree's order and its position in the list, once built
    const float* point(std::size_t pPoint) const { return mPoints.data() + pPoint * mDim; }
    unsigned int listPosition(std::size_t pPoint) const { return mListPosition[pPoint]; }
    // appends every point at a distance of at most pRadius (>= 0)
    virtual void withinRadius(const float* pQuery, float pRadius, Hits& pHits) const = 0;

    // appends every point, in the tree's order (the hits are sorted by distance and list
    // position afterwards); an undefined distance counts as infinite
    void all(const float* pQuery, Hits& pHits) const
    {
        for (std::size_t index = 0; index < mCount; ++index)
        {
            const float* p = mPoints.data() + index * mDim;
            float sum = 0.0f;
            for (unsigned int d = 0; d < mDim; ++d)
            {
                const float delta = p[d] - pQuery[d];
                sum += delta * delta;
            }
            const float distance = std::sqrt(sum);
            pHits.push_back(KDTreeHit{std::isnan(distance) ? std::numeric_limits<float>::infinity() : distance, mListPosition[index], static_cast<unsigned int>(index)});
        }
    }

protected:
    explicit KDTreeIndex(unsigned int pDim)
        : mDim(pDim)
        , mCount(0)
    {}

    virtual void buildTree() = 0;

    // the points in the order of a Morton curve over their box
    void arrange()
    {
        mortonOrder(
            mCount, mDim, [this](std::size_t pIndex) { return mListPoints.data() + pIndex * mDim; }, mOrder);
        mListPosition.resize(mCount);
        if (mPoints.size() < mCount * mDim) mPoints.resize(mCount * mDim);
        for (std::size_t t = 0; t < mCount; ++t)
        {
            const unsigned int i = mOrder[t].second;
            mListPosition[t] = i;
            std::copy(mListPoints.data() + std::size_t(i) * mDim, mListPoints.data() + (std::size_t(i) + 1) * mDim, mPoints.data() + t * mDim);
        }
    }

    unsigned int mDim;
    std::size_t mCount;
    std::vector<float> mListPoints;
    // the same points in tree order, and the list position of each
    std::vector<float> mPoints;
    std::vector<unsigned int> mListPosition;
    std::vector<std::pair<uint32_t, unsigned int>> mOrder;
};

// nanoflann over the flat array; DIM < 0 takes the dimension at run time (and costs one
// allocation per query inside nanoflann)
template <int DIM>
class KDTreeIndexOf : public KDTreeIndex
{
public:
    explicit KDTreeIndexOf(unsigned int pDim)
        : KDTreeIndex(pDim)
        , mCloud{this}
        , mTree(pDim, mCloud, nanoflann::KDTreeSingleIndexAdaptorParams(10, nanoflann::KDTreeSingleIndexAdaptorFlags::SkipInitialBuildIndex))
    {}

    void buildTree() override { mTree.buildIndex(); }

    void withinRadius(const float* pQuery, float pRadius, Hits& pHits) const override
    {
        if (mCount == 0) return;
        WithinRadius result(pRadius, mListPosition.data(), pHits);
        mTree.radiusSearchCustomCallback(pQuery, result, nanoflann::SearchParams(32, 0.0f, false));
    }

private:
    struct Cloud
    {
        const KDTreeIndexOf* owner;
        std::size_t kdtree_get_point_count() const { return owner->mCount; }
        float kdtree_get_pt(std::size_t pIndex, std::size_t pAxis) const
        {
            return owner->mPoints[pIndex * (DIM > 0 ? DIM : owner->mDim) + pAxis];
        }
        template <class Box>
        bool kdtree_get_bbox(Box&) const
        {
            return false;
        }
    };

    // nanoflann keeps what is strictly nearer than worstDist(); the policy keeps a distance
    // equal to its radius. The squared bound is widened beyond the rounding of the radius's
    // square and of the tree's box distances, and the policy's own test decides.
    struct WithinRadius
    {
        WithinRadius(float pRadius, const unsigned int* pListPosition, Hits& pHits)
            : radius(pRadius)
            , listPosition(pListPosition)
            , bound(std::nextafter(pRadius * pRadius * (1.0f + NeighborGroupAlg::sMeasureMargin), std::numeric_limits<float>::infinity()))
            , hits(pHits)
        {}
        float worstDist() const { return bound; }
        bool full() const { return true; }
        std::size_t size() const { return hits.size(); }
        bool addPoint(float pSquaredDistance, uint32_t pIndex)
        {
            const float distance = std::sqrt(pSquaredDistance);
            if (distance <= radius) hits.push_back(KDTreeHit{distance, listPosition[pIndex], pIndex});
            return true;
        }

        float radius;
        const unsigned int* listPosition;
        float bound;
        Hits& hits;
    };

    using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud, float, uint32_t>, Cloud, DIM, uint32_t>;

    Cloud mCloud;
    Tree mTree;
};

inline std::unique_ptr<KDTreeIndex> KDTreeIndex::create(unsigned int pDim)
{
    switch (pDim)
    {
    case 1: return std::unique_ptr<KDTreeIndex>(new KDTreeIndexOf<1>(pDim));
    case 2: return std::unique_ptr<KDTreeIndex>(new KDTreeIndexOf<2>(pDim));
    case 3: return std::unique_ptr<KDTreeIndex>(new KDTreeIndexOf<3>(pDim));
    case 4: return std::unique_ptr<KDTreeIndex>(new KDTreeIndexOf<4>(pDim));
    default: return std::unique_ptr<KDTreeIndex>(new KDTreeIndexOf<-1>(pDim));
    }
}

}
}

#endif
