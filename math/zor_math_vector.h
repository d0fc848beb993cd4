#ifndef ZOR_MATH_VECTOR_H
#define ZOR_MATH_VECTOR_H

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#include <QString>

#include "zor_math_exception.h"

namespace zor
{
namespace math
{

namespace detail
{

// Element conversion of the converting constructor. A floating value going to
// an integer type saturates (NaN to 0, below the range to its minimum, at or
// above it to its maximum) instead of the undefined behaviour of a plain cast;
// integer to integer keeps the low bits (-1 <-> 4294967295).
template <typename T, typename S>
inline T convertElement(S pValue)
{
    if constexpr (std::is_floating_point<S>::value && std::is_integral<T>::value)
    {
        const long double value = pValue;
        if (std::isnan(value))
            return T(0);
        // 2^digits is the first value the target cannot hold; exact in long double
        const long double upper = std::ldexp(1.0L, std::numeric_limits<T>::digits);
        if (value >= upper)
            return std::numeric_limits<T>::max();
        if (std::is_signed<T>::value)
        {
            if (value <= -upper - 1.0L)
                return std::numeric_limits<T>::min();
        }
        else if (value <= -1.0L)
        {
            return T(0);
        }
        return static_cast<T>(value);
    }
    else
    {
        return static_cast<T>(pValue);
    }
}

} // namespace detail

// A vector of run-time dimension owning an array of exactly dim() elements
// (never a null pointer, also for dimension 0); a vector of numbers of up to
// sInlineDim elements keeps them inside itself, so that the many small
// vectors of the space library cost no heap block each. Copies are deep; the
// dimension changes only through setDim, never through assignment. Misuse (an
// index past the end, unequal dimensions) throws MathException before anything
// changes.
template <typename T>
class Vector
{
public:
    // Dimension of a default-built vector.
    static ZOR_MATH_EXPORT unsigned int sDim;

    Vector();
    explicit Vector(unsigned int pDim);
    Vector(unsigned int pDim, T pValue);
    // copies the first pDim entries of pValues (unchecked)
    Vector(unsigned int pDim, const T* pValues);
    Vector(const Vector<T>& pVector);
    // element-wise conversion from another element type
    template <typename S>
    explicit Vector(const Vector<S>& pVector);
    virtual ~Vector();

    const unsigned int& dim() const;
    // the element array, unchecked
    T* values();
    const T* values() const;

    // declared exceptions: MathException (index not below the dimension)
    T& operator[](unsigned int pIndex);
    // declared exceptions: MathException (index not below the dimension)
    const T& operator[](unsigned int pIndex) const;

    // Cuts to the leading elements or appends zeros; the same dimension keeps
    // the array.
    virtual void setDim(unsigned int pDim);

    // declared exceptions: MathException (unequal dimensions)
    Vector<T>& operator=(const Vector<T>& pVector);
    // declared exceptions: MathException (unequal dimensions)
    void set(const Vector<T>& pVector);
    void set(T pValue);
    void reset();

    Vector<T>& operator+=(T pValue);
    Vector<T>& operator-=(T pValue);
    Vector<T>& operator*=(T pValue);
    Vector<T>& operator/=(T pValue);
    Vector<T> operator+(T pValue) const;
    Vector<T> operator-(T pValue) const;
    Vector<T> operator*(T pValue) const;

    // declared exceptions: MathException (unequal dimensions), each of these four
    Vector<T>& operator+=(const Vector<T>& pVector);
    Vector<T>& operator-=(const Vector<T>& pVector);
    Vector<T> operator-(const Vector<T>& pVector) const;
    // element-wise product, no dot product
    virtual Vector<T>& operator*=(const Vector<T>& pVector);
    // declared exceptions: MathException (unequal dimensions)
    virtual Vector<T> operator*(const Vector<T>& pVector) const;

    // Same dimension and every element equal; never throws.
    bool operator==(const Vector<T>& pVector) const;
    bool operator!=(const Vector<T>& pVector) const;
    // Each relation holds only when it holds at every index.
    // declared exceptions: MathException (unequal dimensions), each of these four
    bool operator<(const Vector<T>& pVector) const;
    bool operator>(const Vector<T>& pVector) const;
    bool operator<=(const Vector<T>& pVector) const;
    bool operator>=(const Vector<T>& pVector) const;
    // every element below pValue
    bool operator<(const T& pValue) const;

    float lengthSquared() const;
    float length() const;
    float sum() const;

    // "[ " then each element right-aligned in 10 columns with 5 significant
    // digits and a blank, then "]"; no line end.
    QString info() const;

    // Largest dimension held without a heap array.
    static constexpr unsigned int sInlineDim = std::is_arithmetic<T>::value ? 4u : 0u;

protected:
    // declared exceptions: MathException (unequal dimensions)
    void checkDim(const Vector<T>& pVector, const char* pFunction, int pLine) const;

    // room for pDim elements: the inline buffer when they fit, else a heap array
    T* allocate(unsigned int pDim);
    // gives back an array of allocate() that mValues no longer uses
    void release(T* pValues);

    // For a derived vector whose elements live in memory it does not own: viewValues gives back
    // the vector's own array and points it at pDim elements there; ownValues points it back at
    // an empty array of its own, which it must do before it is destroyed. While it views, such a
    // vector must keep its dimension (setDim would give back memory it does not own).
    void viewValues(T* pValues, unsigned int pDim);
    void ownValues();

    T* mValues;
    unsigned int mDim;

    template <typename S>
    friend class Vector;

private:
    // the bounds check of both element operators; declared exceptions: MathException
    void checkIndex(unsigned int pIndex) const;

    static constexpr unsigned int sInlineSlots = (sInlineDim == 0u) ? 1u : sInlineDim;
    using InlineBuffer = typename std::conditional<(sInlineDim != 0u), T[sInlineSlots], char[1]>::type;
    InlineBuffer mInline;
};

template <typename T>
T* Vector<T>::allocate(unsigned int pDim)
{
    if (pDim <= sInlineDim)
        return reinterpret_cast<T*>(mInline);
    return new T[pDim];
}

template <typename T>
void Vector<T>::release(T* pValues)
{
    if (pValues != reinterpret_cast<T*>(mInline))
        delete[] pValues;
}

template <typename T>
void Vector<T>::viewValues(T* pValues, unsigned int pDim)
{
    release(mValues);
    mValues = pValues;
    mDim = pDim;
}

template <typename T>
void Vector<T>::ownValues()
{
    mValues = allocate(0);
    mDim = 0;
}

template <typename T>
unsigned int Vector<T>::sDim = 3;

template <typename T>
Vector<T>::Vector()
    : mValues(nullptr)
    , mDim(sDim)
{
    mValues = allocate(mDim);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = T(0);
}

template <typename T>
Vector<T>::Vector(unsigned int pDim)
    : mValues(nullptr)
    , mDim(pDim)
{
    mValues = allocate(mDim);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = T(0);
}

template <typename T>
Vector<T>::Vector(unsigned int pDim, T pValue)
    : mValues(nullptr)
    , mDim(pDim)
{
    mValues = allocate(mDim);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = pValue;
}

template <typename T>
Vector<T>::Vector(unsigned int pDim, const T* pValues)
    : mValues(nullptr)
    , mDim(pDim)
{
    mValues = allocate(mDim);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = pValues[i];
}

template <typename T>
Vector<T>::Vector(const Vector<T>& pVector)
    : mValues(nullptr)
    , mDim(pVector.mDim)
{
    mValues = allocate(mDim);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = pVector.mValues[i];
}

template <typename T>
template <typename S>
Vector<T>::Vector(const Vector<S>& pVector)
    : mValues(nullptr)
    , mDim(pVector.mDim)
{
    mValues = allocate(mDim);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = detail::convertElement<T>(pVector.mValues[i]);
}

template <typename T>
Vector<T>::~Vector()
{
    release(mValues);
}

template <typename T>
const unsigned int& Vector<T>::dim() const
{
    return mDim;
}

template <typename T>
T* Vector<T>::values()
{
    return mValues;
}

template <typename T>
const T* Vector<T>::values() const
{
    return mValues;
}

template <typename T>
void Vector<T>::checkIndex(unsigned int pIndex) const
{
    if (pIndex >= mDim)
    {
        throw MathException("ERR_OUT_OF_BOUNDS",
                            QString("index %1 out of bounds. max: %2").arg(pIndex).arg(mDim - 1u),
                            __FILE__, "operator[]", __LINE__);
    }
}

template <typename T>
T& Vector<T>::operator[](unsigned int pIndex)
{
    checkIndex(pIndex);
    return mValues[pIndex];
}

template <typename T>
const T& Vector<T>::operator[](unsigned int pIndex) const
{
    checkIndex(pIndex);
    return mValues[pIndex];
}

template <typename T>
void Vector<T>::setDim(unsigned int pDim)
{
    if (pDim == mDim)
        return;
    // from inline to inline the kept elements stay where they are
    T* values = allocate(pDim);
    const unsigned int kept = pDim < mDim ? pDim : mDim;
    if (values != mValues)
    {
        for (unsigned int i = 0; i < kept; ++i)
            values[i] = mValues[i];
    }
    for (unsigned int i = kept; i < pDim; ++i)
        values[i] = T(0);
    if (values != mValues)
        release(mValues);
    mValues = values;
    mDim = pDim;
}

template <typename T>
void Vector<T>::checkDim(const Vector<T>& pVector, const char* pFunction, int pLine) const
{
    if (pVector.mDim != mDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("dimension mismatch, dimension expected %1 dimension supplied %2")
                                .arg(mDim)
                                .arg(pVector.mDim),
                            __FILE__, pFunction, pLine);
    }
}

template <typename T>
Vector<T>& Vector<T>::operator=(const Vector<T>& pVector)
{
    checkDim(pVector, "operator=", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = pVector.mValues[i];
    return *this;
}

template <typename T>
void Vector<T>::set(const Vector<T>& pVector)
{
    checkDim(pVector, "set", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = pVector.mValues[i];
}

template <typename T>
void Vector<T>::set(T pValue)
{
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = pValue;
}

template <typename T>
void Vector<T>::reset()
{
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] = T(0);
}

template <typename T>
Vector<T>& Vector<T>::operator+=(T pValue)
{
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] += pValue;
    return *this;
}

template <typename T>
Vector<T>& Vector<T>::operator-=(T pValue)
{
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] -= pValue;
    return *this;
}

template <typename T>
Vector<T>& Vector<T>::operator*=(T pValue)
{
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] *= pValue;
    return *this;
}

template <typename T>
Vector<T>& Vector<T>::operator/=(T pValue)
{
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] /= pValue;
    return *this;
}

template <typename T>
Vector<T> Vector<T>::operator+(T pValue) const
{
    Vector<T> result(*this);
    result += pValue;
    return result;
}

template <typename T>
Vector<T> Vector<T>::operator-(T pValue) const
{
    Vector<T> result(*this);
    result -= pValue;
    return result;
}

template <typename T>
Vector<T> Vector<T>::operator*(T pValue) const
{
    Vector<T> result(*this);
    result *= pValue;
    return result;
}

template <typename T>
Vector<T>& Vector<T>::operator+=(const Vector<T>& pVector)
{
    checkDim(pVector, "operator+=", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] += pVector.mValues[i];
    return *this;
}

template <typename T>
Vector<T>& Vector<T>::operator-=(const Vector<T>& pVector)
{
    checkDim(pVector, "operator-=", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] -= pVector.mValues[i];
    return *this;
}

template <typename T>
Vector<T> Vector<T>::operator-(const Vector<T>& pVector) const
{
    Vector<T> result(*this);
    result -= pVector;
    return result;
}

template <typename T>
Vector<T>& Vector<T>::operator*=(const Vector<T>& pVector)
{
    checkDim(pVector, "operator*=", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
        mValues[i] *= pVector.mValues[i];
    return *this;
}

template <typename T>
Vector<T> Vector<T>::operator*(const Vector<T>& pVector) const
{
    Vector<T> result(*this);
    result.Vector<T>::operator*=(pVector);
    return result;
}

template <typename T>
bool Vector<T>::operator==(const Vector<T>& pVector) const
{
    if (mDim != pVector.mDim)
        return false;
    for (unsigned int i = 0; i < mDim; ++i)
    {
        if (mValues[i] != pVector.mValues[i])
            return false;
    }
    return true;
}

template <typename T>
bool Vector<T>::operator!=(const Vector<T>& pVector) const
{
    return !(*this == pVector);
}

template <typename T>
bool Vector<T>::operator<(const Vector<T>& pVector) const
{
    checkDim(pVector, "operator<", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
    {
        if (mValues[i] >= pVector.mValues[i])
            return false;
    }
    return true;
}

template <typename T>
bool Vector<T>::operator>(const Vector<T>& pVector) const
{
    checkDim(pVector, "operator>", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
    {
        if (pVector.mValues[i] >= mValues[i])
            return false;
    }
    return true;
}

template <typename T>
bool Vector<T>::operator<=(const Vector<T>& pVector) const
{
    checkDim(pVector, "operator<=", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
    {
        if (pVector.mValues[i] < mValues[i])
            return false;
    }
    return true;
}

template <typename T>
bool Vector<T>::operator>=(const Vector<T>& pVector) const
{
    checkDim(pVector, "operator>=", __LINE__);
    for (unsigned int i = 0; i < mDim; ++i)
    {
        if (mValues[i] < pVector.mValues[i])
            return false;
    }
    return true;
}

template <typename T>
bool Vector<T>::operator<(const T& pValue) const
{
    for (unsigned int i = 0; i < mDim; ++i)
    {
        if (mValues[i] >= pValue)
            return false;
    }
    return true;
}

template <typename T>
float Vector<T>::lengthSquared() const
{
    float result = 0.0f;
    for (unsigned int i = 0; i < mDim; ++i)
    {
        const float value = static_cast<float>(mValues[i]);
        result += value * value;
    }
    return result;
}

template <typename T>
float Vector<T>::length() const
{
    return static_cast<float>(std::sqrt(static_cast<double>(lengthSquared())));
}

template <typename T>
float Vector<T>::sum() const
{
    float result = 0.0f;
    for (unsigned int i = 0; i < mDim; ++i)
        result += static_cast<float>(mValues[i]);
    return result;
}

template <typename T>
QString Vector<T>::info() const
{
    // A stream of its own, so no caller's stream settings are touched.
    std::ostringstream stream;
    stream << std::right << std::setprecision(5) << "[ ";
    for (unsigned int i = 0; i < mDim; ++i)
        stream << std::setw(10) << mValues[i] << " ";
    stream << "]";
    return QString::fromStdString(stream.str());
}

// Writes info() and nothing else.
template <typename T>
std::ostream& operator<<(std::ostream& pStream, const Vector<T>& pVector)
{
    pStream << pVector.info().toStdString();
    return pStream;
}

} // namespace math
} // namespace zor

#endif
