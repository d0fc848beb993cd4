#ifndef ZOR_MATH_QUATERNION_H
#define ZOR_MATH_QUATERNION_H

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_matrixh.h"
#include "zor_math_vector2.h"

namespace zor
{
namespace math
{

// A rotation as the quaternion w + xi + yj + zk (w the scalar part), a plain
// value of four components. It is used as given: nothing normalises it.
template <typename T>
class Quaternion
{
public:
    // the identity rotation (1, 0, 0, 0)
    Quaternion();
    Quaternion(T pW, T pX, T pY, T pZ);

    T w() const;
    T x() const;
    T y() const;
    T z() const;

    // Writes the rotation into the upper-left 3 x 3 block of a 4 x 4 transform
    // and zeros into row 3, columns 0 to 2; column 3 stays.
    // declared exceptions: MathException (transform not 4 x 4)
    void get(MatrixH<T>& pMatrix) const;

protected:
    T mW;
    T mX;
    T mY;
    T mZ;
};

template <typename T>
Quaternion<T>::Quaternion()
    : Quaternion(T(1), T(0), T(0), T(0))
{
}

template <typename T>
Quaternion<T>::Quaternion(T pW, T pX, T pY, T pZ)
    : mW(pW)
    , mX(pX)
    , mY(pY)
    , mZ(pZ)
{
}

template <typename T>
T Quaternion<T>::w() const
{
    return mW;
}

template <typename T>
T Quaternion<T>::x() const
{
    return mX;
}

template <typename T>
T Quaternion<T>::y() const
{
    return mY;
}

template <typename T>
T Quaternion<T>::z() const
{
    return mZ;
}

template <typename T>
void Quaternion<T>::get(MatrixH<T>& pMatrix) const
{
    if (pMatrix.dim().x != 4 || pMatrix.dim().y != 4)
    {
        throw MathException("ERR_MATRIX_MATRIX_MISMATCH",
                            QString("expected matrix dim: %1 supplied dim %2")
                                .arg(Vector2<unsigned int>(4, 4).info(), pMatrix.dim().info()),
                            __FILE__, "get", __LINE__);
    }
    const T w = mW;
    const T x = mX;
    const T y = mY;
    const T z = mZ;
    pMatrix(0, 0) = T(1) - T(2) * (y * y + z * z);
    pMatrix(0, 1) = T(2) * (x * y - w * z);
    pMatrix(0, 2) = T(2) * (x * z + w * y);
    pMatrix(1, 0) = T(2) * (x * y + w * z);
    pMatrix(1, 1) = T(1) - T(2) * (x * x + z * z);
    pMatrix(1, 2) = T(2) * (y * z - w * x);
    pMatrix(2, 0) = T(2) * (x * z - w * y);
    pMatrix(2, 1) = T(2) * (y * z + w * x);
    pMatrix(2, 2) = T(1) - T(2) * (x * x + y * y);
    pMatrix(3, 0) = T(0);
    pMatrix(3, 1) = T(0);
    pMatrix(3, 2) = T(0);
}

} // namespace math
} // namespace zor

#endif
