#ifndef ZOR_SPACE_ALG_GRID_H
#define ZOR_SPACE_ALG_GRID_H

#include <vector>

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_alg.h"
#include "zor_space_export.h"
#include "zor_space_grid.h"

namespace zor
{
namespace space
{

class NeighborGroup;
class NeighborGroupAlg;
class Space;
class SpaceNeighborRelation;
class SpaceObject;
class SpaceProxyObject;

// A space grid standing in for the neighbourhood of a space's members. At every update the
// values that the visible members' relations carry are written back into the grid (update
// mode), then every searched member is offered new neighbours made from the grid (neighbour
// mode): each one a plain SpaceObject at a position taken from the grid, with a grid value as
// the relation's value. The algorithm owns those grid-point objects until its next neighbour
// update, and its grid only when it created it; a grid it does not own must outlive it.
//
// No relation is left pointing at a deleted grid-point object: a member that was offered some
// and is not searched in the next update (it left the box, lost its policy or its count) loses
// those relations before the objects go. Members whose position is not finite take no part. A
// grid without points on some axis, or a box with max <= min on some axis, makes no neighbours
// and is never written.
class ZOR_SPACE_EXPORT GridAlg : public SpaceAlg
{
public:
    // how neighbours are made from the grid; any other value makes none
    enum GridNeighborMode : int
    {
        GridNeighborCell = 0, // the grid point at or below the member
        GridNeighborCorners = 1, // the corners of the member's cell
        GridNeighborInterpolated = 2, // the value interpolated at the member
        GridNeighborCentroid = 3, // centroid of the cells in the radius, grids of 2 or 3 axes
        GridNeighborStrongest = 4, // the cells in the radius with the longest values
        GridNeighborCentroidAnyDim = 5 // the centroid for any number of axes
    };
    // how relation values are written into the grid; any other value writes nothing
    enum GridUpdateMode : int
    {
        GridUpdateNone = 0,
        GridUpdateSetCells = 1, // cleared, then overwritten at the grid point at or below
        GridUpdateAddCells = 2, // added at the grid point at or below
        GridUpdateSetDistributed = 3, // cleared, then overwritten spread over the surrounding points
        GridUpdateAddDistributed = 4 // added, spread over the surrounding points
    };

    // fixed box of the grid's corners; the grid stays the caller's
    GridAlg(SpaceGrid& pSpaceGrid, GridNeighborMode pNeighborMode, GridUpdateMode pUpdateMode);
    // fixed box min..max over a grid of its own; passes on the grid constructor's errors
    GridAlg(unsigned int pValueDim, const zor::math::Vector<unsigned int>& pSubdivisionCount,
            const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos,
            GridNeighborMode pNeighborMode, GridUpdateMode pUpdateMode);
    // a growing placeholder of dimension 1 over a grid without points, GridNeighborCell and
    // GridUpdateNone
    GridAlg();
    virtual ~GridAlg();
    GridAlg(const GridAlg&) = delete;
    GridAlg& operator=(const GridAlg&) = delete;

    SpaceGrid& grid() { return *mGrid; }
    bool gridOwner() const { return mGridOwner; }
    GridNeighborMode neighborMode() const { return mNeighborMode; }
    GridUpdateMode updateMode() const { return mUpdateMode; }

    // Works on another grid of the same number of axes and value dimension from the next update
    // on (assertions otherwise); an owned grid is deleted, the new one stays the caller's. The
    // grid in use given again changes nothing.
    void setGrid(SpaceGrid& pSpaceGrid);

    // the write-back; throws SpaceException (also for the math errors of the grid)
    virtual void updateStructure(QVector<SpaceProxyObject*>& pObjects) override;
    // the neighbour update; throws SpaceException (also for the math errors of the grid, and
    // for a grid whose number of axes is not the dimension)
    virtual void updateNeighbors(QVector<SpaceProxyObject*>& pObjects) override;
    // Both in one walk over the members where the neighbours' values can wait for the
    // write-back: in the modes of single grid points (cell, interpolated, corners), with a grid
    // to write, a member with a plain policy is offered its neighbours right after its own
    // relations are written back, and their values are filled in once the whole write-back is
    // done. What the members end with is what the two calls give; a write-back error stops the
    // update there, the members before it keeping their new neighbours. Other modes leave the
    // update to the two calls.
    virtual bool updateMembers(QVector<SpaceProxyObject*>& pMembers, bool pKeepsRelations) override;

    // "GridAlg\n" and the box lines
    QString info() const;

protected:
    // one cell kept by the strongest-cells mode
    struct Slot
    {
        unsigned int mIndex;
        float mLength;
        unsigned int mSlot;
    };
    // A member offered grid-point objects by a neighbour update, with the places that the next
    // update reads and writes for it, fetched ahead of use (and never read: stale ones cost only
    // a useless fetch). Its objects and relations run up to the next entry's first ones.
    struct Offered
    {
        SpaceProxyObject* mProxy;
        SpaceObject* mObject;
        Space* mSpace;
        NeighborGroup* mGroup;
        NeighborGroupAlg* mPolicy;
        const void* mRelationList;
        unsigned int mFirstObject;
        unsigned int mFirstRelation;
    };

    // a neighbour whose value is filled in after the write-back: its relation (once taken) and
    // the grid point it takes the value of (none for an interpolated value)
    struct Deferred
    {
        SpaceObject* mObject;
        SpaceNeighborRelation* mRelation;
        unsigned int mIndex;
    };
    // takes down what a neighbour update leaves over, also when it stops at an error
    struct TakeDownGuard;

    // points on every axis and a box with max > min on every axis, for the grid and the algorithm
    bool usable() const;
    // true when an update writes into the grid
    bool writesBack() const;
    // writesBack(), and then clears the grid for the set modes
    bool beginWriteBack();
    // writes a member's relations into the grid; throws MathException
    void writeBack(SpaceProxyObject* pProxy);
    // the write-back of the visible members, fetched ahead; throws MathException
    void writeBackAll(QVector<SpaceProxyObject*>& pVisible);
    // the same for the members of the space from pFrom on that are visible by their role
    void writeBackMembers(QVector<SpaceProxyObject*>& pMembers, qsizetype pFrom, bool pKeepsRelations);
    // the neighbour update's preparation; false when it makes no neighbours
    bool beginNeighbors();
    // takes a listed member's old relations and objects down and, when it is in the box, offers
    // it new neighbours
    void searchMember(SpaceProxyObject* pProxy);
    // pairs the deferred neighbours of the member at hand with the relations its group kept
    void keepDeferred(NeighborGroup* pGroup);
    // fills the values of the deferred neighbours from the grid as it is now
    void fillDeferred();
    // the entry after the one of this member, looked for a few entries from pEntry on
    static std::size_t matchingEntry(const std::vector<Offered>& pEntries, std::size_t pEntry, const SpaceProxyObject* pProxy);
    // fetches what a member of the last neighbour update will need: for the write-back (its
    // relations, objects and their positions) or for the neighbour update (its relations to
    // refill and its old objects to delete). This and the other fetches that only read are
    // inline: a call to a function that has no effect but fetches may be dropped by the compiler.
    __attribute__((always_inline)) inline void fetchOffered(std::size_t pEntry, bool pWriteBack) const;
    // fetches the first blocks that a member of the last neighbour update is read from: its
    // object, group and policy (the first walk over the members meets them)
    __attribute__((always_inline)) inline void fetchMember(std::size_t pEntry) const;
    // fetches the grid points that the relations of a member of the last neighbour update write
    // (pWriteBack: the entries of the write-back, else those of the neighbour update)
    __attribute__((always_inline)) inline void fetchWritten(std::size_t pEntry, bool pWriteBack) const;
    // fetches the grid point at or below a position (pAround: and the points of its cell on
    // grids of up to three axes)
    __attribute__((always_inline)) inline void fetchPoint(const zor::math::Vector<float>& pPosition, bool pAround) const;
    // takes the relations of a listed member out and, when it comes in the order of the last
    // update, deletes its old objects
    void takeDownMember(SpaceProxyObject* pProxy);
    // the rest at once: the relations of the members from pFrom on, those to old objects of members
    // not listed now, and the old objects not deleted yet
    void takeDown(QVector<SpaceProxyObject*>& pObjects, qsizetype pFrom);
    // takes the relations to the old objects from pFirstObject on out of the members that were
    // offered them and are not listed now
    void dropStaleRelations(const QVector<SpaceProxyObject*>& pObjects, qsizetype pFirstObject);
    // true when a relation that a list other than the group's put there points at the object
    static bool pointedAtElsewhere(SpaceObject* pObject, const NeighborGroup* pGroup);
    // takes the relations to the objects in mSortedObjects out of a group
    void dropRelations(NeighborGroup* pGroup);
    // the strongest-cells box of a member into mLow and mHigh; its number of cells
    unsigned long long strongestBox(SpaceProxyObject* pProxy);
    // fetches a member's strongest-cells box
    void fetchBox(SpaceProxyObject* pProxy);
    void makeNeighbors(SpaceProxyObject* pProxy);
    void cellNeighbor(SpaceProxyObject* pProxy);
    void interpolatedNeighbor(SpaceProxyObject* pProxy);
    // the lower and upper corner cells of a member's cell on every axis into mLow and mHigh
    void cornerCells(const float* pPosition);
    // fetches the corners of a member's cell
    void fetchCorners(SpaceProxyObject* pProxy);
    void cornerNeighbors(SpaceProxyObject* pProxy);
    void centroidNeighbor(SpaceProxyObject* pProxy);
    void strongestNeighbors(SpaceProxyObject* pProxy);
    // a grid point's stored value, in mValue
    const zor::math::Vector<float>& storedValue(unsigned int pIndex);
    // a new grid-point object at mPoint offered with this value and mDirection; while deferring,
    // the value is filled in later from grid point pIndex
    void offer(SpaceProxyObject* pProxy, const zor::math::Vector<float>& pValue, float pDistance, unsigned int pIndex);
    // the same with the stored value of a grid point
    void offerPoint(SpaceProxyObject* pProxy, unsigned int pIndex, float pDistance);
    // calls pVisit(linear index, per-axis index) for every cell of the box in linear order
    template <class Visit>
    void walkBox(Visit pVisit);

    // largest box whose cells are fetched ahead
    static constexpr unsigned long long sFetchedCells = 1024;
    // how many members ahead their data are fetched
    static constexpr std::size_t sAhead = 2;
    // how many members ahead their first blocks are fetched (their proxies twice as far)
    static constexpr std::size_t sFarAhead = 5;
    // the grid point of a deferred interpolated value
    static constexpr unsigned int sInterpolated = ~0u;

    SpaceGrid* mGrid;
    bool mGridOwner;
    GridNeighborMode mNeighborMode;
    GridUpdateMode mUpdateMode;
    QVector<SpaceObject*> mGridObjects;

    // the members offered objects by the last neighbour update, their relations, and the
    // registries of the objects; during a neighbour update those of the one before, with its
    // objects still to delete from entry mTaken on
    std::vector<Offered> mOffered;
    std::vector<SpaceNeighborRelation*> mRelationHints;
    std::vector<const void*> mRegistries;
    // the grid point each object was made at (none for the centroid and interpolated modes)
    std::vector<unsigned int> mCells;
    std::vector<Offered> mPrevious;
    std::vector<SpaceNeighborRelation*> mPreviousRelations;
    std::vector<const void*> mOldRegistries;
    std::vector<unsigned int> mOldCells;
    QVector<SpaceObject*> mOldObjects;
    std::size_t mTaken = 0;
    // old objects that relations outside their member's list point at, deleted once the
    // write-back is done
    QVector<SpaceObject*> mPostponed;
    // while one walk serves both steps: the neighbours whose values wait for the write-back,
    // and those of the member at hand
    bool mDeferring = false;
    std::vector<Deferred> mDeferred;
    std::size_t mMemberDeferred = 0;

    // scratch of the updates, reused
    std::vector<SpaceProxyObject*> mSearched;
    QVector<SpaceProxyObject*> mSearchedMembers;
    std::vector<SpaceObject*> mSortedObjects;
    std::vector<Slot> mSlots;
    std::vector<unsigned int> mStride;
    std::vector<unsigned int> mLow;
    std::vector<unsigned int> mHigh;
    std::vector<unsigned int> mCounter;
    std::vector<float> mScale;
    std::vector<float> mStep;
    zor::math::Vector<float> mValue;
    zor::math::Vector<float> mDirection;
    zor::math::Vector<float> mPoint;
    zor::math::Vector<float> mCentroid;
    zor::math::Vector<unsigned int> mCell;
    zor::math::Vector<unsigned int> mHighCell;
};

}
}

#endif
