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

class Space;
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
    // a member offered grid-point objects by the last neighbour update
    struct Offered
    {
        SpaceProxyObject* mProxy;
        SpaceObject* mObject;
        Space* mSpace;
    };

    // points on every axis and a box with max > min on every axis, for the grid and the algorithm
    bool usable() const;
    // takes the relations to the grid-point objects of the last update out of the members that
    // were offered them and are not searched now
    void dropStaleRelations(const QVector<SpaceProxyObject*>& pObjects);
    // fetches the grid point at or below a position (pAround: and the points of its cell on
    // grids of up to three axes): the pointers, or (pPoint) the points themselves
    void fetchPoint(const zor::math::Vector<float>& pPosition, bool pPoint, bool pAround) const;
    // the same for the neighbours of a member's relations, in the modes that write single points
    void fetchPoints(SpaceProxyObject* pProxy, bool pPoint) const;
    // the strongest-cells box of a member into mLow and mHigh; its number of cells
    unsigned long long strongestBox(SpaceProxyObject* pProxy);
    // fetches the pointers of a member's strongest-cells box, or (pPoint) lists its cells in
    // mAhead for the walk of the member before to fetch
    void fetchBox(SpaceProxyObject* pProxy, bool pPoint);
    void makeNeighbors(SpaceProxyObject* pProxy);
    void cellNeighbor(SpaceProxyObject* pProxy);
    void interpolatedNeighbor(SpaceProxyObject* pProxy);
    void cornerNeighbors(SpaceProxyObject* pProxy);
    void centroidNeighbor(SpaceProxyObject* pProxy);
    void strongestNeighbors(SpaceProxyObject* pProxy);
    // a new grid-point object at mPoint offered with this value and mDirection
    void offer(SpaceProxyObject* pProxy, const zor::math::Vector<float>& pValue, float pDistance);
    // calls pVisit(linear index, per-axis index) for every cell of the box in linear order
    template <class Visit>
    void walkBox(Visit pVisit);

    // largest box whose cells are fetched ahead
    static constexpr unsigned long long sFetchedCells = 1024;

    SpaceGrid* mGrid;
    bool mGridOwner;
    GridNeighborMode mNeighborMode;
    GridUpdateMode mUpdateMode;
    QVector<SpaceObject*> mGridObjects;

    // scratch of the updates, reused
    std::vector<Offered> mOffered;
    std::vector<SpaceProxyObject*> mSearched;
    std::vector<SpaceObject*> mSortedObjects;
    std::vector<Slot> mSlots;
    std::vector<unsigned int> mStride;
    std::vector<unsigned int> mLow;
    std::vector<unsigned int> mHigh;
    std::vector<unsigned int> mCounter;
    std::vector<unsigned int> mAhead;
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
