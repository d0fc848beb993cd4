#include "zor_space_alg_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "zor_math_exception.h"
#include "zor_space.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbors.h"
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

// the cells below and above a cell coordinate (floor and ceiling) on an axis of pCount cells,
// clamped to 0 and to the last cell; a coordinate that is no number stands for cell 0
void clampedCells(float pCell, unsigned int pCount, unsigned int& pLow, unsigned int& pHigh)
{
    const double cell = static_cast<double>(pCell);
    const double last = static_cast<double>(pCount - 1u);
    if (!(cell > 0.0))
    {
        // a ceiling in (-1, 0] is -0 or 0, which clamps to cell 0 as well
        pLow = 0;
        pHigh = 0;
        return;
    }
    if (cell >= last)
    {
        pLow = pCount - 1u;
        pHigh = pCount - 1u;
        return;
    }
    // below the last cell, a whole number: the floor is the cut, the ceiling at most the last cell
    pLow = static_cast<unsigned int>(cell);
    pHigh = static_cast<double>(pLow) < cell ? pLow + 1u : pLow;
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

void GridAlg::fetchOffered(std::size_t pEntry, bool pWriteBack) const
{
    // Every address here was right at the last neighbour update and is only fetched, never read:
    // one that is stale since costs a useless fetch and nothing else.
    const std::vector<Offered>& entries = pWriteBack ? mOffered : mPrevious;
    if (pEntry >= entries.size()) return;
    const Offered& entry = entries[pEntry];
    ZOR_PREFETCH(entry.mProxy);
    ZOR_PREFETCH(entry.mGroup);
    ZOR_PREFETCH(entry.mPolicy);
    ZOR_PREFETCH(entry.mObject);
    ZOR_PREFETCH(reinterpret_cast<const char*>(entry.mObject) + 63);
    ZOR_PREFETCH(entry.mRelationList);
    const std::vector<SpaceNeighborRelation*>& relations = pWriteBack ? mRelationHints : mPreviousRelations;
    const std::size_t relationEnd = pEntry + 1 < entries.size() ? entries[pEntry + 1].mFirstRelation : relations.size();
    for (std::size_t r = entry.mFirstRelation; r < relationEnd; ++r)
    {
        const char* relation = reinterpret_cast<const char*>(relations[r]);
        if (pWriteBack)
        {
            // the neighbour and the value are read
            ZOR_PREFETCH(relation);
            ZOR_PREFETCH(relation + 63);
        }
        else
        {
            // refilled by the policy
            ZOR_PREFETCH_WRITE(relation);
            ZOR_PREFETCH_WRITE(relation + 63);
            ZOR_PREFETCH_WRITE(relation + sizeof(SpaceNeighborRelation) - 1);
        }
    }
    const QVector<SpaceObject*>& objects = pWriteBack ? mGridObjects : mOldObjects;
    const std::vector<const void*>& registries = pWriteBack ? mRegistries : mOldRegistries;
    const std::size_t objectEnd = pEntry + 1 < entries.size() ? entries[pEntry + 1].mFirstObject : static_cast<std::size_t>(objects.size());
    for (std::size_t o = entry.mFirstObject; o < objectEnd && o < static_cast<std::size_t>(objects.size()); ++o)
    {
        const char* object = reinterpret_cast<const char*>(objects.at(static_cast<qsizetype>(o)));
        ZOR_PREFETCH(object);
        ZOR_PREFETCH(object + 63);
        // deleted next, registry and all
        if (pWriteBack == false && o < registries.size())
        {
            const char* registry = static_cast<const char*>(registries[o]);
            ZOR_PREFETCH(registry);
            ZOR_PREFETCH(registry + sizeof(Neighbors) - 1);
        }
    }
}

void GridAlg::fetchMember(std::size_t pEntry) const
{
    if (pEntry >= mPrevious.size()) return;
    const Offered& entry = mPrevious[pEntry];
    // the position, the visibility and the relation list, the count limit
    const char* object = reinterpret_cast<const char*>(entry.mObject);
    const char* group = reinterpret_cast<const char*>(entry.mGroup);
    const char* policy = reinterpret_cast<const char*>(entry.mPolicy);
    ZOR_PREFETCH(object);
    ZOR_PREFETCH(object + 47);
    ZOR_PREFETCH(group);
    ZOR_PREFETCH(group + 63);
    ZOR_PREFETCH(policy);
    ZOR_PREFETCH(policy + 31);
}

bool GridAlg::writesBack() const
{
    const bool writes = mUpdateMode == GridUpdateSetCells || mUpdateMode == GridUpdateAddCells || mUpdateMode == GridUpdateSetDistributed || mUpdateMode == GridUpdateAddDistributed;
    return writes && usable();
}

bool GridAlg::beginWriteBack()
{
    if (writesBack() == false) return false;
    if (mUpdateMode == GridUpdateSetCells || mUpdateMode == GridUpdateSetDistributed)
    {
        if (mValue.dim() != mGrid->valueDim()) mValue.setDim(mGrid->valueDim());
        mValue.set(0.0f);
        mGrid->setValues(mValue);
    }
    return true;
}

void GridAlg::writeBack(SpaceProxyObject* pProxy)
{
    if (pProxy->canHaveNeighbors() == false || finite(pProxy->position()) == false) return;
    zor::math::VectorField<float>& field = mGrid->vectorField();
    for (SpaceNeighborRelation* relation : std::as_const(pProxy->neighborGroup()->neighborRelations()))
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

void GridAlg::writeBackAll(QVector<SpaceProxyObject*>& pVisible)
{
    const bool singlePoints = mUpdateMode == GridUpdateSetCells || mUpdateMode == GridUpdateAddCells;
    // the entry of the last neighbour update that belongs to the member at hand, if the members
    // come in the same order
    std::size_t entry = 0;
    for (SpaceProxyObject* proxy : std::as_const(pVisible))
    {
        entry = matchingEntry(mOffered, entry, proxy);
        fetchOffered(entry + sAhead, true);
        if (singlePoints) fetchWritten(entry + sAhead / 2, true);
        writeBack(proxy);
    }
}

void GridAlg::updateStructure(QVector<SpaceProxyObject*>& pObjects)
{
    try
    {
        if (beginWriteBack()) writeBackAll(pObjects);
    }
    catch (const MathException& e)
    {
        throw SpaceException(e);
    }
}

std::size_t GridAlg::matchingEntry(const std::vector<Offered>& pEntries, std::size_t pEntry, const SpaceProxyObject* pProxy)
{
    // A member left out since shifts the rest by one entry, a member added by none: the next few
    // entries are looked at, and otherwise the guess stays where it is.
    for (std::size_t k = pEntry; k < pEntry + 4 && k < pEntries.size(); ++k)
    {
        if (pEntries[k].mProxy == pProxy) return k + 1;
    }
    return pEntry;
}

void GridAlg::fetchWritten(std::size_t pEntry, bool pWriteBack) const
{
    // the grid points that the relations of a member a few places ahead write, by the objects
    // it was offered (alive until its relations are taken down): the point each was made at, or
    // where it is
    const std::vector<Offered>& entries = pWriteBack ? mOffered : mPrevious;
    const QVector<SpaceObject*>& objects = pWriteBack ? mGridObjects : mOldObjects;
    const std::vector<unsigned int>& cells = pWriteBack ? mCells : mOldCells;
    if (pEntry >= entries.size()) return;
    const std::size_t objectEnd = pEntry + 1 < entries.size() ? entries[pEntry + 1].mFirstObject : static_cast<std::size_t>(objects.size());
    const float* values = mGrid->vectorField().values();
    const std::size_t valueDim = mGrid->valueDim();
    const std::size_t pointCount = mGrid->vectorField().vectorCount();
    for (std::size_t o = entries[pEntry].mFirstObject; o < objectEnd && o < cells.size(); ++o)
    {
        if (cells[o] < pointCount)
        {
            ZOR_PREFETCH(values + cells[o] * valueDim);
            ZOR_PREFETCH(values + (cells[o] + 1) * valueDim - 1);
            continue;
        }
        const Vector<float>& position = objects.at(static_cast<qsizetype>(o))->position();
        if (finite(position)) fetchPoint(position, false);
    }
}

void GridAlg::fetchPoint(const Vector<float>& pPosition, bool pAround) const
{
    if (pPosition.dim() != mGrid->gridDim()) return;
    unsigned int index = 0;
    mGrid->position2index(pPosition, index);
    const zor::math::VectorField<float>& field = mGrid->vectorField();
    const float* values = field.values();
    const unsigned int valueDim = field.vectorDim();
    const unsigned int gridDim = mGrid->gridDim();
    if (pAround == false || gridDim > 3)
    {
        ZOR_PREFETCH(values + static_cast<std::size_t>(index) * valueDim);
        ZOR_PREFETCH(values + (static_cast<std::size_t>(index) + 1) * valueDim - 1);
        return;
    }
    // the cell's points, lower and upper side of every axis: pairs of neighbours on axis 0; on
    // the upper face of an axis a pair of the next row is fetched for nothing, and none past the
    // grid
    const std::size_t last = field.vectorCount() - 1u;
    const unsigned int corners = 1u << (gridDim - 1);
    for (unsigned int corner = 0; corner < corners; ++corner)
    {
        std::size_t at = index;
        for (unsigned int d = 1; d < gridDim; ++d)
        {
            if ((corner >> (d - 1)) & 1u) at += mStride[d];
        }
        at = std::min(at, last);
        const std::size_t upper = std::min(at + 1u, last);
        ZOR_PREFETCH(values + at * valueDim);
        ZOR_PREFETCH(values + (upper + 1) * valueDim - 1);
    }
}

void GridAlg::takeDown(QVector<SpaceProxyObject*>& pObjects, qsizetype pFrom)
{
    for (qsizetype at = pFrom; at < pObjects.size(); ++at)
    {
        if (pObjects.at(at)->canHaveNeighbors()) pObjects.at(at)->removeNeighbors();
    }
    const qsizetype firstObject = mTaken < mPrevious.size() ? static_cast<qsizetype>(mPrevious[mTaken].mFirstObject) : mOldObjects.size();
    dropStaleRelations(pObjects, firstObject);
    // last made first: the allocator hands the same blocks back in the order they are made again,
    // so the objects keep the order of the members in memory
    for (qsizetype i = mOldObjects.size() - 1; i >= firstObject; --i) delete mOldObjects.at(i);
    qDeleteAll(mPostponed);
    mPostponed.clear();
    mOldObjects.clear();
    mOldRegistries.clear();
    mOldCells.clear();
    mTaken = mPrevious.size();
}

void GridAlg::takeDownMember(SpaceProxyObject* pProxy)
{
    const bool listed = pProxy->canHaveNeighbors();
    if (mTaken == mPrevious.size() || mPrevious[mTaken].mProxy != pProxy || mPrevious[mTaken].mObject != pProxy->spaceObject())
    {
        // Offered nothing last time, or out of order: the relations go, and its old objects (if
        // any) stay until the rest is taken down.
        if (listed) pProxy->removeNeighbors();
        return;
    }
    // its relations are the only ones to its objects
    const qsizetype firstObject = static_cast<qsizetype>(mPrevious[mTaken].mFirstObject);
    const qsizetype objectEnd = mTaken + 1 < mPrevious.size() ? static_cast<qsizetype>(mPrevious[mTaken + 1].mFirstObject) : mOldObjects.size();
    if (listed)
    {
        pProxy->removeNeighbors();
    }
    else
    {
        mSortedObjects.assign(mOldObjects.cbegin() + firstObject, mOldObjects.cbegin() + objectEnd);
        std::sort(mSortedObjects.begin(), mSortedObjects.end());
        dropRelations(pProxy->neighborGroup());
    }
    for (qsizetype i = objectEnd - 1; i >= firstObject; --i)
    {
        SpaceObject* object = mOldObjects.at(i);
        // a relation of another list that is still to be written back may point at it
        if (mDeferring && pointedAtElsewhere(object, pProxy->neighborGroup())) mPostponed.append(object);
        else delete object;
    }
    ++mTaken;
}

bool GridAlg::pointedAtElsewhere(SpaceObject* pObject, const NeighborGroup* pGroup)
{
    for (const SpaceNeighborRelation* relation : pObject->incomingRelations())
    {
        if (relation->neighbor() == pObject && relation->listGroup() != pGroup) return true;
    }
    return false;
}

// also when an update stops at an error: no member keeps relations to the old objects, and no
// relation keeps a value that waits for the write-back
struct GridAlg::TakeDownGuard
{
    GridAlg& mAlg;
    QVector<SpaceProxyObject*>& mObjects;
    qsizetype mFrom = 0;
    ~TakeDownGuard()
    {
        if (mAlg.mDeferring)
        {
            // a member stopped among its offers keeps the values of those it took
            if (mAlg.mOffered.empty() == false) mAlg.keepDeferred(mAlg.mOffered.back().mGroup);
            mAlg.fillDeferred();
        }
        if (mAlg.mTaken < mAlg.mPrevious.size() || mAlg.mOldObjects.isEmpty() == false || mAlg.mPostponed.isEmpty() == false || mFrom < mObjects.size())
            mAlg.takeDown(mObjects, mFrom);
    }
};

bool GridAlg::beginNeighbors()
{
    // The members offered objects last time are usually listed again in the same order: each one
    // then loses its relations and its old objects right before it is offered new ones, in one
    // walk, and the blocks of the old objects are at hand for the new ones. The old objects of
    // members out of that order or not listed go at the end, after the relations to them.
    mPrevious.swap(mOffered);
    mOffered.clear();
    mPreviousRelations.swap(mRelationHints);
    mRelationHints.clear();
    mOldObjects.swap(mGridObjects);
    mGridObjects.clear();
    mOldRegistries.swap(mRegistries);
    mRegistries.clear();
    mOldCells.swap(mCells);
    mCells.clear();
    mTaken = 0;

    if (mNeighborMode < GridNeighborCell || mNeighborMode > GridNeighborCentroidAnyDim || usable() == false) return false;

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
    return true;
}

void GridAlg::searchMember(SpaceProxyObject* pProxy)
{
    takeDownMember(pProxy);
    if (pProxy->canHaveNeighbors() == false) return;
    const float* position = pProxy->position().values();
    const float* boxMin = mMinPos.values();
    const float* boxMax = mMaxPos.values();
    bool inside = true;
    for (unsigned int d = 0; d < dim() && inside; ++d) inside = !(position[d] < boxMin[d] || position[d] > boxMax[d]);
    // a coordinate that is no number passes the comparisons above
    if (inside == false || finite(pProxy->position()) == false) return;
    try
    {
        const unsigned int gridDim = mGrid->gridDim();
        if (dim() != gridDim)
        {
            throw MathException("ERR_DIMENSION_MISMATCH", QString("grid of %1 axes in a space of dimension %2").arg(gridDim).arg(dim()),
                                __FILE__, "updateNeighbors", __LINE__);
        }
        NeighborGroup* group = pProxy->neighborGroup();
        mOffered.push_back(Offered{pProxy, pProxy->spaceObject(), group->space(), group, group->neighborGroupAlg(), nullptr,
                                   static_cast<unsigned int>(mGridObjects.size()), static_cast<unsigned int>(mRelationHints.size())});
        mMemberDeferred = mDeferred.size();
        makeNeighbors(pProxy);
        const QVector<SpaceNeighborRelation*>& relations = group->neighborRelations();
        mOffered.back().mRelationList = relations.constData();
        mRelationHints.insert(mRelationHints.end(), relations.cbegin(), relations.cend());
        if (mDeferring) keepDeferred(group);
    }
    catch (const MathException& e)
    {
        throw SpaceException(e);
    }
}

void GridAlg::keepDeferred(NeighborGroup* pGroup)
{
    // the relations the policy kept, each with the grid point of its object; the list held none
    // before the offers
    std::size_t kept = mMemberDeferred;
    for (SpaceNeighborRelation* relation : pGroup->neighborRelations())
    {
        for (std::size_t k = kept; k < mDeferred.size(); ++k)
        {
            if (mDeferred[k].mObject != relation->neighbor()) continue;
            std::swap(mDeferred[k], mDeferred[kept]);
            mDeferred[kept++].mRelation = relation;
            break;
        }
    }
    mDeferred.resize(kept);
    mMemberDeferred = kept;
}

void GridAlg::updateNeighbors(QVector<SpaceProxyObject*>& pObjects)
{
    TakeDownGuard takeDownRest{*this, pObjects};
    if (beginNeighbors() == false) return;
    // the grid points read a member or two ahead (not for a grid of other axes, refused below at
    // the first member in the box)
    const bool fetch = dim() == mGrid->gridDim();
    for (qsizetype at = 0; at < pObjects.size(); ++at)
    {
        SpaceProxyObject* proxy = pObjects.at(at);
        fetchOffered(mTaken + sAhead, false);
        if (fetch && at + 2 < pObjects.size())
        {
            SpaceProxyObject* ahead = pObjects.at(at + 2);
            if (mNeighborMode == GridNeighborStrongest) fetchBox(ahead);
            else if (mNeighborMode == GridNeighborCorners) fetchCorners(ahead);
            else if (finite(ahead->position())) fetchPoint(ahead->position(), mNeighborMode == GridNeighborInterpolated);
        }
        takeDownRest.mFrom = at + 1;
        searchMember(proxy);
    }
}

bool GridAlg::updateMembers(QVector<SpaceProxyObject*>& pMembers, bool pKeepsRelations)
{
    const bool pointModes = mNeighborMode == GridNeighborCell || mNeighborMode == GridNeighborInterpolated || mNeighborMode == GridNeighborCorners;
    // without a write-back the values can be read at once: the two calls serve as well
    if (pointModes == false || dim() != mGrid->gridDim() || writesBack() == false) return false;

    mSearchedMembers.clear();
    TakeDownGuard takeDownRest{*this, mSearchedMembers};
    // the first member not taken by its role yet
    qsizetype next = 0;
    // the members not reached when an update stops: the searched ones lose their relations
    auto sortRest = [&] {
        for (; next < pMembers.size(); ++next)
        {
            if (role(pMembers.at(next), pKeepsRelations) & RoleSearched) mSearchedMembers.append(pMembers.at(next));
        }
    };
    try
    {
        beginWriteBack();
        beginNeighbors();
        const bool singlePoints = mUpdateMode == GridUpdateSetCells || mUpdateMode == GridUpdateAddCells;
        // A member without a plain policy may look at the values it is offered: from there on the
        // rest is written back first, and the walk goes on as updateNeighbors does.
        mDeferring = true;
        mDeferred.clear();
        for (qsizetype at = 0; at < pMembers.size(); ++at)
        {
            SpaceProxyObject* proxy = pMembers.at(at);
            // the member's own blocks, which its role is read from, further ahead than the rest
            const qsizetype farAhead = at + static_cast<qsizetype>(2 * sFarAhead);
            if (farAhead < pMembers.size()) ZOR_PREFETCH(pMembers.at(farAhead));
            fetchMember(mTaken + sFarAhead);
            fetchOffered(mTaken + sAhead, false);
            if (mDeferring && singlePoints) fetchWritten(mTaken + sAhead / 2, false);
            const unsigned int role = this->role(proxy, pKeepsRelations);
            if (role & RoleSearched) mSearchedMembers.append(proxy);
            next = at + 1;
            if (mDeferring && (role & RoleSearched) && proxy->neighborGroup()->neighborGroupAlg()->plainMeasure() == false)
            {
                writeBackMembers(pMembers, at, pKeepsRelations);
                fillDeferred();
            }
            if (mDeferring && (role & RoleVisible)) writeBack(proxy);
            if ((role & RoleSearched) == 0) continue;
            takeDownRest.mFrom = mSearchedMembers.size();
            searchMember(proxy);
        }
        if (mDeferring) fillDeferred();
    }
    catch (const MathException& e)
    {
        sortRest();
        throw SpaceException(e);
    }
    catch (...)
    {
        sortRest();
        throw;
    }
    return true;
}

void GridAlg::writeBackMembers(QVector<SpaceProxyObject*>& pMembers, qsizetype pFrom, bool pKeepsRelations)
{
    for (qsizetype at = pFrom; at < pMembers.size(); ++at)
    {
        if (role(pMembers.at(at), pKeepsRelations) & RoleVisible) writeBack(pMembers.at(at));
    }
}

void GridAlg::fillDeferred()
{
    mDeferring = false;
    const float* values = mGrid->vectorField().values();
    const std::size_t valueDim = mGrid->valueDim();
    float* value = mValue.values();
    for (std::size_t k = 0; k < mDeferred.size(); ++k)
    {
        // an interpolated value is read around its object's position: the object first, then
        // the points of its cell
        if (k + 8 < mDeferred.size() && mDeferred[k + 8].mIndex == sInterpolated)
        {
            const char* object = reinterpret_cast<const char*>(mDeferred[k + 8].mObject);
            ZOR_PREFETCH(object);
            ZOR_PREFETCH(object + 47);
        }
        if (k + 4 < mDeferred.size())
        {
            const Deferred& ahead = mDeferred[k + 4];
            // the value that is written, wherever it lies in the relation
            const char* target = reinterpret_cast<const char*>(&ahead.mRelation->value());
            ZOR_PREFETCH_WRITE(target);
            ZOR_PREFETCH_WRITE(target + sizeof(Vector<float>) - 1);
            if (ahead.mIndex != sInterpolated) ZOR_PREFETCH(values + ahead.mIndex * valueDim);
            else if (finite(ahead.mObject->position())) fetchPoint(ahead.mObject->position(), true);
        }
        const Deferred& deferred = mDeferred[k];
        if (deferred.mIndex == sInterpolated)
        {
            mGrid->value(deferred.mObject->position(), mValue);
        }
        else
        {
            const float* stored = values + deferred.mIndex * valueDim;
            for (std::size_t c = 0; c < valueDim; ++c) value[c] = stored[c];
        }
        deferred.mRelation->setValue(mValue);
    }
    mDeferred.clear();
}

void GridAlg::dropStaleRelations(const QVector<SpaceProxyObject*>& pObjects, qsizetype pFirstObject)
{
    // Usually every member still to take down is listed in the same order and its relations are
    // gone already: one walk over both lists shows it.
    qsizetype at = 0;
    std::size_t offered = mTaken;
    for (; offered < mPrevious.size(); ++offered, ++at)
    {
        while (at < pObjects.size() && pObjects.at(at) != mPrevious[offered].mProxy) ++at;
        if (at == pObjects.size() || pObjects.at(at)->canHaveNeighbors() == false) break;
    }
    if (offered == mPrevious.size()) return;

    mSearched.clear();
    for (SpaceProxyObject* proxy : pObjects)
    {
        if (proxy->canHaveNeighbors()) mSearched.push_back(proxy);
    }
    std::sort(mSearched.begin(), mSearched.end());
    mSortedObjects.assign(mOldObjects.cbegin() + pFirstObject, mOldObjects.cend());
    std::sort(mSortedObjects.begin(), mSortedObjects.end());
    for (std::size_t e = mTaken; e < mPrevious.size(); ++e)
    {
        const Offered& entry = mPrevious[e];
        if (std::binary_search(mSearched.begin(), mSearched.end(), entry.mProxy)) continue;
        // The member may have left its space since, taking its group and relations with it: only
        // the space's own record of its members is asked, by address, and never the old proxy.
        if (entry.mSpace == nullptr) continue;
        SpaceProxyObject* member = entry.mSpace->object(entry.mObject);
        if (member == nullptr) continue;
        dropRelations(member->neighborGroup());
    }
}

void GridAlg::dropRelations(NeighborGroup* pGroup)
{
    QVector<SpaceNeighborRelation*>& relations = pGroup->neighborRelations();
    for (qsizetype i = relations.size() - 1; i >= 0; --i)
    {
        if (std::binary_search(mSortedObjects.begin(), mSortedObjects.end(), relations.at(i)->neighbor()) == false) continue;
        // a policy keeps the relation for reuse; without one the group only holds it
        if (pGroup->neighborGroupAlg() != nullptr) pGroup->removeNeighbor(static_cast<unsigned int>(i));
        else delete relations.takeAt(i);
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

void GridAlg::offer(SpaceProxyObject* pProxy, const Vector<float>& pValue, float pDistance, unsigned int pIndex)
{
    SpaceObject* object = new SpaceObject(mPoint);
    mGridObjects.append(object);
    mRegistries.push_back(object->neighbors());
    mCells.push_back(pIndex);
    if (mDeferring) mDeferred.push_back(Deferred{object, nullptr, pIndex});
    pProxy->addNeighbor(object, pValue, mDirection, pDistance);
}

void GridAlg::offerPoint(SpaceProxyObject* pProxy, unsigned int pIndex, float pDistance)
{
    // a plain policy does not look at the value: any of the right dimension stands in for it
    offer(pProxy, mDeferring ? mValue : storedValue(pIndex), pDistance, pIndex);
}

void GridAlg::cellNeighbor(SpaceProxyObject* pProxy)
{
    unsigned int index = 0;
    mGrid->position2index(pProxy->position(), index);
    mPoint = pProxy->position();
    mDirection.set(0.0f);
    offerPoint(pProxy, index, 0.0f);
}

void GridAlg::interpolatedNeighbor(SpaceProxyObject* pProxy)
{
    if (mDeferring == false) mGrid->value(pProxy->position(), mValue);
    mPoint = pProxy->position();
    mDirection.set(0.0f);
    offer(pProxy, mValue, 0.0f, sInterpolated);
}

void GridAlg::cornerCells(const float* pPosition)
{
    const unsigned int* count = mGrid->subdivisionCount().values();
    const float* boxMin = mMinPos.values();
    // Both sides of every axis, clamped to the last grid point: a member in the last cell, or on
    // the upper face, is offered the last point for its upper corners.
    for (unsigned int d = 0; d < mGrid->gridDim(); ++d)
    {
        const float g = (pPosition[d] - boxMin[d]) * mScale[d];
        clampedCells(g, count[d], mLow[d], mHigh[d]);
    }
}

void GridAlg::fetchCorners(SpaceProxyObject* pProxy)
{
    const Vector<float>& position = pProxy->position();
    if (position.dim() != mGrid->gridDim() || finite(position) == false) return;
    cornerCells(position.values());
    const float* values = mGrid->vectorField().values();
    const std::size_t valueDim = mGrid->valueDim();
    // the two corners on axis 0 lie side by side
    const unsigned int pairs = 1u << (mGrid->gridDim() - 1);
    for (unsigned int pair = 0; pair < pairs; ++pair)
    {
        std::size_t index = mLow[0];
        for (unsigned int d = 1; d < mGrid->gridDim(); ++d) index += static_cast<std::size_t>(((pair >> (d - 1)) & 1u) ? mHigh[d] : mLow[d]) * mStride[d];
        ZOR_PREFETCH(values + index * valueDim);
        ZOR_PREFETCH(values + (index + mHigh[0] - mLow[0] + 1) * valueDim - 1);
    }
}

void GridAlg::cornerNeighbors(SpaceProxyObject* pProxy)
{
    const unsigned int gridDim = mGrid->gridDim();
    const float* position = pProxy->position().values();
    const float* boxMin = mMinPos.values();
    cornerCells(position);
    const unsigned int cornerCount = static_cast<unsigned int>(std::pow(2.0f, static_cast<float>(gridDim)));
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
        offerPoint(pProxy, index, mDirection.length());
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
    const float* values = mGrid->vectorField().values();
    walkBox([&](unsigned int pIndex, const unsigned int* pCell) {
        const float* stored = values + static_cast<std::size_t>(pIndex) * valueDim;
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
    offer(pProxy, mValue, mDirection.length(), sInterpolated);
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

void GridAlg::fetchBox(SpaceProxyObject* pProxy)
{
    if (pProxy->canHaveNeighbors() == false || finite(pProxy->position()) == false) return;
    // a box of a few cells only: a wide one would pass the whole grid through the cache
    if (strongestBox(pProxy) > sFetchedCells) return;
    const float* values = mGrid->vectorField().values();
    const std::size_t valueDim = mGrid->valueDim();
    const unsigned int rowCells = mHigh[0] - mLow[0] + 1u;
    // row by row along axis 0, the cells of a row lie side by side
    mHigh[0] = mLow[0];
    walkBox([&](unsigned int pIndex, const unsigned int*) {
        const float* row = values + static_cast<std::size_t>(pIndex) * valueDim;
        ZOR_PREFETCH(row);
        ZOR_PREFETCH(row + rowCells * valueDim - 1);
        if (rowCells * valueDim * sizeof(float) > 64)
        {
            for (std::size_t c = 16; c < rowCells * valueDim; c += 16) ZOR_PREFETCH(row + c);
        }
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
    const float* values = mGrid->vectorField().values();
    // below this squared length a value is shorter than the weakest kept one, whatever the
    // rounding of the root: its length need not be taken
    double clearlyShorter = -1.0;
    walkBox([&](unsigned int pIndex, const unsigned int*) {
        const float* stored = values + static_cast<std::size_t>(pIndex) * valueDim;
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
        offerPoint(pProxy, kept[s].mIndex, mDirection.length());
    }
}

const Vector<float>& GridAlg::storedValue(unsigned int pIndex)
{
    // copied out of the field's array: its per-point vectors lie elsewhere in memory
    const float* stored = mGrid->vectorField().values() + static_cast<std::size_t>(pIndex) * mValue.dim();
    float* value = mValue.values();
    for (unsigned int c = 0; c < mValue.dim(); ++c) value[c] = stored[c];
    return mValue;
}
