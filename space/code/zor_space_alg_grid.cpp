#include "zor_space_alg_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "zor_math_exception.h"
#include "zor_space.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_prefetch.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;
using zor::math::MathException;
using zor::math::Vector;

namespace
{

bool finite(const Vector<float>& pPosition)
{
    const float* values = pPosition.values();
    for (unsigned int d = 0; d < pPosition.dim(); ++d)
    {
        if (std::isfinite(values[d]) == false) return false;
    }
    return true;
}

// a whole number of cells as an index on an axis of pCount cells, clamped to the last cell; a
// value that is no number stands for cell 0
// The members further down the list are fetched in stages, each stage reading only what an
// earlier one fetched: the proxy, then its group and object, then the policy and the list, then
// the relations and finally their neighbours. A member's data lie scattered in memory; fetched
// this way the waits overlap.
void fetchAhead(const QVector<SpaceProxyObject*>& pObjects, qsizetype pAt)
{
    const qsizetype count = pObjects.size();
    SpaceProxyObject* const* proxies = pObjects.constData();
    if (pAt + 16 < count) ZOR_PREFETCH(proxies[pAt + 16]);
    if (pAt + 12 < count)
    {
        ZOR_PREFETCH(proxies[pAt + 12]->neighborGroup());
        ZOR_PREFETCH(proxies[pAt + 12]->spaceObject());
    }
    if (pAt + 8 < count)
    {
        NeighborGroup* group = proxies[pAt + 8]->neighborGroup();
        ZOR_PREFETCH(group->neighborGroupAlg());
        ZOR_PREFETCH(group->neighborRelations().constData());
        ZOR_PREFETCH(proxies[pAt + 8]->spaceObject()->position().values());
    }
    if (pAt + 4 < count)
    {
        for (const SpaceNeighborRelation* relation : proxies[pAt + 4]->neighborGroup()->neighborRelations()) ZOR_PREFETCH(relation);
    }
    if (pAt + 2 < count)
    {
        for (const SpaceNeighborRelation* relation : proxies[pAt + 2]->neighborGroup()->neighborRelations()) ZOR_PREFETCH(relation->neighbor());
    }
}

unsigned int clampedCell(double pCell, unsigned int pCount)
{
    if (!(pCell >= 0.0)) return 0;
    if (pCell >= static_cast<double>(pCount - 1u)) return pCount - 1u;
    return static_cast<unsigned int>(pCell);
}

}

GridAlg::GridAlg(SpaceGrid& pSpaceGrid, GridNeighborMode pNeighborMode, GridUpdateMode pUpdateMode)
    : SpaceAlg(pSpaceGrid.minPos(), pSpaceGrid.maxPos())
    , mGrid(&pSpaceGrid)
    , mGridOwner(false)
    , mNeighborMode(pNeighborMode)
    , mUpdateMode(pUpdateMode)
{}

GridAlg::GridAlg(unsigned int pValueDim, const Vector<unsigned int>& pSubdivisionCount, const Vector<float>& pMinPos,
                 const Vector<float>& pMaxPos, GridNeighborMode pNeighborMode, GridUpdateMode pUpdateMode)
    : SpaceAlg(pMinPos, pMaxPos)
    , mGrid(new SpaceGrid(pValueDim, pSubdivisionCount, pMinPos, pMaxPos))
    , mGridOwner(true)
    , mNeighborMode(pNeighborMode)
    , mUpdateMode(pUpdateMode)
{}

GridAlg::GridAlg()
    : SpaceAlg(1u)
    , mGrid(new SpaceGrid(1, Vector<unsigned int>(1u, 0u), Vector<float>(1u, 0.0f), Vector<float>(1u, 1.0f)))
    , mGridOwner(true)
    , mNeighborMode(GridNeighborCell)
    , mUpdateMode(GridUpdateNone)
{}

GridAlg::~GridAlg()
{
    qDeleteAll(mGridObjects);
    mGridObjects.clear();
    if (mGridOwner) delete mGrid;
}

void GridAlg::setGrid(SpaceGrid& pSpaceGrid)
{
    assert(pSpaceGrid.gridDim() == mGrid->gridDim() && "grid dimension mismatch");
    assert(pSpaceGrid.valueDim() == mGrid->valueDim() && "value dimension mismatch");
    // deleting the grid in use would leave the algorithm without one
    if (&pSpaceGrid == mGrid) return;
    if (mGridOwner) delete mGrid;
    mGrid = &pSpaceGrid;
    mGridOwner = false;
}

QString GridAlg::info() const
{
    return QString("GridAlg\n") + SpaceAlg::info();
}

bool GridAlg::usable() const
{
    const unsigned int* count = mGrid->subdivisionCount().values();
    const float* gridMin = mGrid->minPos().values();
    const float* gridMax = mGrid->maxPos().values();
    if (mGrid->gridDim() == 0) return false;
    for (unsigned int d = 0; d < mGrid->gridDim(); ++d)
    {
        if (count[d] == 0 || !(gridMax[d] > gridMin[d])) return false;
    }
    const float* boxMin = mMinPos.values();
    const float* boxMax = mMaxPos.values();
    for (unsigned int d = 0; d < dim(); ++d)
    {
        if (!(boxMax[d] > boxMin[d])) return false;
    }
    return true;
}

void GridAlg::updateStructure(QVector<SpaceProxyObject*>& pObjects)
{
    const bool clears = mUpdateMode == GridUpdateSetCells || mUpdateMode == GridUpdateSetDistributed;
    const bool writes = clears || mUpdateMode == GridUpdateAddCells || mUpdateMode == GridUpdateAddDistributed;
    if (writes == false || usable() == false) return;

    zor::math::VectorField<float>& field = mGrid->vectorField();
    try
    {
        if (clears)
        {
            if (mValue.dim() != mGrid->valueDim()) mValue.setDim(mGrid->valueDim());
            mValue.set(0.0f);
            mGrid->setValues(mValue);
        }
        for (qsizetype at = 0; at < pObjects.size(); ++at)
        {
            fetchAhead(pObjects, at);
            // the grid points written a few members ahead: first the pointer, then the point
            if (at + 3 < pObjects.size()) fetchPoints(pObjects.at(at + 3), false);
            if (at + 1 < pObjects.size()) fetchPoints(pObjects.at(at + 1), true);
            SpaceProxyObject* proxy = pObjects.at(at);
            if (proxy->canHaveNeighbors() == false || finite(proxy->position()) == false) continue;
            for (SpaceNeighborRelation* relation : proxy->neighborGroup()->neighborRelations())
            {
                const SpaceObject* neighbor = relation->neighbor();
                if (neighbor == nullptr) continue;
                const Vector<float>& position = neighbor->position();
                // a neighbour that has no place in the grid writes nothing
                if (finite(position) == false) continue;
                const Vector<float>& value = relation->value();
                unsigned int index = 0;
                switch (mUpdateMode)
                {
                case GridUpdateSetCells:
                    mGrid->position2index(position, index);
                    field.set(index, value);
                    break;
                case GridUpdateAddCells:
                    mGrid->position2index(position, index);
                    field.add(index, value);
                    break;
                case GridUpdateSetDistributed:
                    mGrid->setValue(position, value, GridValueSetDistributed);
                    break;
                default:
                    mGrid->changeValue(position, value, GridValueSetDistributed);
                    break;
                }
            }
        }
    }
    catch (const MathException& e)
    {
        throw SpaceException(e);
    }
}

void GridAlg::updateNeighbors(QVector<SpaceProxyObject*>& pObjects)
{
    for (qsizetype at = 0; at < pObjects.size(); ++at)
    {
        fetchAhead(pObjects, at);
        if (pObjects.at(at)->canHaveNeighbors()) pObjects.at(at)->removeNeighbors();
    }
    dropStaleRelations(pObjects);
    // last made first: the allocator hands the same blocks back in the order they are made again,
    // so the objects keep the order of the members in memory
    for (qsizetype i = mGridObjects.size() - 1; i >= 0; --i) delete mGridObjects.at(i);
    mGridObjects.clear();
    mOffered.clear();

    if (mNeighborMode < GridNeighborCell || mNeighborMode > GridNeighborCentroidAnyDim || usable() == false) return;

    // prepared once for the whole call
    const unsigned int gridDim = mGrid->gridDim();
    const unsigned int* count = mGrid->subdivisionCount().values();
    mStride.resize(gridDim);
    unsigned int stride = 1;
    for (unsigned int d = 0; d < gridDim; ++d)
    {
        mStride[d] = stride;
        stride *= count[d];
    }
    mLow.resize(gridDim);
    mHigh.resize(gridDim);
    mCounter.resize(gridDim);
    mScale.resize(gridDim);
    mStep.resize(gridDim);
    if (dim() == gridDim)
    {
        const float* boxMin = mMinPos.values();
        const float* boxMax = mMaxPos.values();
        for (unsigned int d = 0; d < gridDim; ++d)
        {
            const float cells = static_cast<float>(count[d]);
            if (mNeighborMode == GridNeighborCorners)
            {
                mScale[d] = cells / (boxMax[d] - boxMin[d]);
                mStep[d] = 1.0f / mScale[d];
            }
            else
            {
                mStep[d] = (boxMax[d] - boxMin[d]) / cells;
            }
        }
    }
    if (mValue.dim() != mGrid->valueDim()) mValue.setDim(mGrid->valueDim());
    if (mDirection.dim() != gridDim) mDirection.setDim(gridDim);
    if (mPoint.dim() != dim()) mPoint.setDim(dim());
    if (mCentroid.dim() != gridDim) mCentroid.setDim(gridDim);
    if (mCell.dim() != gridDim) mCell.setDim(gridDim);
    if (mHighCell.dim() != gridDim) mHighCell.setDim(gridDim);

    const float* boxMin = mMinPos.values();
    const float* boxMax = mMaxPos.values();
    try
    {
        for (qsizetype at = 0; at < pObjects.size(); ++at)
        {
            fetchAhead(pObjects, at);
            // The grid points read a few members ahead: first the pointers, then the points (not
            // for a grid of other axes, refused below at the first member in the box).
            const bool fetch = dim() == gridDim;
            if (fetch && mNeighborMode == GridNeighborStrongest)
            {
                if (at + 2 < pObjects.size()) fetchBox(pObjects.at(at + 2), false);
                mAhead.clear();
                if (at + 1 < pObjects.size()) fetchBox(pObjects.at(at + 1), true);
            }
            else if (fetch)
            {
                // the interpolation and the corners read the points around as well
                const bool around = mNeighborMode == GridNeighborInterpolated || mNeighborMode == GridNeighborCorners;
                if (at + 3 < pObjects.size()) fetchPoint(pObjects.at(at + 3)->position(), false, around);
                if (at + 1 < pObjects.size()) fetchPoint(pObjects.at(at + 1)->position(), true, around);
            }
            SpaceProxyObject* proxy = pObjects.at(at);
            if (proxy->canHaveNeighbors() == false) continue;
            const float* position = proxy->position().values();
            bool inside = true;
            for (unsigned int d = 0; d < dim() && inside; ++d) inside = !(position[d] < boxMin[d] || position[d] > boxMax[d]);
            // a coordinate that is no number passes the comparisons above
            if (inside == false || finite(proxy->position()) == false) continue;
            if (dim() != gridDim)
            {
                throw MathException("ERR_DIMENSION_MISMATCH", QString("grid of %1 axes in a space of dimension %2").arg(gridDim).arg(dim()),
                                    __FILE__, "updateNeighbors", __LINE__);
            }
            mOffered.push_back(Offered{proxy, proxy->spaceObject(), proxy->neighborGroup()->space()});
            makeNeighbors(proxy);
        }
    }
    catch (const MathException& e)
    {
        throw SpaceException(e);
    }
}

void GridAlg::dropStaleRelations(const QVector<SpaceProxyObject*>& pObjects)
{
    // Usually every member offered objects last time is searched again, in the same order: one
    // walk over both lists shows it, and their relations are gone already.
    qsizetype at = 0;
    std::size_t offered = 0;
    for (; offered < mOffered.size(); ++offered, ++at)
    {
        while (at < pObjects.size() && pObjects.at(at) != mOffered[offered].mProxy) ++at;
        if (at == pObjects.size() || pObjects.at(at)->canHaveNeighbors() == false) break;
    }
    if (offered == mOffered.size()) return;

    mSearched.clear();
    for (SpaceProxyObject* proxy : pObjects)
    {
        if (proxy->canHaveNeighbors()) mSearched.push_back(proxy);
    }
    std::sort(mSearched.begin(), mSearched.end());
    mSortedObjects.assign(mGridObjects.cbegin(), mGridObjects.cend());
    std::sort(mSortedObjects.begin(), mSortedObjects.end());
    for (const Offered& entry : mOffered)
    {
        if (std::binary_search(mSearched.begin(), mSearched.end(), entry.mProxy)) continue;
        // The member may have left its space since, taking its group and relations with it: only
        // the space's own record of its members is asked, by address, and never the old proxy.
        if (entry.mSpace == nullptr) continue;
        SpaceProxyObject* member = entry.mSpace->object(entry.mObject);
        if (member == nullptr) continue;
        NeighborGroup* group = member->neighborGroup();
        QVector<SpaceNeighborRelation*>& relations = group->neighborRelations();
        for (qsizetype i = relations.size() - 1; i >= 0; --i)
        {
            if (std::binary_search(mSortedObjects.begin(), mSortedObjects.end(), relations.at(i)->neighbor()) == false) continue;
            // a policy keeps the relation for reuse; without one the group only holds it
            if (group->neighborGroupAlg() != nullptr) group->removeNeighbor(static_cast<unsigned int>(i));
            else delete relations.takeAt(i);
        }
    }
}

void GridAlg::fetchPoint(const Vector<float>& pPosition, bool pPoint, bool pAround) const
{
    unsigned int index = 0;
    mGrid->position2index(pPosition, index);
    Vector<float>* const* vectors = mGrid->vectorField().vectors();
    if (index >= mGrid->vectorField().vectorCount()) return;
    if (pAround == false || mGrid->gridDim() > 3)
    {
        if (pPoint) ZOR_PREFETCH(vectors[index]);
        else ZOR_PREFETCH(vectors + index);
        return;
    }
    const unsigned int gridDim = mGrid->gridDim();
    const unsigned int corners = 1u << gridDim;
    const unsigned int* count = mGrid->subdivisionCount().values();
    for (unsigned int corner = 0; corner < corners; ++corner)
    {
        unsigned int at = index;
        for (unsigned int d = 0; d < gridDim; ++d)
        {
            if (((corner >> d) & 1u) && (index / mStride[d]) % count[d] + 1 < count[d]) at += mStride[d];
        }
        if (pPoint) ZOR_PREFETCH(vectors[at]);
        else ZOR_PREFETCH(vectors + at);
    }
}

void GridAlg::fetchPoints(SpaceProxyObject* pProxy, bool pPoint) const
{
    if (mUpdateMode != GridUpdateSetCells && mUpdateMode != GridUpdateAddCells) return;
    for (const SpaceNeighborRelation* relation : pProxy->neighborGroup()->neighborRelations())
    {
        if (relation->neighbor() != nullptr) fetchPoint(relation->neighbor()->position(), pPoint, false);
    }
}

void GridAlg::makeNeighbors(SpaceProxyObject* pProxy)
{
    switch (mNeighborMode)
    {
    case GridNeighborCell:
        cellNeighbor(pProxy);
        break;
    case GridNeighborCorners:
        cornerNeighbors(pProxy);
        break;
    case GridNeighborInterpolated:
        interpolatedNeighbor(pProxy);
        break;
    case GridNeighborCentroid:
        assert((mGrid->gridDim() == 2 || mGrid->gridDim() == 3) && "other grid dimensions not yet supported");
        centroidNeighbor(pProxy);
        break;
    case GridNeighborCentroidAnyDim:
        centroidNeighbor(pProxy);
        break;
    case GridNeighborStrongest:
        strongestNeighbors(pProxy);
        break;
    default:
        break;
    }
}

void GridAlg::offer(SpaceProxyObject* pProxy, const Vector<float>& pValue, float pDistance)
{
    SpaceObject* object = new SpaceObject(mPoint);
    mGridObjects.append(object);
    pProxy->addNeighbor(object, pValue, mDirection, pDistance);
}

void GridAlg::cellNeighbor(SpaceProxyObject* pProxy)
{
    unsigned int index = 0;
    mGrid->position2index(pProxy->position(), index);
    mPoint = pProxy->position();
    mDirection.set(0.0f);
    offer(pProxy, mGrid->value(index), 0.0f);
}

void GridAlg::interpolatedNeighbor(SpaceProxyObject* pProxy)
{
    mGrid->value(pProxy->position(), mValue);
    mPoint = pProxy->position();
    mDirection.set(0.0f);
    offer(pProxy, mValue, 0.0f);
}

void GridAlg::cornerNeighbors(SpaceProxyObject* pProxy)
{
    const unsigned int gridDim = mGrid->gridDim();
    const unsigned int* count = mGrid->subdivisionCount().values();
    const float* position = pProxy->position().values();
    const float* boxMin = mMinPos.values();
    // Both sides of every axis, clamped to the last grid point: a member in the last cell, or on
    // the upper face, is offered the last point for its upper corners.
    for (unsigned int d = 0; d < gridDim; ++d)
    {
        const float g = (position[d] - boxMin[d]) * mScale[d];
        mLow[d] = clampedCell(std::floor(static_cast<double>(g)), count[d]);
        mHigh[d] = clampedCell(std::ceil(static_cast<double>(g)), count[d]);
    }
    const unsigned int cornerCount = static_cast<unsigned int>(std::pow(2.0f, static_cast<float>(gridDim)));
    Vector<float>* const* vectors = mGrid->vectorField().vectors();
    float* point = mPoint.values();
    float* direction = mDirection.values();
    for (unsigned int corner = 0; corner < cornerCount; ++corner)
    {
        unsigned int index = 0;
        for (unsigned int d = 0; d < gridDim; ++d)
        {
            const unsigned int cell = (corner >> d) & 1u ? mHigh[d] : mLow[d];
            index += cell * mStride[d];
            point[d] = boxMin[d] + static_cast<float>(cell) * mStep[d];
            direction[d] = point[d] - position[d];
        }
        offer(pProxy, *vectors[index], mDirection.length());
    }
}

template <class Visit>
void GridAlg::walkBox(Visit pVisit)
{
    const unsigned int gridDim = mGrid->gridDim();
    for (unsigned int d = 0; d < gridDim; ++d)
    {
        if (mLow[d] > mHigh[d]) return;
        mCounter[d] = mLow[d];
    }
    unsigned int* counter = mCounter.data();
    const unsigned int* stride = mStride.data();
    while (true)
    {
        unsigned int base = 0;
        for (unsigned int d = 1; d < gridDim; ++d) base += counter[d] * stride[d];
        for (unsigned int c = mLow[0]; c <= mHigh[0]; ++c)
        {
            counter[0] = c;
            pVisit(base + c, counter);
        }
        unsigned int d = 1;
        for (; d < gridDim; ++d)
        {
            if (++counter[d] <= mHigh[d]) break;
            counter[d] = mLow[d];
        }
        if (d >= gridDim) return;
    }
}

void GridAlg::centroidNeighbor(SpaceProxyObject* pProxy)
{
    const float radius = pProxy->neighborRadius();
    // a negative radius (or none at all) gives an empty box
    if (!(radius >= 0.0f)) return;
    const unsigned int gridDim = mGrid->gridDim();
    const unsigned int valueDim = mGrid->valueDim();
    const Vector<float>& position = pProxy->position();
    float* point = mPoint.values();
    for (unsigned int d = 0; d < gridDim; ++d) point[d] = position.values()[d] - radius;
    mGrid->position2index(mPoint, mCell);
    for (unsigned int d = 0; d < gridDim; ++d) point[d] = position.values()[d] + radius;
    mGrid->position2index(mPoint, mHighCell);
    for (unsigned int d = 0; d < gridDim; ++d)
    {
        mLow[d] = mCell.values()[d];
        mHigh[d] = mHighCell.values()[d];
    }

    mValue.set(0.0f);
    mCentroid.set(0.0f);
    float* value = mValue.values();
    float* centroid = mCentroid.values();
    float weight = 0.0f;
    unsigned int cellCount = 0;
    Vector<float>* const* vectors = mGrid->vectorField().vectors();
    walkBox([&](unsigned int pIndex, const unsigned int* pCell) {
        const float* stored = vectors[pIndex]->values();
        float sum = 0.0f;
        for (unsigned int c = 0; c < valueDim; ++c)
        {
            value[c] += stored[c];
            sum += stored[c];
        }
        weight += sum;
        for (unsigned int d = 0; d < gridDim; ++d) centroid[d] += static_cast<float>(pCell[d]) * sum;
        ++cellCount;
    });
    if (!(weight > 0.0f)) return;

    mCentroid /= weight;
    mValue /= static_cast<float>(cellCount);
    mPoint = mGrid->index2position(mCentroid);
    for (unsigned int d = 0; d < gridDim; ++d) mDirection.values()[d] = point[d] - position.values()[d];
    offer(pProxy, mValue, mDirection.length());
}

unsigned long long GridAlg::strongestBox(SpaceProxyObject* pProxy)
{
    const unsigned int gridDim = mGrid->gridDim();
    const unsigned int* count = mGrid->subdivisionCount().values();
    const float radius = pProxy->neighborRadius();
    mGrid->position2index(pProxy->position(), mCell);

    unsigned long long boxCells = 1;
    for (unsigned int d = 0; d < gridDim; ++d)
    {
        // A negative radius has no limit, and a cell radius past the grid covers it: the whole
        // axis either way.
        const double step = static_cast<double>(mStep[d]);
        const double cells = std::ceil((static_cast<double>(radius) - 0.5 * step) / step);
        const unsigned int centre = mCell.values()[d];
        if (!(radius >= 0.0f) || !(cells < static_cast<double>(count[d])))
        {
            mLow[d] = 0;
            mHigh[d] = count[d] - 1u;
        }
        else
        {
            const unsigned int reach = cells > 0.0 ? static_cast<unsigned int>(cells) : 0u;
            mLow[d] = centre > reach ? centre - reach : 0u;
            mHigh[d] = static_cast<unsigned int>(std::min<unsigned long long>(count[d] - 1u, static_cast<unsigned long long>(centre) + reach));
        }
        boxCells *= mHigh[d] - mLow[d] + 1u;
    }
    return boxCells;
}

void GridAlg::fetchBox(SpaceProxyObject* pProxy, bool pPoint)
{
    mAhead.clear();
    if (pProxy->canHaveNeighbors() == false) return;
    // a box of a few cells only: a wide one would pass the whole grid through the cache
    if (strongestBox(pProxy) > sFetchedCells) return;
    Vector<float>* const* vectors = mGrid->vectorField().vectors();
    // the points themselves are fetched one by one while the member before walks its box, so
    // that the fetches keep pace with the walk instead of coming all at once
    walkBox([&](unsigned int pIndex, const unsigned int*) {
        if (pPoint) mAhead.push_back(pIndex);
        else ZOR_PREFETCH(vectors + pIndex);
    });
}

void GridAlg::strongestNeighbors(SpaceProxyObject* pProxy)
{
    const unsigned int gridDim = mGrid->gridDim();
    const unsigned int valueDim = mGrid->valueDim();
    const int maxCount = pProxy->maxNeighborCount();
    const Vector<float>& position = pProxy->position();
    const unsigned long long boxCells = strongestBox(pProxy);
    const std::size_t slotCount = maxCount < 0 ? static_cast<std::size_t>(boxCells) : static_cast<std::size_t>(std::min<unsigned long long>(static_cast<unsigned long long>(maxCount), boxCells));
    if (slotCount == 0) return;
    if (mSlots.size() < slotCount) mSlots.resize(slotCount);

    // Empty slots are filled first; once all are filled the weakest (the first of the shortest)
    // gives way to a value at least as long, so among equal lengths the later cell stays.
    Slot* kept = mSlots.data();
    std::size_t filled = 0;
    std::size_t weakest = 0;
    Vector<float>* const* vectors = mGrid->vectorField().vectors();
    // below this squared length a value is shorter than the weakest kept one, whatever the
    // rounding of the root: its length need not be taken
    double clearlyShorter = -1.0;
    const unsigned int* ahead = mAhead.data();
    const std::size_t aheadCount = mAhead.size();
    std::size_t fetched = 0;
    walkBox([&](unsigned int pIndex, const unsigned int*) {
        if (fetched < aheadCount) ZOR_PREFETCH(vectors[ahead[fetched++]]);
        const float* stored = vectors[pIndex]->values();
        float squared = 0.0f;
        for (unsigned int c = 0; c < valueDim; ++c) squared += stored[c] * stored[c];
        if (static_cast<double>(squared) < clearlyShorter) return;
        // the length as the vectors measure it: squares summed in float, the root in double
        const float length = static_cast<float>(std::sqrt(static_cast<double>(squared)));
        if (filled < slotCount)
        {
            kept[filled] = Slot{pIndex, length, static_cast<unsigned int>(filled)};
            ++filled;
            if (filled < slotCount) return;
        }
        else if (length >= kept[weakest].mLength)
        {
            kept[weakest].mIndex = pIndex;
            kept[weakest].mLength = length;
        }
        else
        {
            return;
        }
        float shortest = std::numeric_limits<float>::max();
        weakest = 0;
        for (std::size_t s = 0; s < slotCount; ++s)
        {
            if (kept[s].mLength < shortest)
            {
                shortest = kept[s].mLength;
                weakest = s;
            }
        }
        // a root rounded to float is off by at most 2^-24 of itself: a square below the weakest
        // one's by 2^-20 of it has a length below the weakest length
        const double weakestLength = static_cast<double>(kept[weakest].mLength);
        clearlyShorter = std::isfinite(weakestLength) ? weakestLength * weakestLength * (1.0 - 0x1p-20) * (1.0 - 0x1p-20) : -1.0;
    });

    for (; fetched < aheadCount; ++fetched) ZOR_PREFETCH(vectors[ahead[fetched]]);
    // longest first, equal lengths in slot order
    std::sort(kept, kept + filled, [](const Slot& pA, const Slot& pB) {
        return pA.mLength > pB.mLength || (pA.mLength == pB.mLength && pA.mSlot < pB.mSlot);
    });
    float* point = mPoint.values();
    for (std::size_t s = 0; s < filled; ++s)
    {
        mGrid->vectorField().calcIndex(kept[s].mIndex, mCell);
        mPoint = mGrid->index2position(mCell);
        for (unsigned int d = 0; d < gridDim; ++d) mDirection.values()[d] = point[d] - position.values()[d];
        offer(pProxy, *vectors[kept[s].mIndex], mDirection.length());
    }
}
