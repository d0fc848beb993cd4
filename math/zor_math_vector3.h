#ifndef ZOR_MATH_VECTOR3_H
#define ZOR_MATH_VECTOR3_H

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_vector.h"

namespace zor
{
namespace math
{

// A vector of fixed dimension 3 whose elements are also reached as x, y, z
// and, under second names, as e0, e1, e2. The references point into the
// vector's own array, which is never replaced: setDim is refused and
// assignment copies elements only.
template <typename T>
class Vector3 : public Vector<T>
{
public:
    T& x;
    T& y;
    T& z;
    T& e0;
    T& e1;
    T& e2;

    Vector3();
    Vector3(T pX, T pY, T pZ);
    Vector3(const Vector3<T>& pVector);
    // declared exceptions: MathException (pVector's dimension is not 3)
    Vector3(const Vector<T>& pVector);
    ~Vector3() override;

    Vector3<T>& operator=(const Vector3<T>& pVector);
    // declared exceptions: MathException (pVector's dimension is not 3)
    Vector3<T>& operator=(const Vector<T>& pVector);

    // declared exceptions: MathException (always: the dimension is fixed)
    void setDim(unsigned int pDim) override;

private:
    // copies the elements of a vector of any class, refused unless it has 3;
    // declared exceptions: MathException
    void assign(const Vector<T>& pVector, const char* pFunction);
};

template <typename T>
Vector3<T>::Vector3()
    : Vector<T>(3)
    , x(this->values()[0])
    , y(this->values()[1])
    , z(this->values()[2])
    , e0(this->values()[0])
    , e1(this->values()[1])
    , e2(this->values()[2])
{
}

template <typename T>
Vector3<T>::Vector3(T pX, T pY, T pZ)
    : Vector3()
{
    x = pX;
    y = pY;
    z = pZ;
}

template <typename T>
Vector3<T>::Vector3(const Vector3<T>& pVector)
    : Vector<T>(pVector)
    , x(this->values()[0])
    , y(this->values()[1])
    , z(this->values()[2])
    , e0(this->values()[0])
    , e1(this->values()[1])
    , e2(this->values()[2])
{
}

template <typename T>
Vector3<T>::Vector3(const Vector<T>& pVector)
    : Vector3()
{
    assign(pVector, "Vector3");
}

template <typename T>
Vector3<T>::~Vector3()
{
}

template <typename T>
Vector3<T>& Vector3<T>::operator=(const Vector3<T>& pVector)
{
    x = pVector.x;
    y = pVector.y;
    z = pVector.z;
    return *this;
}

template <typename T>
Vector3<T>& Vector3<T>::operator=(const Vector<T>& pVector)
{
    assign(pVector, "operator=");
    return *this;
}

template <typename T>
void Vector3<T>::assign(const Vector<T>& pVector, const char* pFunction)
{
    if (pVector.dim() != 3)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("dimension mismatch, dimension expected %1 dimension supplied %2")
                                .arg(3u)
                                .arg(pVector.dim()),
                            __FILE__, pFunction, __LINE__);
    }
    x = pVector.values()[0];
    y = pVector.values()[1];
    z = pVector.values()[2];
}

template <typename T>
void Vector3<T>::setDim(unsigned int)
{
    throw MathException("ERR_VECTOR_ERROR", "illegal vector function", __FILE__, "setDim", __LINE__);
}

} // namespace math
} // namespace zor

#endif
