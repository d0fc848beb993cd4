#ifndef ZOR_SPACE_GRID_H
#define ZOR_SPACE_GRID_H

#include <vector>

#include <QString>

#include "zor_math_vector.h"
#include "zor_math_vector_field.h"
#include "zor_serializable.h"
#include "zor_serialize_data.h"
#include "zor_serialize_exception.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

// How a value written by position reaches the grid. Any other value writes nothing.
enum GridValueSetMode : int
{
    GridValueSetCell = 0, // at the one grid point below the position
    GridValueSetDistributed = 1 // spread over the surrounding grid points by multilinear weights
};

// A regular grid over an axis-aligned box holding one vector of valueDim() components at every
// grid point, so that values can be read and written by position in space. Grid point k of axis
// d stands at minPos[d] + k * (maxPos[d] - minPos[d]) / (n[d] - 1), n[d] being the subdivision
// count of the axis; points are numbered with axis 0 varying fastest. The grid owns its corners
// and its vector field; it is a value (copies are deep) and keeps its shape for life.
//
// Two coordinate systems: reads, writes and the linear index of a position use grid
// coordinates (the first point on the lower corner, the last on the upper corner); the per-axis
// position2index forms and index2position use the box cut into n[d] equal cells.
//
// Reads and writes by position form a grid coordinate per axis, clamped into [0, n[d] - 1], and
// hand it to the vector field, which refuses what is not on the grid: an axis whose box has
// max <= min or that has no points raises MathException "ERR_OUT_OF_BOUNDS" on every read and
// write by position, and nothing is touched. value(position, result), changeValue in both
// modes and setValue in cell mode allocate nothing for grids of up to four axes: they are the
// per-agent operations of the grid search. setValue in distributed mode writes the vector
// field's trace of every point it sets to standard output. No locking: one thread at a time.
//
// Errors: MathException for indices outside the grid, values or corners of the wrong dimension
// and position or index arguments with fewer than gridDim() components (extra ones are
// ignored); SerializeException "ERR_DESERIALIZE" for a refused record.
class ZOR_SPACE_EXPORT SpaceGrid : public zor::serialize::Serializable
{
public:
    // value dimension, subdivision counts (one per axis), lower and upper corner
    SpaceGrid(unsigned int pValueDim, const zor::math::Vector<unsigned int>& pSubdivisionCount,
              const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // a placeholder: one axis without points
    SpaceGrid();
    SpaceGrid(const SpaceGrid& pGrid);
    // Builds the grid from a record of serialize(); the record is checked whole before anything
    // is allocated. Raises only SerializeException "ERR_DESERIALIZE".
    explicit SpaceGrid(const zor::serialize::SerializeData& pData);
    ~SpaceGrid() override;

    // Copies corners, values and index scale from a grid of the same shape (corner dimensions,
    // subdivision counts, value dimension); any other raises the MathException of the failing
    // copy and changes nothing.
    SpaceGrid& operator=(const SpaceGrid& pGrid);

    // a corner of another dimension raises MathException and changes nothing
    void setMinPos(const zor::math::Vector<float>& pMinPos);
    void setMaxPos(const zor::math::Vector<float>& pMaxPos);

    unsigned int dim() const { return mGridDim; }
    unsigned int gridDim() const { return mGridDim; }
    unsigned int valueDim() const { return mValueDim; }
    const zor::math::Vector<float>& minPos() const { return mMinPos; }
    const zor::math::Vector<float>& maxPos() const { return mMaxPos; }
    const zor::math::Vector<unsigned int>& subdivisionCount() const { return mVectorField.size(); }
    // per axis, the factor from an offset in space to a grid coordinate
    const zor::math::Vector<float>& indexScale() const { return mIndexScale; }
    zor::math::VectorField<float>& vectorField() { return mVectorField; }
    const zor::math::VectorField<float>& vectorField() const { return mVectorField; }

    // Linear index of the grid point at or below the position (grid coordinates), clamped to
    // the grid.
    void position2index(const zor::math::Vector<float>& pPosition, unsigned int& pIndex) const;
    // cell index per axis, clamped to [0, n[d] - 1]
    zor::math::Vector<unsigned int> position2index(const zor::math::Vector<float>& pPosition) const;
    // the same into a vector of at least gridDim() components
    void position2index(const zor::math::Vector<float>& pPosition, zor::math::Vector<unsigned int>& pIndex) const;
    // fractional cell index per axis (0 below the box, n[d] - 1 above it), not truncated
    void position2index(const zor::math::Vector<float>& pPosition, zor::math::Vector<float>& pIndex) const;
    // centres of (fractional) cells; an index at or past the last cell gives the upper corner
    zor::math::Vector<float> index2position(const zor::math::Vector<float>& pIndex) const;
    zor::math::Vector<float> index2position(const zor::math::Vector<unsigned int>& pIndex) const;
    zor::math::Vector<float> index2position(unsigned int pIndex) const;

    // the stored vector of a grid point by per-axis or linear index
    const zor::math::Vector<float>& value(const zor::math::Vector<unsigned int>& pIndex) const;
    const zor::math::Vector<float>& value(unsigned int pIndex) const;
    const zor::math::Vector<float>& gridValue(const zor::math::Vector<unsigned int>& pIndex) const;
    const zor::math::Vector<float>& gridValue(unsigned int pIndex) const;
    // interpolated value at a position, into a vector of valueDim() components
    void value(const zor::math::Vector<float>& pPosition, zor::math::Vector<float>& pResult) const;
    zor::math::Vector<float> value(const zor::math::Vector<float>& pPosition) const;

    void setGridValue(const zor::math::Vector<unsigned int>& pIndex, const zor::math::Vector<float>& pValue);
    void setGridValue(unsigned int pIndex, const zor::math::Vector<float>& pValue);
    // overwrite (setValue) or add (changeValue) by position
    void setValue(const zor::math::Vector<float>& pPosition, const zor::math::Vector<float>& pValue,
                  GridValueSetMode pMode);
    void changeValue(const zor::math::Vector<float>& pPosition, const zor::math::Vector<float>& pValue,
                     GridValueSetMode pMode);
    // every grid point set to, or increased by, the value
    void setValues(const zor::math::Vector<float>& pValue);
    void changeValues(const zor::math::Vector<float>& pValue);
    // Every grid point takes the value of the same point of a field of the grid's shape; a
    // mismatch is written to standard output and leaves the grid unchanged.
    void setValues(const zor::math::VectorField<float>& pField);

    // header, corners and one line per grid point
    virtual QString info() const;
    // "className", "configName", "valueDim", "gridDim", "minPos", "maxPos", "subdivisionCount",
    // "vectorData", in this order
    zor::serialize::SerializeData serialize(const QString& pConfigName) const override;
    // A new grid from a record, owned by the caller; a refused record raises only
    // SerializeException "ERR_DESERIALIZE" and leaves no grid.
    static zor::serialize::Serializable* deSerialize(const zor::serialize::SerializeData& pData);

    // the name of the factory entry, "SpaceGrid" while the library is loaded
    static QString sClassName;

    // largest point count, value count and value dimension that a record may name
    static constexpr unsigned long long sMaxRecordCount = 1ull << 28;

private:
    struct Record;
    explicit SpaceGrid(const Record& pRecord);
    static Record readRecord(const zor::serialize::SerializeData& pData);

    static zor::math::Vector<float> indexScaleOf(const zor::math::Vector<unsigned int>& pSubdivisionCount,
                                                 const zor::math::Vector<float>& pMinPos,
                                                 const zor::math::Vector<float>& pMaxPos);
    // refuses a position or index argument shorter than the grid, as the checked access does
    template <typename T>
    void checkArgument(const zor::math::Vector<T>& pArgument) const;
    // What a position needs of one axis, kept up to date with the corners.
    struct Axis
    {
        float mMin;
        float mMax;
        float mScale; // the axis's index scale
        float mLast; // grid coordinate of the last point
        unsigned int mCount;
        unsigned int mStride; // of the axis in the linear order of the points
        bool mSpanned; // max > min: the axis has grid coordinates
    };
    void updateAxes();
    // the clamped grid coordinate on an axis whose box is not empty; Inclusive: a position on a
    // corner takes the corner's grid point instead of the formula; HasPoints: the axis has points
    template <bool Inclusive, bool HasPoints = false>
    static float axisCoordinate(const Axis& pAxis, float pPosition);
    // grid coordinates of a position, NaN where the box is empty
    template <bool Inclusive>
    void gridCoordinate(const float* pPosition, float* pCoordinate) const;
    // The reads and adding writes by position of a grid whose every axis has points and a box
    // that is not empty, for its D axes and V value components (0: more than four), chosen when
    // the corners change so that a call by position makes one call. Each takes gridDim() position
    // and valueDim() value components and returns false, having touched nothing, where the
    // checked form raises.
    using ReadForm = bool (*)(const SpaceGrid&, const float*, float*);
    using WriteForm = bool (*)(SpaceGrid&, const float*, const float*);
    template <unsigned int D, unsigned int V>
    static bool readAt(const SpaceGrid& pGrid, const float* pPosition, float* pResult);
    template <unsigned int D, unsigned int V>
    static bool addToPoint(SpaceGrid& pGrid, const float* pPosition, const float* pValue);
    template <unsigned int D, unsigned int V>
    static bool spreadAt(SpaceGrid& pGrid, const float* pPosition, const float* pValue);
    // a cell index from a scaled offset above 0, saturated as a conversion of the vectors:
    // NaN and below 1 to 0, at or past 2^32 to the largest index
    static unsigned int saturatedCell(float pScaled);
    // the clamped grid coordinates of D axes; false where one is NaN
    template <unsigned int D, bool Inclusive>
    bool clampedCoordinate(const float* pPosition, float* pCoordinate) const;
    // what the forms do not take, with its error
    void readChecked(const zor::math::Vector<float>& pPosition, zor::math::Vector<float>& pResult) const;
    void writeValue(const zor::math::Vector<float>& pPosition, const zor::math::Vector<float>& pValue,
                    GridValueSetMode pMode, bool pAdd, const char* pFunction);

    unsigned int mGridDim;
    unsigned int mValueDim;
    zor::math::Vector<float> mMinPos;
    zor::math::Vector<float> mMaxPos;
    // before the field: the corners are checked while it is computed, before the field allocates
    zor::math::Vector<float> mIndexScale;
    zor::math::VectorField<float> mVectorField;
    std::vector<Axis> mAxes;
    // null where the grid has no form
    ReadForm mRead;
    WriteForm mCellAdd;
    WriteForm mSpreadAdd;
};

inline unsigned int SpaceGrid::saturatedCell(float pScaled)
{
    if (!(pScaled >= 1.0f))
        return 0u;
    if (pScaled >= 4294967296.0f)
        return ~0u;
    return static_cast<unsigned int>(pScaled);
}

// Inline, so that a loop over positions computes its indices in place.
inline void SpaceGrid::position2index(const zor::math::Vector<float>& pPosition, unsigned int& pIndex) const
{
    // the first missing component, through the checked access, raises its usual error
    if (pPosition.dim() < mGridDim)
        (void)pPosition[pPosition.dim()];
    const float* position = pPosition.values();
    const Axis* axes = mAxes.data();
    unsigned int index = 0;
    for (unsigned int d = 0; d < mGridDim; ++d)
    {
        const Axis& axis = axes[d];
        const float p = position[d];
        unsigned int component = 0;
        if (p >= axis.mMax)
            component = axis.mCount - 1u;
        else if (p > axis.mMin)
            component = saturatedCell(axis.mScale * (p - axis.mMin));
        if (axis.mCount != 0 && component >= axis.mCount)
            component = axis.mCount - 1u;
        index += component * axis.mStride;
    }
    pIndex = index;
}

// Inline, so that a loop over positions makes one call per position, into the grid's form.
inline void SpaceGrid::value(const zor::math::Vector<float>& pPosition, zor::math::Vector<float>& pResult) const
{
    if (mRead == nullptr || pPosition.dim() < mGridDim || pResult.dim() != mValueDim ||
        !mRead(*this, pPosition.values(), pResult.values()))
        readChecked(pPosition, pResult);
}

inline void SpaceGrid::changeValue(const zor::math::Vector<float>& pPosition, const zor::math::Vector<float>& pValue,
                                   GridValueSetMode pMode)
{
    WriteForm form = nullptr;
    if (pMode == GridValueSetCell)
        form = mCellAdd;
    else if (pMode == GridValueSetDistributed)
        form = mSpreadAdd;
    if (form == nullptr || pPosition.dim() < mGridDim || pValue.dim() != mValueDim ||
        !form(*this, pPosition.values(), pValue.values()))
        writeValue(pPosition, pValue, pMode, true, "changeValue");
}

} // namespace space
} // namespace zor

#endif
