#ifndef ZOR_MATH_VECTOR_FIELD_H
#define ZOR_MATH_VECTOR_FIELD_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <type_traits>

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_vector.h"

namespace zor
{

namespace math
{

// One vector of a fixed dimension at every point of a regular grid of any number of axes,
// stored with axis 0 varying fastest. Points are named by a grid index (one component per
// axis) or by an absolute index (place in the storage). Fractional grid positions are read by
// multilinear interpolation and written by spreading a value over the surrounding points.
//
// The values are one contiguous array, point a's component c at a * vectorDim() + c, which
// every operation reads and writes; values() hands it out for loops over many points. The
// vector of each point that vectors() and get() hand out is a view of the point's elements in
// that array (writes through it change the field) and keeps the field's vector dimension:
// setDim with another dimension raises MathException. The field owns the array, the views and
// the pointer array; all stay valid until it is destroyed. Copies are deep.
template <typename T>
class VectorField
{
public:
    // raises MathException when the point count does not fit in 32 bits
    VectorField(const Vector<unsigned int>& pSize, unsigned int pVectorDim);
    VectorField(const VectorField& pField);
    ~VectorField();

    const Vector<unsigned int>& size() const { return mSize; }
    unsigned int vectorCount() const { return mVectorCount; }
    unsigned int fieldDim() const { return mSize.dim(); }
    unsigned int vectorDim() const { return mVectorDim; }
    Vector<unsigned int> indexOffset() const { return mIndexOffset; }
    Vector<T>** vectors() { return mVectors.get(); }
    const Vector<T>* const* vectors() const { return mVectors.get(); }
    // the values of all points, vectorCount() * vectorDim() elements in linear order, unchecked
    T* values() { return mValues.get(); }
    const T* values() const { return mValues.get(); }

    // grid index to absolute index; raises MathException
    unsigned int calcIndex(const Vector<unsigned int>& pIndex) const;
    // absolute index to grid index; the range of the absolute index is not checked
    Vector<unsigned int> calcIndex(unsigned int pIndex) const;
    // as above, into a given vector that is resized only when its dimension differs
    void calcIndex(unsigned int pIndex, Vector<unsigned int>& pGridIndex) const;

    // single points; each raises MathException
    const Vector<T>& get(unsigned int pIndex) const;
    // The element type of the argument picks the overload: an unsigned vector names one stored
    // point, a float vector asks for interpolation. The reference returned here is to the stored
    // vector itself, so later writes to that point show through it and it must not outlive the
    // field.
    const Vector<T>& get(const Vector<unsigned int>& pIndex) const;
    void set(unsigned int pIndex, const Vector<T>& pValue);
    void set(const Vector<unsigned int>& pIndex, const Vector<T>& pValue);
    void add(unsigned int pIndex, const Vector<T>& pValue);
    void add(const Vector<unsigned int>& pIndex, const Vector<T>& pValue);

    // whole field; each raises MathException
    void set(const Vector<T>& pValue);
    void add(const Vector<T>& pValue);
    // Needs a target of the same shape; unlike the copy constructor it never takes over the other
    // field's dimensions.
    VectorField& operator=(const VectorField& pField);
    virtual VectorField& operator*=(const VectorField& pField);

    // fractional positions; each raises MathException
    Vector<T> get(const Vector<float>& pPosition) const;
    void get(const Vector<float>& pPosition, Vector<T>& pResult) const;
    void add(const Vector<float>& pPosition, const Vector<T>& pValue);
    // also prints a trace of every point it writes on standard output
    void set(const Vector<float>& pPosition, const Vector<T>& pValue);

    // The forms of get(position, result) and add(position, value) for loops over many positions:
    // the position is fieldDim() floats, the result or value vectorDim() elements, and nothing
    // of their shape is checked. Each returns false, having read and written nothing, for a
    // position that the checked form refuses; the caller then calls that for its error.
    bool interpolate(const float* pPosition, T* pResult) const;
    bool spread(const float* pPosition, const T* pValue);
    // The same without the range test, for a caller that has brought the position into range
    // itself and knows the field's shape: D is fieldDim(), V is vectorDim() where it is at most
    // four and 0 otherwise.
    template <unsigned int D, unsigned int V>
    void interpolateInRange(const float* pPosition, T* pResult) const;
    template <unsigned int D, unsigned int V>
    void spreadInRange(const float* pPosition, const T* pValue);

private:
    // The vector of one point: a view of its elements in the field's array, which it neither
    // copies nor frees.
    class Point : public Vector<T>
    {
    public:
        Point()
            : Vector<T>(0u)
        {
        }
        Point(const Point&) = delete;
        Point& operator=(const Point&) = delete;
        ~Point() override { this->ownValues(); }
        void view(T* pValues, unsigned int pDim) { this->viewValues(pValues, pDim); }
        // the field's shape is fixed: another dimension is refused
        void setDim(unsigned int pDim) override;
    };

    // One axis of the cell around a fractional position.
    struct CornerAxis
    {
        // Share of the lower grid line, 1 minus the fractional part of the position: 0.75 for a
        // component of 2.25, with mUpperWeight then 0.25.
        float mLowerWeight;
        float mUpperWeight;
        // Distance in absolute index between the two sides of the cell along this axis, copied
        // from mIndexOffset.
        unsigned int mStride;
        bool mUpperInside; // false on the last point of an axis: its upper side has weight 0
        unsigned int mCounter; // 0 on the lower side, 1 on the upper side
    };

    // Axis table of one call, on the stack for the usual few axes.
    class CornerAxes
    {
    public:
        // Up to 8 axes use the array inside the object and allocate nothing; from 9 on the table
        // comes from the heap and is released with the object. The entries hold no usable values
        // until prepareCorners has filled them.
        explicit CornerAxes(unsigned int pDim)
            : mHeap(pDim > sLocalAxes ? new CornerAxis[pDim] : nullptr)
        {
        }
        // The pointer leads into this object or into memory it owns, so it is valid only while the
        // CornerAxes object lives.
        CornerAxis* data() { return mHeap ? mHeap.get() : mLocal; }

    private:
        static constexpr unsigned int sLocalAxes = 8;
        CornerAxis mLocal[sLocalAxes];
        std::unique_ptr<CornerAxis[]> mHeap;
    };

    void checkPosition(const Vector<float>& pPosition, const char* pFunction) const;
    void checkPositionRange(const Vector<float>& pPosition, const char* pFunction) const;
    // every component within [0, size - 1]; false for NaN
    bool inRange(const float* pPosition) const;
    void checkValue(const Vector<T>& pValue, const char* pFunction) const;
    // index and vector-dimension checks of single points; assignment shares the latter
    void checkIndex(unsigned int pIndex, const char* pFunction) const;
    void checkVectorDim(unsigned int pDim, const char* pFunction) const;
    // pDim is fieldDim(), passed in so that a caller with a fixed axis count unrolls the loop;
    // always inlined, like the fixed walk below, so that a caller's form of one shape is one call
    __attribute__((always_inline)) inline unsigned int prepareCorners(const float* pPosition, CornerAxis* pAxes, unsigned int pDim) const;
    template <typename Action>
    void walkCorners(CornerAxis* pAxes, unsigned int pLowerIndex, Action&& pAction) const;
    // all corners of an in-range position with their ratios, in the order of walkCorners
    template <typename Action>
    void visitCorners(const float* pPosition, Action&& pAction) const;
    void interpolateAt(const float* pPosition, T* pResult) const;
    void spreadAt(const float* pPosition, const T* pValue);
    // the counter walk for any shape, the sum or the value read point by point in memory
    void interpolateWalk(const float* pPosition, T* pResult) const;
    void spreadWalk(const float* pPosition, const T* pValue);
    // With the axis count D and the vector dimension V fixed, for up to four of each: the corner
    // walk unrolled, and a kernel that reads or writes V components at each corner.
    template <unsigned int V>
    struct SumKernel
    {
        const T* mValues;
        T mSum[V];
        void operator()(size_t pAbsIndex, float pRatio)
        {
            const T* value = mValues + pAbsIndex * V;
            for (unsigned int i = 0; i < V; ++i)
                mSum[i] += value[i] * pRatio;
        }
    };
    template <unsigned int V>
    struct AddKernel
    {
        T* mValues;
        T mValue[V];
        void operator()(size_t pAbsIndex, float pRatio)
        {
            T* target = mValues + pAbsIndex * V;
            for (unsigned int i = 0; i < V; ++i)
                target[i] += mValue[i] * pRatio;
        }
    };
    template <unsigned int D, typename Kernel>
    __attribute__((always_inline)) inline Kernel walkFixed(const float* pPosition, Kernel pKernel) const;
    template <unsigned int D, unsigned int V>
    __attribute__((always_inline)) inline void readFixed(const float* pPosition, T* pResult) const;
    template <unsigned int D, unsigned int V>
    __attribute__((always_inline)) inline void spreadFixed(const float* pPosition, const T* pValue);
    // calls pOp with D and V as integral constants; false, calling nothing, for other shapes
    template <typename Op>
    bool withFixedShape(Op&& pOp) const;
    template <unsigned int D, typename Op>
    bool withFixedComponents(Op&& pOp) const;
    // whether pCount elements at pValues share memory with the field's array
    bool overlapsValues(const T* pValues, unsigned int pCount) const;
    // allocates the value array (all zero), the views and the pointer array for the shape
    void allocateStorage();
    T* at(unsigned int pIndex) { return mValues.get() + static_cast<size_t>(pIndex) * mVectorDim; }
    const T* at(unsigned int pIndex) const { return mValues.get() + static_cast<size_t>(pIndex) * mVectorDim; }
    void copyValue(const T* pValue, T* pTarget) const
    {
        for (unsigned int i = 0; i < mVectorDim; ++i)
            pTarget[i] = pValue[i];
    }
    void addValue(const T* pValue, T* pTarget) const
    {
        for (unsigned int i = 0; i < mVectorDim; ++i)
            pTarget[i] += pValue[i];
    }

    unsigned int mVectorCount;
    Vector<unsigned int> mSize;
    Vector<unsigned int> mIndexOffset;
    // per axis the largest float not above size - 1: a position in range lies in [0, it]
    Vector<float> mLastPoint;
    unsigned int mVectorDim; // kept so that a field without points still knows it
    std::unique_ptr<T[]> mValues;
    std::unique_ptr<Point[]> mPoints;
    std::unique_ptr<Vector<T>*[]> mVectors;
    // the unrolled forms for the field's shape, null where it has none
    void (VectorField::*mFixedRead)(const float*, T*) const;
    void (VectorField::*mFixedSpread)(const float*, const T*);
};

template <typename T>
void VectorField<T>::Point::setDim(unsigned int pDim)
{
    if (pDim == this->mDim)
        return;
    throw MathException("ERR_DIMENSION_MISMATCH",
                        QString("the vector of a field point keeps the field's vector dimension %1: supplied %2")
                            .arg(this->mDim)
                            .arg(pDim),
                        __FILE__, "setDim", __LINE__);
}

template <typename T>
void VectorField<T>::allocateStorage()
{
    const size_t valueCount = static_cast<size_t>(mVectorCount) * mVectorDim;
    mValues.reset(new T[valueCount]);
    std::fill_n(mValues.get(), valueCount, T(0));
    mPoints.reset(new Point[mVectorCount]);
    mVectors.reset(new Vector<T>*[mVectorCount]);
    for (unsigned int i = 0; i < mVectorCount; ++i)
    {
        mPoints[i].view(at(i), mVectorDim);
        mVectors[i] = &mPoints[i];
    }
}

template <typename T>
VectorField<T>::VectorField(const Vector<unsigned int>& pSize, unsigned int pVectorDim)
    : mVectorCount(1)
    , mSize(pSize)
    , mIndexOffset(pSize.dim())
    , mLastPoint(pSize.dim())
    , mVectorDim(pVectorDim)
    , mFixedRead(nullptr)
    , mFixedSpread(nullptr)
{
    const unsigned int dim = mSize.dim();
    const unsigned long long maxCount = std::numeric_limits<unsigned int>::max();
    unsigned long long count = 1;
    for (unsigned int k = 0; k < dim; ++k)
    {
        // strides are prefix products of the sizes; every one of them must fit as well
        if (count > maxCount)
            break;
        mIndexOffset.values()[k] = static_cast<unsigned int>(count);
        count *= mSize.values()[k];
    }
    if (count > maxCount)
    {
        throw MathException("ERR_OUT_OF_BOUNDS",
                            QString("field size %1 exceeds the maximum point count %2")
                                .arg(mSize.info())
                                .arg(maxCount),
                            __FILE__, "VectorField", __LINE__);
    }
    mVectorCount = static_cast<unsigned int>(count);
    for (unsigned int k = 0; k < dim; ++k)
    {
        const double top = static_cast<double>(mSize.values()[k]) - 1.0;
        float last = static_cast<float>(top);
        if (static_cast<double>(last) > top)
            last = std::nextafter(last, -std::numeric_limits<float>::infinity());
        mLastPoint.values()[k] = last;
    }
    withFixedShape([&](auto pAxes, auto pComponents) {
        constexpr unsigned int D = decltype(pAxes)::value;
        constexpr unsigned int V = decltype(pComponents)::value;
        mFixedRead = &VectorField::readFixed<D, V>;
        mFixedSpread = &VectorField::spreadFixed<D, V>;
    });
    allocateStorage();
}

template <typename T>
VectorField<T>::VectorField(const VectorField& pField)
    : mVectorCount(pField.mVectorCount)
    , mSize(pField.mSize)
    , mIndexOffset(pField.mIndexOffset)
    , mLastPoint(pField.mLastPoint)
    , mVectorDim(pField.mVectorDim)
    , mFixedRead(pField.mFixedRead)
    , mFixedSpread(pField.mFixedSpread)
{
    allocateStorage();
    std::copy_n(pField.mValues.get(), static_cast<size_t>(mVectorCount) * mVectorDim, mValues.get());
}

template <typename T>
VectorField<T>::~VectorField() = default;

// Sums component times stride. With sizes 4, 3, 2 the index (3, 2, 1) gives 3*1 + 2*4 + 1*12 = 23,
// the last point. As each component is below its axis size, the result is below mVectorCount and
// the sum cannot overflow, so callers use it without a further check.
template <typename T>
unsigned int VectorField<T>::calcIndex(const Vector<unsigned int>& pIndex) const
{
    const unsigned int dim = mSize.dim();
    if (pIndex.dim() != dim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("index dim %1 does not match field dim %2").arg(pIndex.dim()).arg(dim),
                            __FILE__, "calcIndex", __LINE__);
    }
    const unsigned int* index = pIndex.values();
    const unsigned int* size = mSize.values();
    const unsigned int* offset = mIndexOffset.values();
    unsigned int absIndex = 0;
    for (unsigned int k = 0; k < dim; ++k)
    {
        // a component beyond its axis would name another point
        if (index[k] >= size[k])
        {
            throw MathException("ERR_OUT_OF_BOUNDS",
                                QString("index %1 exceeds field size %2").arg(pIndex.info(), mSize.info()),
                                __FILE__, "calcIndex", __LINE__);
        }
        absIndex += index[k] * offset[k];
    }
    return absIndex;
}

template <typename T>
Vector<unsigned int> VectorField<T>::calcIndex(unsigned int pIndex) const
{
    Vector<unsigned int> gridIndex(mSize.dim());
    calcIndex(pIndex, gridIndex);
    return gridIndex;
}

// Undoes the stride sum by dividing from the largest stride down. With strides 1, 4, 12, index 23
// gives 23/12 = 1 remainder 11, then 11/4 = 2 remainder 3, then 3, that is (3, 2, 1). An index
// past the end is not refused: 24 yields 2 on the last axis, which is outside its size of 2.
template <typename T>
void VectorField<T>::calcIndex(unsigned int pIndex, Vector<unsigned int>& pGridIndex) const
{
    const unsigned int dim = mSize.dim();
    if (pGridIndex.dim() != dim)
        pGridIndex.setDim(dim);
    unsigned int* gridIndex = pGridIndex.values();
    const unsigned int* offset = mIndexOffset.values();
    unsigned int remainder = pIndex;
    // Runs from the last axis to the first, because stride 1 of axis 0 would otherwise take the
    // whole remainder at once. The test before the decrement ends the unsigned countdown at 0 and
    // also copes with dim 0.
    for (unsigned int k = dim; k-- > 0;)
    {
        // a stride of 0 only occurs in a field without points, where no index is valid
        const unsigned int component = offset[k] != 0 ? remainder / offset[k] : 0;
        gridIndex[k] = component;
        remainder -= component * offset[k];
    }
}

template <typename T>
void VectorField<T>::checkIndex(unsigned int pIndex, const char* pFunction) const
{
    if (pIndex >= mVectorCount)
    {
        throw MathException("ERR_OUT_OF_BOUNDS",
                            QString("index out of bounds: max index %1 supplied index %2")
                                .arg(mVectorCount - 1)
                                .arg(pIndex),
                            __FILE__, pFunction, __LINE__);
    }
}

template <typename T>
void VectorField<T>::checkVectorDim(unsigned int pDim, const char* pFunction) const
{
    if (pDim != mVectorDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("vector dimension mismatch: expected %1 supplied %2")
                                .arg(mVectorDim)
                                .arg(pDim),
                            __FILE__, pFunction, __LINE__);
    }
}

template <typename T>
const Vector<T>& VectorField<T>::get(unsigned int pIndex) const
{
    checkIndex(pIndex, "get");
    return mPoints[pIndex];
}

template <typename T>
const Vector<T>& VectorField<T>::get(const Vector<unsigned int>& pIndex) const
{
    return mPoints[calcIndex(pIndex)];
}

template <typename T>
void VectorField<T>::set(unsigned int pIndex, const Vector<T>& pValue)
{
    checkVectorDim(pValue.dim(), "set");
    if (pIndex >= mVectorCount)
    {
        throw MathException("ERR_OUT_OF_BOUNDS",
                            QString("index exceeds vector count: vector count %1 index %2")
                                .arg(mVectorCount)
                                .arg(pIndex),
                            __FILE__, "set", __LINE__);
    }
    copyValue(pValue.values(), at(pIndex));
}

template <typename T>
void VectorField<T>::set(const Vector<unsigned int>& pIndex, const Vector<T>& pValue)
{
    checkVectorDim(pValue.dim(), "set");
    copyValue(pValue.values(), at(calcIndex(pIndex)));
}

template <typename T>
void VectorField<T>::add(unsigned int pIndex, const Vector<T>& pValue)
{
    checkIndex(pIndex, "add");
    checkVectorDim(pValue.dim(), "add");
    addValue(pValue.values(), at(pIndex));
}

template <typename T>
void VectorField<T>::add(const Vector<unsigned int>& pIndex, const Vector<T>& pValue)
{
    checkVectorDim(pValue.dim(), "add");
    addValue(pValue.values(), at(calcIndex(pIndex)));
}

template <typename T>
void VectorField<T>::checkValue(const Vector<T>& pValue, const char* pFunction) const
{
    if (pValue.dim() != mVectorDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("value dim %1 does not match field vector dim %2")
                                .arg(pValue.dim())
                                .arg(mVectorDim),
                            __FILE__, pFunction, __LINE__);
    }
}

template <typename T>
void VectorField<T>::set(const Vector<T>& pValue)
{
    checkValue(pValue, "set");
    // point by point: the value may be one of the field's own points
    for (unsigned int i = 0; i < mVectorCount; ++i)
        copyValue(pValue.values(), at(i));
}

template <typename T>
void VectorField<T>::add(const Vector<T>& pValue)
{
    checkValue(pValue, "add");
    for (unsigned int i = 0; i < mVectorCount; ++i)
        addValue(pValue.values(), at(i));
}

template <typename T>
VectorField<T>& VectorField<T>::operator=(const VectorField& pField)
{
    if (fieldDim() != pField.fieldDim())
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("field dimension mismatch: expected %1 supplied %2")
                                .arg(fieldDim())
                                .arg(pField.fieldDim()),
                            __FILE__, "operator=", __LINE__);
    }
    if (mSize != pField.mSize)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("field size mismatch: expected %1 supplied %2")
                                .arg(mSize.info(), pField.mSize.info()),
                            __FILE__, "operator=", __LINE__);
    }
    checkVectorDim(pField.mVectorDim, "operator=");
    if (this != &pField)
        std::copy_n(pField.mValues.get(), static_cast<size_t>(mVectorCount) * mVectorDim, mValues.get());
    return *this;
}

template <typename T>
VectorField<T>& VectorField<T>::operator*=(const VectorField& pField)
{
    if (pField.fieldDim() != fieldDim())
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("field dimension mismatch: provided %1 expected %2")
                                .arg(pField.fieldDim())
                                .arg(fieldDim()),
                            __FILE__, "operator*=", __LINE__);
    }
    if (pField.mVectorDim != mVectorDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("vector dimension mismatch: provided %1 expected %2")
                                .arg(pField.mVectorDim)
                                .arg(mVectorDim),
                            __FILE__, "operator*=", __LINE__);
    }
    if (mSize != pField.size())
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("field size mismatch: provided %1 expected %2")
                                .arg(pField.size().info(), mSize.info()),
                            __FILE__, "operator*=", __LINE__);
    }
    const size_t valueCount = static_cast<size_t>(mVectorCount) * mVectorDim;
    T* target = mValues.get();
    const T* factor = pField.mValues.get();
    for (size_t i = 0; i < valueCount; ++i)
        target[i] *= factor[i];
    return *this;
}

template <typename T>
void VectorField<T>::checkPosition(const Vector<float>& pPosition, const char* pFunction) const
{
    if (pPosition.dim() != mSize.dim())
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("index dim %1 does not match field dim %2")
                                .arg(pPosition.dim())
                                .arg(mSize.dim()),
                            __FILE__, pFunction, __LINE__);
    }
}

// Accepts components from 0 up to and including size - 1, so with size 4 a position of 3.0 passes
// and 3.1 is refused. On an axis of size 0 the upper limit is -1, and whatever passes that is
// refused as negative by the second loop, so no position is valid in a field without points.
template <typename T>
void VectorField<T>::checkPositionRange(const Vector<float>& pPosition, const char* pFunction) const
{
    const unsigned int dim = mSize.dim();
    const float* position = pPosition.values();
    const unsigned int* size = mSize.values();
    for (unsigned int k = 0; k < dim; ++k)
    {
        // written as "not at or below the last point" so that NaN is refused too
        if (!(static_cast<double>(position[k]) <= static_cast<double>(size[k]) - 1.0))
        {
            throw MathException("ERR_OUT_OF_BOUNDS",
                                QString("index exceeds field size: fieldsize %1 supplied %2")
                                    .arg(mSize.info(), pPosition.info()),
                                __FILE__, pFunction, __LINE__);
        }
    }
    for (unsigned int k = 0; k < dim; ++k)
    {
        if (position[k] < 0.0f)
        {
            throw MathException("ERR_OUT_OF_BOUNDS", QString("index smaller than zero"), __FILE__,
                                pFunction, __LINE__);
        }
    }
}

template <typename T>
bool VectorField<T>::inRange(const float* pPosition) const
{
    // the test of checkPositionRange: no float lies above the last point and at or below
    // size - 1; NaN fails both comparisons
    const unsigned int dim = mSize.dim();
    const float* last = mLastPoint.values();
    bool inside = true;
    for (unsigned int k = 0; k < dim; ++k)
        inside &= (pPosition[k] >= 0.0f) & (pPosition[k] <= last[k]);
    return inside;
}

template <typename T>
unsigned int VectorField<T>::prepareCorners(const float* pPosition, CornerAxis* pAxes, unsigned int pDim) const
{
    // The position is in range: every component lies in [0, size - 1], so truncation is the
    // floor and fits in 32 bits. The fraction is exact in single precision, and 1 minus it
    // rounds to the same float as when taken in double and then rounded.
    const unsigned int* size = mSize.values();
    const unsigned int* offset = mIndexOffset.values();
    unsigned int lowerIndex = 0;
    for (unsigned int k = 0; k < pDim; ++k)
    {
        const float component = pPosition[k];
        const unsigned int lower = static_cast<unsigned int>(component);
        CornerAxis& axis = pAxes[k];
        axis.mLowerWeight = 1.0f - (component - static_cast<float>(lower));
        axis.mUpperWeight = 1.0f - axis.mLowerWeight;
        axis.mStride = offset[k];
        axis.mUpperInside = lower + 1u < size[k];
        axis.mCounter = 0;
        lowerIndex += lower * offset[k];
    }
    return lowerIndex;
}

// Visits the corners of the cell in the order of a binary counter with axis 0 as its lowest
// digit, stepping the absolute index by the strides; the upper side of an axis that lies on its
// last point is left out (its weight is 0).
template <typename T>
template <typename Action>
void VectorField<T>::walkCorners(CornerAxis* pAxes, unsigned int pLowerIndex, Action&& pAction) const
{
    const unsigned int dim = mSize.dim();
    // With strides 1 and 4, a start at 5 and both upper sides inside, the walk visits 5, 6, 9 and
    // 10. Each axis whose upper side is inside doubles the number of corners.
    unsigned int absIndex = pLowerIndex;
    for (;;)
    {
        // A corner's weight is the product of one weight per axis, so over the whole cell the
        // weights add up to 1 apart from rounding. For (1.25, 1.5) they are 0.375, 0.125, 0.375
        // and 0.125.
        float ratio = 1.0f;
        for (unsigned int k = 0; k < dim; ++k)
            ratio *= pAxes[k].mCounter != 0 ? pAxes[k].mUpperWeight : pAxes[k].mLowerWeight;
        // The action runs before the counters advance, so it may read mCounter to learn which
        // corner it is at, as the fractional set does. It must not change the counters, because
        // the stepping below depends on them.
        pAction(absIndex, ratio);

        unsigned int k = 0;
        for (; k < dim; ++k)
        {
            CornerAxis& axis = pAxes[k];
            if (!axis.mUpperInside)
                continue;
            // A lower side moves to the upper side and ends the step. An axis already on its upper
            // side goes back down and carries into the next axis, as a binary digit does.
            if (axis.mCounter == 0)
            {
                axis.mCounter = 1;
                absIndex += axis.mStride;
                break;
            }
            axis.mCounter = 0;
            absIndex -= axis.mStride;
        }
        // No axis could advance, so every corner has been visited. By now all counters are back at
        // 0 and absIndex is back at the lowest corner. With no axes, or none with its upper side
        // inside, this happens after a single visit.
        if (k == dim)
            return;
    }
}

template <typename T>
bool VectorField<T>::overlapsValues(const T* pValues, unsigned int pCount) const
{
    const T* begin = mValues.get();
    const T* end = begin + static_cast<size_t>(mVectorCount) * mVectorDim;
    const std::less<const T*> before;
    return before(pValues, end) && before(begin, pValues + pCount);
}

// Corner c of the cell: bit k of c set means the upper side of axis k. Counting c up, with the
// corners left out whose upper side lies beyond the last point, visits the corners in the order
// of walkCorners, and the ratio is multiplied in the same order. The kernel is taken and handed
// back by value, so that its sums stay in registers.
template <typename T>
template <unsigned int D, typename Kernel>
Kernel VectorField<T>::walkFixed(const float* pPosition, Kernel pKernel) const
{
    CornerAxis axes[D == 0 ? 1 : D];
    const unsigned int lowerIndex = prepareCorners(pPosition, axes, D);
    unsigned int outside = 0;
    for (unsigned int k = 0; k < D; ++k)
        outside |= axes[k].mUpperInside ? 0u : 1u << k;
    const auto visit = [&](unsigned int pCorner) {
        float ratio = 1.0f;
        // a point's index fits in 32 bits; in size_t the corners' addresses are the lower
        // corner's plus a constant each
        size_t absIndex = lowerIndex;
        for (unsigned int k = 0; k < D; ++k)
        {
            if ((pCorner >> k) & 1u)
            {
                ratio *= axes[k].mUpperWeight;
                absIndex += axes[k].mStride;
            }
            else
            {
                ratio *= axes[k].mLowerWeight;
            }
        }
        pKernel(absIndex, ratio);
    };
    // inside the last point of every axis, as nearly every position is, nothing is left out
    if (outside == 0)
    {
        for (unsigned int corner = 0; corner < (1u << D); ++corner)
            visit(corner);
        return pKernel;
    }
    for (unsigned int corner = 0; corner < (1u << D); ++corner)
    {
        if ((corner & outside) == 0)
            visit(corner);
    }
    return pKernel;
}

template <typename T>
template <unsigned int D, typename Op>
bool VectorField<T>::withFixedComponents(Op&& pOp) const
{
    using Axes = std::integral_constant<unsigned int, D>;
    switch (mVectorDim)
    {
    case 1: pOp(Axes(), std::integral_constant<unsigned int, 1>()); return true;
    case 2: pOp(Axes(), std::integral_constant<unsigned int, 2>()); return true;
    case 3: pOp(Axes(), std::integral_constant<unsigned int, 3>()); return true;
    case 4: pOp(Axes(), std::integral_constant<unsigned int, 4>()); return true;
    default: return false;
    }
}

template <typename T>
template <typename Op>
bool VectorField<T>::withFixedShape(Op&& pOp) const
{
    switch (mSize.dim())
    {
    case 0: return withFixedComponents<0>(pOp);
    case 1: return withFixedComponents<1>(pOp);
    case 2: return withFixedComponents<2>(pOp);
    case 3: return withFixedComponents<3>(pOp);
    case 4: return withFixedComponents<4>(pOp);
    default: return false;
    }
}

template <typename T>
template <unsigned int D, unsigned int V>
void VectorField<T>::readFixed(const float* pPosition, T* pResult) const
{
    const SumKernel<V> kernel = walkFixed<D>(pPosition, SumKernel<V>{mValues.get(), {}});
    for (unsigned int i = 0; i < V; ++i)
        pResult[i] = kernel.mSum[i];
}

template <typename T>
template <unsigned int D, unsigned int V>
void VectorField<T>::spreadFixed(const float* pPosition, const T* pValue)
{
    AddKernel<V> kernel{mValues.get(), {}};
    for (unsigned int i = 0; i < V; ++i)
        kernel.mValue[i] = pValue[i];
    walkFixed<D>(pPosition, kernel);
}

template <typename T>
template <typename Action>
void VectorField<T>::visitCorners(const float* pPosition, Action&& pAction) const
{
    CornerAxes axes(mSize.dim());
    const unsigned int lowerIndex = prepareCorners(pPosition, axes.data(), mSize.dim());
    walkCorners(axes.data(), lowerIndex, pAction);
}

// inline: a loop over many positions makes one call per position, to the unrolled form
template <typename T>
inline void VectorField<T>::interpolateAt(const float* pPosition, T* pResult) const
{
    // A result that is one of the field's own points is zeroed first and read as it fills,
    // like any other point.
    if (mFixedRead != nullptr && !overlapsValues(pResult, mVectorDim))
        (this->*mFixedRead)(pPosition, pResult);
    else
        interpolateWalk(pPosition, pResult);
}

template <typename T>
void VectorField<T>::interpolateWalk(const float* pPosition, T* pResult) const
{
    for (unsigned int i = 0; i < mVectorDim; ++i)
        pResult[i] = T(0);
    const T* values = mValues.get();
    const unsigned int vectorDim = mVectorDim;
    visitCorners(pPosition, [&](unsigned int pAbsIndex, float pRatio) {
        const T* value = values + static_cast<size_t>(pAbsIndex) * vectorDim;
        for (unsigned int i = 0; i < vectorDim; ++i)
            pResult[i] += value[i] * pRatio;
    });
}

template <typename T>
inline void VectorField<T>::spreadAt(const float* pPosition, const T* pValue)
{
    // A value that is one of the field's own points is read anew at every corner, after the
    // corners before it have grown.
    if (mFixedSpread != nullptr && !overlapsValues(pValue, mVectorDim))
        (this->*mFixedSpread)(pPosition, pValue);
    else
        spreadWalk(pPosition, pValue);
}

template <typename T>
void VectorField<T>::spreadWalk(const float* pPosition, const T* pValue)
{
    T* values = mValues.get();
    const unsigned int vectorDim = mVectorDim;
    visitCorners(pPosition, [&](unsigned int pAbsIndex, float pRatio) {
        T* target = values + static_cast<size_t>(pAbsIndex) * vectorDim;
        for (unsigned int i = 0; i < vectorDim; ++i)
            target[i] += pValue[i] * pRatio;
    });
}

template <typename T>
inline bool VectorField<T>::interpolate(const float* pPosition, T* pResult) const
{
    if (!inRange(pPosition))
        return false;
    interpolateAt(pPosition, pResult);
    return true;
}

template <typename T>
inline bool VectorField<T>::spread(const float* pPosition, const T* pValue)
{
    if (!inRange(pPosition))
        return false;
    spreadAt(pPosition, pValue);
    return true;
}

// The choice of interpolateAt and spreadAt, made by the caller's shape instead of the field's
// pointers to the unrolled forms.
template <typename T>
template <unsigned int D, unsigned int V>
inline void VectorField<T>::interpolateInRange(const float* pPosition, T* pResult) const
{
    if constexpr (D <= 4 && V != 0 && V <= 4)
    {
        if (!overlapsValues(pResult, V))
        {
            readFixed<D, V>(pPosition, pResult);
            return;
        }
    }
    interpolateWalk(pPosition, pResult);
}

template <typename T>
template <unsigned int D, unsigned int V>
inline void VectorField<T>::spreadInRange(const float* pPosition, const T* pValue)
{
    if constexpr (D <= 4 && V != 0 && V <= 4)
    {
        if (!overlapsValues(pValue, V))
        {
            spreadFixed<D, V>(pPosition, pValue);
            return;
        }
    }
    spreadWalk(pPosition, pValue);
}

template <typename T>
Vector<T> VectorField<T>::get(const Vector<float>& pPosition) const
{
    Vector<T> result(mVectorDim);
    get(pPosition, result);
    return result;
}

template <typename T>
void VectorField<T>::get(const Vector<float>& pPosition, Vector<T>& pResult) const
{
    checkPosition(pPosition, "get");
    checkPositionRange(pPosition, "get");
    if (pResult.dim() != mVectorDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("result dim %1 does not vector dim %2").arg(pResult.dim()).arg(mVectorDim),
                            __FILE__, "get", __LINE__);
    }
    interpolateAt(pPosition.values(), pResult.values());
}

template <typename T>
void VectorField<T>::add(const Vector<float>& pPosition, const Vector<T>& pValue)
{
    checkPosition(pPosition, "add");
    checkValue(pValue, "add");
    checkPositionRange(pPosition, "add");
    spreadAt(pPosition.values(), pValue.values());
}

template <typename T>
void VectorField<T>::set(const Vector<float>& pPosition, const Vector<T>& pValue)
{
    checkPosition(pPosition, "set");
    checkValue(pValue, "set");
    checkPositionRange(pPosition, "set");
    const unsigned int dim = mSize.dim();
    CornerAxes axes(dim);
    CornerAxis* axis = axes.data();
    const unsigned int lowerIndex = prepareCorners(pPosition.values(), axis, dim);
    const T* value = pValue.values();
    Vector<unsigned int> localIndex(dim);
    float ratioSum = 0.0f;
    walkCorners(axis, lowerIndex, [&](unsigned int pAbsIndex, float pRatio) {
        // a corner of weight 0 keeps its value
        if (pRatio == 0.0f)
            return;
        for (unsigned int k = 0; k < dim; ++k)
            localIndex.values()[k] = axis[k].mCounter;
        // own stream, so the trace format does not depend on the settings of std::cout
        std::ostringstream line;
        line << "absIndex " << static_cast<int>(pAbsIndex) << " localIndex " << localIndex.info().toStdString()
             << " ratio " << pRatio << "\n";
        std::cout << line.str();
        T* target = at(pAbsIndex);
        for (unsigned int i = 0; i < mVectorDim; ++i)
            target[i] = value[i] * pRatio;
        ratioSum += pRatio;
    });
    std::ostringstream line;
    line << ">> ratioSum " << ratioSum << "\n";
    std::cout << line.str();
}

} // namespace math

} // namespace zor

#endif
