#include "zor_space_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <type_traits>
#include <vector>

#include <QStringList>

#include "zor_math_exception.h"
#include "zor_serialize_manager.h"

using zor::math::MathException;
using zor::math::Vector;
using zor::math::VectorField;
using zor::serialize::SerializeData;
using zor::serialize::SerializeException;
using zor::serialize::SerializeManager;

namespace zor
{
namespace space
{

// Must stay defined above sRegistration: statics of one source file are built in order of
// definition and destroyed in reverse, so the name exists when the registration writes it and
// still exists when its destructor reads it.
QString SpaceGrid::sClassName;

namespace
{

// The factory entry lives exactly as long as the library's code: entered when the library is
// loaded, taken out again (if it is still ours) when it is unloaded.
struct Registration
{
    Registration()
    {
        SpaceGrid::sClassName = SerializeManager::get()->registerSerializable<SpaceGrid>(QStringLiteral("SpaceGrid"));
    }
    ~Registration() { SerializeManager::get()->unregisterFactory(SpaceGrid::sClassName, &SpaceGrid::deSerialize); }
};

const Registration sRegistration;

// The grid coordinate of the last point of an axis of pCount points, as a float not above
// pCount - 1 (a rounded-up value would be refused by the field); -1 for an axis without points.
inline float lastPoint(unsigned int pCount)
{
    if (pCount == 0)
        return -1.0f;
    // Above 2^24 a float cannot hold every integer. For 16777220 points the last one is 16777219,
    // which rounds up to 16777220; the comparison in double, exact for both numbers, notices this
    // and nextafter steps down to 16777218. For 5 points the result is simply 4.
    float last = static_cast<float>(pCount - 1u);
    if (static_cast<double>(last) > static_cast<double>(pCount - 1u))
        last = std::nextafter(last, 0.0f);
    return last;
}

// Calls pOp with the axis count and the value dimension as integral constants, for grids of up
// to four axes; a value dimension above four, or 0, is handed in as 0. Nothing for more axes.
template <unsigned int D, typename Op>
inline void withValueDim(unsigned int pValueDim, Op&& pOp)
{
    using Axes = std::integral_constant<unsigned int, D>;
    switch (pValueDim)
    {
    case 1: pOp(Axes(), std::integral_constant<unsigned int, 1>()); break;
    case 2: pOp(Axes(), std::integral_constant<unsigned int, 2>()); break;
    case 3: pOp(Axes(), std::integral_constant<unsigned int, 3>()); break;
    case 4: pOp(Axes(), std::integral_constant<unsigned int, 4>()); break;
    default: pOp(Axes(), std::integral_constant<unsigned int, 0>());
    }
}

template <typename Op>
inline void withShape(unsigned int pDim, unsigned int pValueDim, Op&& pOp)
{
    switch (pDim)
    {
    case 0: withValueDim<0>(pValueDim, pOp); break;
    case 1: withValueDim<1>(pValueDim, pOp); break;
    case 2: withValueDim<2>(pValueDim, pOp); break;
    case 3: withValueDim<3>(pValueDim, pOp); break;
    case 4: withValueDim<4>(pValueDim, pOp); break;
    default: break;
    }
}

// Refuses a record with the grid's code, naming the problem.
[[noreturn]] void refuseRecord(const QString& pMessage, int pLine)
{
    throw SerializeException(QStringLiteral("ERR_DESERIALIZE"), pMessage, QStringLiteral(__FILE__),
                             QStringLiteral("SpaceGrid"), pLine);
}

// A read of the record whose name is missing or of another kind refuses the record.
template <typename Read>
auto readValue(Read&& pRead, int pLine) -> decltype(pRead())
{
    // Only a SerializeException is translated: it is raised again with the grid's own code, the
    // original message and the line of the failing read. Other exceptions pass through unchanged.
    try
    {
        return pRead();
    }
    catch (const SerializeException& e)
    {
        refuseRecord(e.message(), pLine);
    }
}

// Throws unless an array has one entry per axis: three minPos values in a record with gridDim 2
// end the reading with "minPos holds 3 values for grid dimension 2".
void checkCount(const char* pName, unsigned int pCount, unsigned int pGridDim, int pLine)
{
    if (pCount != pGridDim)
        refuseRecord(QString("%1 holds %2 values for grid dimension %3").arg(pName).arg(pCount).arg(pGridDim), pLine);
}

} // namespace

// What a record was found to hold, before anything is built from it.
struct SpaceGrid::Record
{
    unsigned int mGridDim;
    unsigned int mValueDim;
    Vector<float> mMinPos;
    Vector<float> mMaxPos;
    Vector<unsigned int> mSubdivisionCount;
    // Borrowed from the serialized data, not owned: it has to be copied out before that data is
    // read again or destroyed.
    const float* mVectorData;
};

SpaceGrid::SpaceGrid(unsigned int pValueDim, const Vector<unsigned int>& pSubdivisionCount,
                     const Vector<float>& pMinPos, const Vector<float>& pMaxPos)
    : mGridDim(pSubdivisionCount.dim())
    , mValueDim(pValueDim)
    , mMinPos(pMinPos)
    , mMaxPos(pMaxPos)
    , mIndexScale(indexScaleOf(pSubdivisionCount, pMinPos, pMaxPos))
    , mVectorField(pSubdivisionCount, pValueDim)
{
    updateAxes();
}

SpaceGrid::SpaceGrid()
    : mGridDim(1)
    , mValueDim(1)
    , mMinPos(1)
    , mMaxPos(1)
    , mIndexScale(1)
    , mVectorField(Vector<unsigned int>(1), 1)
{
    updateAxes();
}

SpaceGrid::SpaceGrid(const SpaceGrid& pGrid) = default;

// The temporary Record points into pData, which outlives the delegated constructor that copies the
// values out.
SpaceGrid::SpaceGrid(const SerializeData& pData)
    : SpaceGrid(readRecord(pData))
{
}

SpaceGrid::SpaceGrid(const Record& pRecord)
    : mGridDim(pRecord.mGridDim)
    , mValueDim(pRecord.mValueDim)
    , mMinPos(pRecord.mMinPos)
    , mMaxPos(pRecord.mMaxPos)
    , mIndexScale(indexScaleOf(pRecord.mSubdivisionCount, pRecord.mMinPos, pRecord.mMaxPos))
    , mVectorField(pRecord.mSubdivisionCount, pRecord.mValueDim)
{
    // the record's order is the field's: point by point, axis 0 fastest
    std::copy_n(pRecord.mVectorData, static_cast<size_t>(mVectorField.vectorCount()) * mValueDim,
                mVectorField.values());
    updateAxes();
}

SpaceGrid::Record SpaceGrid::readRecord(const SerializeData& pData)
{
    // Every count is tested before anything is allocated from it, so a record cannot make the
    // reader build a grid of another shape than it describes, nor one of any size it names.
    const unsigned int gridDim = readValue([&] { return pData.uintValue(QStringLiteral("gridDim")); }, __LINE__);
    const unsigned int valueDim = readValue([&] { return pData.uintValue(QStringLiteral("valueDim")); }, __LINE__);

    // each array is copied before the next read: the record keeps it readable only until then
    unsigned int count = 0;
    const float* minPos = readValue([&] { return pData.realValues(QStringLiteral("minPos"), count); }, __LINE__);
    checkCount("minPos", count, gridDim, __LINE__);
    Vector<float> minCorner(count, minPos);
    const float* maxPos = readValue([&] { return pData.realValues(QStringLiteral("maxPos"), count); }, __LINE__);
    checkCount("maxPos", count, gridDim, __LINE__);
    Vector<float> maxCorner(count, maxPos);
    const unsigned int* subdivisions =
        readValue([&] { return pData.uintValues(QStringLiteral("subdivisionCount"), count); }, __LINE__);
    checkCount("subdivisionCount", count, gridDim, __LINE__);
    Vector<unsigned int> subdivisionCount(count, subdivisions);

    // 64 bits and a stop at the limit: the product never wraps
    unsigned long long pointCount = 1;
    // Before each multiplication the product is at most 2^28 and a count is below 2^32, so the
    // result stays below 2^60. Counts of 70000 and 70000 give 4900000000, which 32 bits would have
    // wrapped to a smaller number; here it stops the loop and is refused. An axis with count 0
    // makes the product 0, which is accepted as a grid without points.
    for (unsigned int d = 0; d < gridDim && pointCount <= sMaxRecordCount; ++d)
        pointCount *= subdivisionCount.values()[d];
    if (pointCount > sMaxRecordCount)
    {
        QStringList counts;
        for (unsigned int d = 0; d < gridDim; ++d)
            counts << QString::number(subdivisionCount.values()[d]);
        refuseRecord(QString("subdivision counts %1 give more than %2 grid points").arg(counts.join(' ')).arg(sMaxRecordCount),
                     __LINE__);
    }
    // also without points: a grid's value vectors are built at this dimension
    if (valueDim > sMaxRecordCount)
        refuseRecord(QString("value dimension %1 exceeds %2").arg(valueDim).arg(sMaxRecordCount), __LINE__);
    // Both factors have passed the limit of 2^28 by now, so the product is at most 2^56 and fits.
    const unsigned long long valueCount = pointCount * valueDim;
    if (valueCount > sMaxRecordCount)
    {
        refuseRecord(QString("%1 grid points of %2 values give more than %3 values").arg(pointCount).arg(valueDim).arg(sMaxRecordCount),
                     __LINE__);
    }

    // Read last on purpose: this array is not copied here, and a further read of the record could
    // invalidate the pointer that is handed on.
    const float* vectorData = readValue([&] { return pData.realValues(QStringLiteral("vectorData"), count); }, __LINE__);
    if (count != valueCount)
        refuseRecord(QStringLiteral("invalid size of vector data array"), __LINE__);
    return Record{gridDim, valueDim, minCorner, maxCorner, subdivisionCount, vectorData};
}

SpaceGrid::~SpaceGrid() = default;

SpaceGrid& SpaceGrid::operator=(const SpaceGrid& pGrid)
{
    if (this == &pGrid)
        return *this;
    // Trial copies of the corners raise exactly what the real copies would, before anything
    // changes; the field's assignment tests its whole shape before it copies.
    Vector<float> minPos(mMinPos);
    minPos = pGrid.mMinPos;
    Vector<float> maxPos(mMaxPos);
    maxPos = pGrid.mMaxPos;
    mVectorField = pGrid.mVectorField;
    // same field shape: the index scales have the same dimension
    mMinPos = minPos;
    mMaxPos = maxPos;
    mIndexScale = pGrid.mIndexScale;
    updateAxes();
    return *this;
}

// Divides the number of steps between points by the length of the box: 5 points from 0 to 2 give
// (5 - 1) / (2 - 0) = 2, so an offset of 1.5 lands on grid coordinate 3. An axis with a single
// point gets scale 0, which puts positions inside the box on point 0. Corners that coincide give
// no finite scale; gridCoordinate tests for such a box before it uses the factor.
Vector<float> SpaceGrid::indexScaleOf(const Vector<unsigned int>& pSubdivisionCount, const Vector<float>& pMinPos,
                                      const Vector<float>& pMaxPos)
{
    const unsigned int dim = pSubdivisionCount.dim();
    Vector<float> scale(dim);
    for (unsigned int d = 0; d < dim; ++d)
    {
        // checked access: a corner shorter than the grid is refused here
        scale.values()[d] = (static_cast<float>(pSubdivisionCount.values()[d]) - 1.0f) / (pMaxPos[d] - pMinPos[d]);
    }
    return scale;
}

void SpaceGrid::setMinPos(const Vector<float>& pMinPos)
{
    mMinPos = pMinPos;
    mIndexScale = indexScaleOf(mVectorField.size(), mMinPos, mMaxPos);
    updateAxes();
}

void SpaceGrid::setMaxPos(const Vector<float>& pMaxPos)
{
    mMaxPos = pMaxPos;
    mIndexScale = indexScaleOf(mVectorField.size(), mMinPos, mMaxPos);
    updateAxes();
}

// Callers run this before they take raw pointers with values(), since their loops read mGridDim
// components without further checks. A position of 2 components on a grid of 3 axes asks for
// component 2, one past the end, and so raises the error.
template <typename T>
void SpaceGrid::checkArgument(const Vector<T>& pArgument) const
{
    // the first missing component, through the checked access, raises its usual error
    if (pArgument.dim() < mGridDim)
        (void)pArgument[pArgument.dim()];
}

void SpaceGrid::updateAxes()
{
    const unsigned int* count = mVectorField.size().values();
    mAxes.resize(mGridDim);
    unsigned int stride = 1;
    bool positionable = true;
    for (unsigned int d = 0; d < mGridDim; ++d)
    {
        Axis& axis = mAxes[d];
        axis.mMin = mMinPos.values()[d];
        axis.mMax = mMaxPos.values()[d];
        axis.mScale = mIndexScale.values()[d];
        axis.mLast = lastPoint(count[d]);
        axis.mCount = count[d];
        axis.mStride = stride;
        axis.mSpanned = axis.mMax > axis.mMin;
        stride *= count[d];
        positionable &= axis.mSpanned && axis.mCount != 0;
    }
    mRead = nullptr;
    mCellAdd = nullptr;
    mSpreadAdd = nullptr;
    if (!positionable)
        return;
    withShape(mGridDim, mValueDim, [this](auto pAxes, auto pComponents) {
        constexpr unsigned int D = decltype(pAxes)::value;
        constexpr unsigned int V = decltype(pComponents)::value;
        mRead = &SpaceGrid::readAt<D, V>;
        mCellAdd = &SpaceGrid::addToPoint<D, V>;
        mSpreadAdd = &SpaceGrid::spreadAt<D, V>;
    });
}

template <bool Inclusive, bool HasPoints>
inline float SpaceGrid::axisCoordinate(const Axis& pAxis, float pPosition)
{
    if (Inclusive ? pPosition <= pAxis.mMin : pPosition < pAxis.mMin)
        return 0.0f;
    if (Inclusive ? pPosition >= pAxis.mMax : pPosition > pAxis.mMax)
        return pAxis.mLast;
    float g = pAxis.mScale * (pPosition - pAxis.mMin);
    // rounding must not carry a position inside the box off the grid; NaN stays NaN
    if (g > pAxis.mLast)
        g = pAxis.mLast;
    // An axis with points has a scale of at least 0 and the offset here is not below 0, so the
    // product is not below 0 either, or NaN; only an axis without points scales by a negative.
    if (!HasPoints && g < 0.0f)
        g = 0.0f;
    return g;
}

template <bool Inclusive>
inline void SpaceGrid::gridCoordinate(const float* pPosition, float* pCoordinate) const
{
    const Axis* axes = mAxes.data();
    for (unsigned int d = 0; d < mGridDim; ++d)
    {
        // no grid coordinate in an empty box
        pCoordinate[d] = axes[d].mSpanned ? axisCoordinate<Inclusive>(axes[d], pPosition[d])
                                          : std::numeric_limits<float>::quiet_NaN();
    }
}

Vector<unsigned int> SpaceGrid::position2index(const Vector<float>& pPosition) const
{
    Vector<unsigned int> index(mGridDim);
    position2index(pPosition, index);
    return index;
}

void SpaceGrid::position2index(const Vector<float>& pPosition, Vector<unsigned int>& pIndex) const
{
    checkArgument(pPosition);
    checkArgument(pIndex);
    const float* position = pPosition.values();
    const float* minPos = mMinPos.values();
    const float* maxPos = mMaxPos.values();
    const unsigned int* count = mVectorField.size().values();
    unsigned int* index = pIndex.values();
    for (unsigned int d = 0; d < mGridDim; ++d)
    {
        const float p = position[d];
        unsigned int cell = 0;
        if (p <= minPos[d])
            cell = 0;
        else if (p >= maxPos[d])
            cell = count[d] - 1u;
        else
            cell = zor::math::detail::convertElement<unsigned int>((p - minPos[d]) / (maxPos[d] - minPos[d]) * static_cast<float>(count[d]));
        // Rounding just below the upper corner can produce the count itself, one past the last
        // cell. An axis without points has no last cell and is left out of the cap.
        if (count[d] != 0 && cell >= count[d])
            cell = count[d] - 1u;
        index[d] = cell;
    }
}

// Same cell measure as the integer form, but the fraction is kept: position 5 with n = 4 from 0 to
// 8 stays 2.5. At or above the upper corner the result is n - 1, here 3.
void SpaceGrid::position2index(const Vector<float>& pPosition, Vector<float>& pIndex) const
{
    checkArgument(pPosition);
    checkArgument(pIndex);
    const float* position = pPosition.values();
    const float* minPos = mMinPos.values();
    const float* maxPos = mMaxPos.values();
    const unsigned int* count = mVectorField.size().values();
    float* index = pIndex.values();
    for (unsigned int d = 0; d < mGridDim; ++d)
    {
        const float p = position[d];
        if (p <= minPos[d])
            index[d] = 0.0f;
        else if (p >= maxPos[d])
            index[d] = static_cast<float>(count[d]) - 1.0f;
        else
            index[d] = (p - minPos[d]) / (maxPos[d] - minPos[d]) * static_cast<float>(count[d]);
    }
}

namespace
{

// Centre of a (fractional) cell along one axis, in double from the single-precision inputs.
inline float cellCentre(double pIndex, float pMin, float pMax, unsigned int pCount)
{
    // The half moves from the lower edge of a cell to its middle: cell 2 of 4 from 0 to 8 gives 0
    // + 2.5 * 8 / 4 = 5. Integer indices are exact in double, and the result is rounded to float
    // only once, at the end.
    const float width = pMax - pMin;
    return static_cast<float>(static_cast<double>(pMin) + (pIndex + 0.5) * static_cast<double>(width) / static_cast<double>(pCount));
}

} // namespace

Vector<float> SpaceGrid::index2position(const Vector<float>& pIndex) const
{
    checkArgument(pIndex);
    Vector<float> position(mGridDim);
    const unsigned int* count = mVectorField.size().values();
    for (unsigned int d = 0; d < mGridDim; ++d)
    {
        const float index = pIndex.values()[d];
        position.values()[d] = index >= static_cast<float>(count[d]) ? mMaxPos.values()[d]
                                                                     : cellCentre(index, mMinPos.values()[d], mMaxPos.values()[d], count[d]);
    }
    return position;
}

// An axis without points takes the upper corner for whatever index is given, since an unsigned
// index is at least 0; the division by the count in cellCentre is then not reached.
Vector<float> SpaceGrid::index2position(const Vector<unsigned int>& pIndex) const
{
    checkArgument(pIndex);
    Vector<float> position(mGridDim);
    const unsigned int* count = mVectorField.size().values();
    for (unsigned int d = 0; d < mGridDim; ++d)
    {
        const unsigned int index = pIndex.values()[d];
        position.values()[d] = index >= count[d] ? mMaxPos.values()[d]
                                                 : cellCentre(index, mMinPos.values()[d], mMaxPos.values()[d], count[d]);
    }
    return position;
}

// The field splits the linear index into one index per axis, and the per-axis form then computes
// the centres.
Vector<float> SpaceGrid::index2position(unsigned int pIndex) const
{
    return index2position(mVectorField.calcIndex(pIndex));
}

const Vector<float>& SpaceGrid::value(const Vector<unsigned int>& pIndex) const
{
    return mVectorField.get(pIndex);
}

const Vector<float>& SpaceGrid::value(unsigned int pIndex) const
{
    return mVectorField.get(pIndex);
}

const Vector<float>& SpaceGrid::gridValue(const Vector<unsigned int>& pIndex) const
{
    return mVectorField.get(pIndex);
}

const Vector<float>& SpaceGrid::gridValue(unsigned int pIndex) const
{
    return mVectorField.get(pIndex);
}

template <unsigned int D, bool Inclusive>
inline bool SpaceGrid::clampedCoordinate(const float* pPosition, float* pCoordinate) const
{
    // clamped into [0, last point]: in the field's range unless NaN
    const Axis* axes = mAxes.data();
    bool number = true;
    for (unsigned int d = 0; d < D; ++d)
    {
        pCoordinate[d] = axisCoordinate<Inclusive, true>(axes[d], pPosition[d]);
        number &= !std::isnan(pCoordinate[d]);
    }
    return number;
}

template <unsigned int D, unsigned int V>
bool SpaceGrid::readAt(const SpaceGrid& pGrid, const float* pPosition, float* pResult)
{
    float coordinate[D == 0 ? 1 : D] = {};
    if (!pGrid.clampedCoordinate<D, true>(pPosition, coordinate))
        return false;
    pGrid.mVectorField.interpolateInRange<D, V>(coordinate, pResult);
    return true;
}

void SpaceGrid::readChecked(const Vector<float>& pPosition, Vector<float>& pResult) const
{
    checkArgument(pPosition);
    // what the field refuses, through its checked form for the error
    Vector<float> coordinate(mGridDim);
    gridCoordinate<true>(pPosition.values(), coordinate.values());
    mVectorField.get(coordinate, pResult);
}

Vector<float> SpaceGrid::value(const Vector<float>& pPosition) const
{
    Vector<float> result(mValueDim);
    value(pPosition, result);
    return result;
}

void SpaceGrid::setGridValue(const Vector<unsigned int>& pIndex, const Vector<float>& pValue)
{
    mVectorField.set(pIndex, pValue);
}

void SpaceGrid::setGridValue(unsigned int pIndex, const Vector<float>& pValue)
{
    mVectorField.set(pIndex, pValue);
}

void SpaceGrid::writeValue(const Vector<float>& pPosition, const Vector<float>& pValue, GridValueSetMode pMode,
                           bool pAdd, const char* pFunction)
{
    checkArgument(pPosition);
    Vector<float> coordinate(mGridDim);
    gridCoordinate<false>(pPosition.values(), coordinate.values());
    switch (pMode)
    {
    case GridValueSetCell:
    {
        // truncation would turn a missing coordinate into point 0: refused as the field refuses it
        for (unsigned int d = 0; d < mGridDim; ++d)
        {
            if (std::isnan(coordinate.values()[d]))
            {
                throw MathException("ERR_OUT_OF_BOUNDS",
                                    QString("index exceeds field size: fieldsize %1 supplied %2")
                                        .arg(mVectorField.size().info(), coordinate.info()),
                                    __FILE__, pFunction, __LINE__);
            }
        }
        // truncation toward zero; the field refuses a point outside it
        const Vector<unsigned int> index(coordinate);
        if (pAdd)
            mVectorField.add(index, pValue);
        else
            mVectorField.set(index, pValue);
        break;
    }
    case GridValueSetDistributed:
        if (pAdd)
            mVectorField.add(coordinate, pValue);
        else
            mVectorField.set(coordinate, pValue);
        break;
    default:
        break;
    }
}

template <unsigned int D, unsigned int V>
bool SpaceGrid::addToPoint(SpaceGrid& pGrid, const float* pPosition, const float* pValue)
{
    const Axis* axes = pGrid.mAxes.data();
    unsigned int index = 0;
    for (unsigned int d = 0; d < D; ++d)
    {
        // in [0, last point], or NaN for a position that is not a number
        const float coordinate = axisCoordinate<false, true>(axes[d], pPosition[d]);
        if (!(coordinate >= 0.0f))
            return false;
        index += static_cast<unsigned int>(coordinate) * axes[d].mStride;
    }
    const unsigned int components = V != 0 ? V : pGrid.mValueDim;
    float* target = pGrid.mVectorField.values() + static_cast<size_t>(index) * components;
    for (unsigned int c = 0; c < components; ++c)
        target[c] += pValue[c];
    return true;
}

template <unsigned int D, unsigned int V>
bool SpaceGrid::spreadAt(SpaceGrid& pGrid, const float* pPosition, const float* pValue)
{
    float coordinate[D == 0 ? 1 : D] = {};
    if (!pGrid.clampedCoordinate<D, false>(pPosition, coordinate))
        return false;
    pGrid.mVectorField.spreadInRange<D, V>(coordinate, pValue);
    return true;
}

void SpaceGrid::setValue(const Vector<float>& pPosition, const Vector<float>& pValue, GridValueSetMode pMode)
{
    writeValue(pPosition, pValue, pMode, false, "setValue");
}

void SpaceGrid::setValues(const Vector<float>& pValue)
{
    mVectorField.set(pValue);
}

void SpaceGrid::changeValues(const Vector<float>& pValue)
{
    mVectorField.add(pValue);
}

// Replaces the values only; corners and index scale stay. Callers learn of a mismatch from the
// printed message alone, as the exception ends here.
void SpaceGrid::setValues(const VectorField<float>& pField)
{
    try
    {
        mVectorField = pField;
    }
    catch (const MathException& e)
    {
        std::cout << e << "\n";
    }
}

namespace
{

void appendNumbers(QString& pText, const float* pValues, unsigned int pCount)
{
    for (unsigned int i = 0; i < pCount; ++i)
        pText += QString("%1 ").arg(static_cast<double>(pValues[i]));
}

} // namespace

QString SpaceGrid::info() const
{
    QString text;
    text += QString("ValueDim %1\n").arg(mValueDim);
    text += QString("GridDim %1\n").arg(mGridDim);
    text += QStringLiteral("minPos [ ");
    appendNumbers(text, mMinPos.values(), mGridDim);
    text += QStringLiteral(" ]\nmaxPos [ ");
    appendNumbers(text, mMaxPos.values(), mGridDim);
    text += QStringLiteral(" ]\n");

    const unsigned int* count = mVectorField.size().values();
    const float* values = mVectorField.values();
    std::vector<unsigned int> gridIndex(mGridDim, 0u);
    for (unsigned int i = 0; i < mVectorField.vectorCount(); ++i)
    {
        text += QStringLiteral("gridPos: [ ");
        for (unsigned int d = 0; d < mGridDim; ++d)
            text += QString("%1 ").arg(gridIndex[d]);
        text += QStringLiteral(" ] gridValue: [ ");
        appendNumbers(text, values + static_cast<size_t>(i) * mValueDim, mValueDim);
        text += QStringLiteral(" ] \n");

        if (mGridDim == 0)
            continue;
        ++gridIndex[0];
        for (unsigned int d = 0; d + 1 < mGridDim; ++d)
        {
            if (gridIndex[d] >= count[d])
            {
                gridIndex[d] = 0;
                ++gridIndex[d + 1];
            }
        }
    }
    return text;
}

SerializeData SpaceGrid::serialize(const QString& pConfigName) const
{
    const unsigned long long valueCount =
        static_cast<unsigned long long>(mValueDim) * mVectorField.vectorCount();
    // a record counts its values in 32 bits: a larger grid would be written cut short
    if (valueCount > std::numeric_limits<unsigned int>::max())
    {
        throw SerializeException(QStringLiteral("ERR_SERIALIZE"),
                                 QString("%1 values do not fit in a record").arg(valueCount), __FILE__,
                                 "serialize", __LINE__);
    }
    SerializeData record;
    record.add(QStringLiteral("className"), sClassName);
    record.add(QStringLiteral("configName"), pConfigName);
    record.add(QStringLiteral("valueDim"), mValueDim);
    record.add(QStringLiteral("gridDim"), mGridDim);
    record.add(QStringLiteral("minPos"), mGridDim, mMinPos.values());
    record.add(QStringLiteral("maxPos"), mGridDim, mMaxPos.values());
    record.add(QStringLiteral("subdivisionCount"), mGridDim, mVectorField.size().values());
    record.add(QStringLiteral("vectorData"), static_cast<unsigned int>(valueCount), mVectorField.values());
    return record;
}

// Ownership passes to the caller. If the constructor throws, the language releases the memory, so
// a refused record leaks nothing.
zor::serialize::Serializable* SpaceGrid::deSerialize(const SerializeData& pData)
{
    return new SpaceGrid(pData);
}

} // namespace space
} // namespace zor
