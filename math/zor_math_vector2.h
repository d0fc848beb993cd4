#ifndef ZOR_MATH_VECTOR2_H
#define ZOR_MATH_VECTOR2_H

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_vector.h"

namespace zor
{
namespace math
{

// A vector of fixed dimension 2 whose elements are also reached as x and y.
// The references point into the vector's own array, which is never replaced:
// setDim is refused, so they stay valid for the vector's whole life.
// With reference members it has no assignment; it is never assigned.
template <typename T>
class Vector2 : public Vector<T>
{
public:
    T& x;
    T& y;

    Vector2(T pX, T pY);
    Vector2(const Vector2<T>& pVector);
    // element-wise conversion, as Vector's (explicit) converting constructor does it
    template <typename S>
    explicit Vector2(const Vector2<S>& pVector);
    // declared exceptions: MathException (pVector's dimension is not 2)
    Vector2(const Vector<T>& pVector);
    ~Vector2() override;

    // declared exceptions: MathException (always: the dimension is fixed)
    void setDim(unsigned int pDim) override;
};

template <typename T>
Vector2<T>::Vector2(T pX, T pY)
    : Vector<T>(2)
    , x(this->values()[0])
    , y(this->values()[1])
{
    x = pX;
    y = pY;
}

template <typename T>
Vector2<T>::Vector2(const Vector2<T>& pVector)
    : Vector<T>(pVector)
    , x(this->values()[0])
    , y(this->values()[1])
{
}

template <typename T>
template <typename S>
Vector2<T>::Vector2(const Vector2<S>& pVector)
    : Vector<T>(pVector)
    , x(this->values()[0])
    , y(this->values()[1])
{
}

template <typename T>
Vector2<T>::Vector2(const Vector<T>& pVector)
    : Vector<T>(2)
    , x(this->values()[0])
    , y(this->values()[1])
{
    if (pVector.dim() != 2)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("dimension mismatch, dimension expected %1 dimension supplied %2")
                                .arg(2u)
                                .arg(pVector.dim()),
                            __FILE__, "Vector2", __LINE__);
    }
    x = pVector.values()[0];
    y = pVector.values()[1];
}

template <typename T>
Vector2<T>::~Vector2()
{
}

template <typename T>
void Vector2<T>::setDim(unsigned int)
{
    throw MathException("ERR_VECTOR_ERROR", "illegal vector function", __FILE__, "setDim", __LINE__);
}

} // namespace math
} // namespace zor

#endif
