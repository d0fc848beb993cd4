#ifndef ZOR_MATH_MATRIXH_H
#define ZOR_MATH_MATRIXH_H

#include <cmath>

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_matrix.h"
#include "zor_math_vector.h"
#include "zor_math_vector2.h"

namespace zor
{
namespace math
{

// A homogeneous transformation of size n x n for a space of dimension
// d = n - 1: the upper-left d x d block holds rotation and scale, the last
// column (rows 0 to d - 1) the translation. Points and directions are column
// vectors. The transform is square and at least 1 x 1 for its whole life; it
// owns its elements through Matrix.
template <typename T>
class MatrixH : public Matrix<T>
{
public:
    // 4 x 4 zeros, not the identity: call setIdentity first
    MatrixH();
    // declared exceptions of the sized constructors: MathException (size 0, n x n beyond 32 bits)
    // explicit: with operator=(float) hidden by operator= below, h = 2.0f must not build a 2 x 2
    explicit MatrixH(unsigned long pSize);
    MatrixH(unsigned long pSize, T pValue);
    // declared exceptions: MathException (source not square, or 0 x 0)
    MatrixH(const Matrix<T>& pMatrix);
    MatrixH(const MatrixH<T>& pMatrix);
    ~MatrixH() override;

    // declared exceptions: MathException (other shape)
    MatrixH<T>& operator=(const MatrixH<T>& pMatrix);

    void setIdentity();
    void setScale(T pScale);
    void scale(T pScale);
    // declared exceptions of the vector forms: MathException (vector dimension not d)
    void setScale(const Vector<T>& pScale);
    void scale(const Vector<T>& pScale);
    void setTranslation(const Vector<T>& pTranslation);
    void translate(const Vector<T>& pTranslation);

    // block x v + last column x w: w = 1 transforms a point, w = 0 a direction
    // declared exceptions: MathException (vector dimension not d)
    Vector<T> multiply(const Vector<T>& pVector, T pW) const;

    // The inverse of a pure rotation or a pure translation: block transposed,
    // translation negated, last row kept. Not the inverse of a transform that has both.
    virtual Matrix<T> getInverse() const;
    // declared exceptions: MathException (target of another shape)
    virtual void getInverse(Matrix<T>& pResult) const;
    // every diagonal element x replaced by 1 / x, all else copied
    virtual Matrix<T> getInverseScale() const;
    // writes only the diagonal of pResult
    // declared exceptions: MathException (target of another shape)
    virtual void getInverseScale(Matrix<T>& pResult) const;

    // Overwrites the block with the rotation by pAngle (radians) about pAxis
    // (not normalised) for d from 2 to 6; the last row and column stay.
    // declared exceptions: MathException (axis dimension not d, d outside 2 to 6)
    void setRotation(T pAngle, const Vector<T>& pAxis);
    // this = this x rotation: a point is turned before the existing block acts on it
    // declared exceptions: MathException (axis dimension not d, d outside 2 to 6)
    void rotate(T pAngle, const Vector<T>& pAxis);

protected:
    static unsigned int checkedSize(unsigned long pSize);
    void checkVector(const Vector<T>& pVector, const char* pFunction) const;
    void checkTarget(const Matrix<T>& pResult, const char* pFunction) const;
    unsigned int size() const;
};

template <typename T>
unsigned int MatrixH<T>::checkedSize(unsigned long pSize)
{
    if (pSize == 0)
    {
        throw MathException("ERR_MATRIX_ERROR", "homogeneous matrix size must be at least 1", __FILE__, "MatrixH",
                            __LINE__);
    }
    Matrix<T>::valueCount(pSize, pSize, "MatrixH");
    return static_cast<unsigned int>(pSize);
}

template <typename T>
MatrixH<T>::MatrixH()
    : Matrix<T>(4, 4)
{
}

template <typename T>
MatrixH<T>::MatrixH(unsigned long pSize)
    : Matrix<T>(checkedSize(pSize), checkedSize(pSize))
{
}

template <typename T>
MatrixH<T>::MatrixH(unsigned long pSize, T pValue)
    : Matrix<T>(checkedSize(pSize), checkedSize(pSize), pValue)
{
}

template <typename T>
MatrixH<T>::MatrixH(const Matrix<T>& pMatrix)
    : Matrix<T>(pMatrix)
{
    if (this->mDim.x != this->mDim.y)
    {
        throw MathException("ERR_MATRIX_MATRIX_MISMATCH",
                            QString("matrix not NxN. rows: %1 columns: %2 ").arg(this->mDim.x).arg(this->mDim.y),
                            __FILE__, "MatrixH", __LINE__);
    }
    checkedSize(this->mDim.x);
}

template <typename T>
MatrixH<T>::MatrixH(const MatrixH<T>& pMatrix)
    : Matrix<T>(pMatrix)
{
}

template <typename T>
MatrixH<T>::~MatrixH()
{
}

template <typename T>
MatrixH<T>& MatrixH<T>::operator=(const MatrixH<T>& pMatrix)
{
    Matrix<T>::operator=(pMatrix);
    return *this;
}

template <typename T>
unsigned int MatrixH<T>::size() const
{
    return this->mDim.x;
}

template <typename T>
void MatrixH<T>::checkVector(const Vector<T>& pVector, const char* pFunction) const
{
    const unsigned int d = size() - 1;
    if (pVector.dim() != d)
    {
        throw MathException("ERR_VECTOR_MATRIX_MISMATCH",
                            QString("wrong vector dimension. expected: %1 supplied: %2").arg(d).arg(pVector.dim()),
                            __FILE__, pFunction, __LINE__);
    }
}

template <typename T>
void MatrixH<T>::checkTarget(const Matrix<T>& pResult, const char* pFunction) const
{
    if (pResult.dim().x != this->mDim.x || pResult.dim().y != this->mDim.y)
    {
        throw MathException("ERR_MATRIX_MATRIX_MISMATCH",
                            QString("expected matrix dim: %1 supplied dim %2").arg(this->mDim.info(), pResult.dim().info()),
                            __FILE__, pFunction, __LINE__);
    }
}

template <typename T>
void MatrixH<T>::setIdentity()
{
    const unsigned int n = size();
    for (unsigned int i = 0; i < n; ++i)
    {
        for (unsigned int j = 0; j < n; ++j)
        {
            this->mValues[i * n + j] = (i == j) ? T(1) : T(0);
        }
    }
}

template <typename T>
void MatrixH<T>::setScale(T pScale)
{
    const unsigned int n = size();
    for (unsigned int i = 0; i + 1 < n; ++i)
    {
        this->mValues[i * (n + 1)] = pScale;
    }
}

template <typename T>
void MatrixH<T>::scale(T pScale)
{
    const unsigned int n = size();
    for (unsigned int i = 0; i + 1 < n; ++i)
    {
        this->mValues[i * (n + 1)] = this->mValues[i * (n + 1)] * pScale;
    }
}

template <typename T>
void MatrixH<T>::setScale(const Vector<T>& pScale)
{
    checkVector(pScale, "setScale");
    const unsigned int n = size();
    for (unsigned int i = 0; i + 1 < n; ++i)
    {
        this->mValues[i * (n + 1)] = pScale[i];
    }
}

template <typename T>
void MatrixH<T>::scale(const Vector<T>& pScale)
{
    checkVector(pScale, "scale");
    const unsigned int n = size();
    for (unsigned int i = 0; i + 1 < n; ++i)
    {
        this->mValues[i * (n + 1)] = pScale[i] * this->mValues[i * (n + 1)];
    }
}

template <typename T>
void MatrixH<T>::setTranslation(const Vector<T>& pTranslation)
{
    checkVector(pTranslation, "setTranslation");
    const unsigned int n = size();
    const unsigned int d = n - 1;
    for (unsigned int i = 0; i < d; ++i)
    {
        this->mValues[d + i * n] = pTranslation[i];
    }
}

template <typename T>
void MatrixH<T>::translate(const Vector<T>& pTranslation)
{
    checkVector(pTranslation, "translate");
    const unsigned int n = size();
    const unsigned int d = n - 1;
    for (unsigned int i = 0; i < d; ++i)
    {
        this->mValues[d + i * n] = pTranslation[i] + this->mValues[d + i * n];
    }
}

template <typename T>
Vector<T> MatrixH<T>::multiply(const Vector<T>& pVector, T pW) const
{
    checkVector(pVector, "multiply");
    const unsigned int n = size();
    const unsigned int d = n - 1;
    Vector<T> result(d);
    for (unsigned int i = 0; i < d; ++i)
    {
        T& r = result[i];
        for (unsigned int j = 0; j < d; ++j)
        {
            r = pVector[j] * this->mValues[i * n + j] + r;
        }
        r = this->mValues[i * n + d] * pW + r;
    }
    return result;
}

template <typename T>
Matrix<T> MatrixH<T>::getInverse() const
{
    Matrix<T> result(*this);
    getInverse(result);
    return result;
}

template <typename T>
void MatrixH<T>::getInverse(Matrix<T>& pResult) const
{
    checkTarget(pResult, "getInverse");
    if (&pResult == this)
    {
        // the transposed block would read elements already overwritten: read from a copy
        const MatrixH<T> source(*this);
        source.getInverse(pResult);
        return;
    }
    const unsigned int n = size();
    const unsigned int d = n - 1;
    const T* a = this->mValues;
    for (unsigned int i = 0; i < d; ++i)
    {
        for (unsigned int j = 0; j < d; ++j)
        {
            pResult(i, j) = a[j * n + i];
        }
    }
    for (unsigned int i = 0; i < d; ++i)
    {
        pResult(i, d) = -a[i * n + d];
    }
    for (unsigned int j = 0; j < n; ++j)
    {
        pResult(d, j) = a[d * n + j];
    }
}

template <typename T>
Matrix<T> MatrixH<T>::getInverseScale() const
{
    Matrix<T> result(*this);
    const unsigned int n = size();
    for (unsigned int i = 0; i < n; ++i)
    {
        result(i, i) = T(1) / result(i, i);
    }
    return result;
}

template <typename T>
void MatrixH<T>::getInverseScale(Matrix<T>& pResult) const
{
    checkTarget(pResult, "getInverseScale");
    const unsigned int n = size();
    for (unsigned int i = 0; i < n; ++i)
    {
        pResult(i, i) = T(1) / this->mValues[i * (n + 1)];
    }
}

template <typename T>
void MatrixH<T>::setRotation(T pAngle, const Vector<T>& pAxis)
{
    checkVector(pAxis, "setRotation");
    const unsigned int n = size();
    const unsigned int d = n - 1;
    const T c = std::cos(pAngle);
    const T s = std::sin(pAngle);
    if (d < 2 || d > 6)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("orientation not implemented for dimension %1 but only up to dimension %2")
                                .arg(d)
                                .arg(6),
                            __FILE__, "setRotation", __LINE__);
    }
    T* b = this->mValues;
    if (d == 2)
    {
        b[0] = c;
        b[1] = -s;
        b[n] = s;
        b[n + 1] = c;
        return;
    }
    const T* a = pAxis.values();
    for (unsigned int i = 0; i < d; ++i)
    {
        for (unsigned int j = 0; j < d; ++j)
        {
            if (i == j)
            {
                b[i * n + i] = a[i] * a[i] + (T(1) - a[i] * a[i]) * c;
                continue;
            }
            // signed sum over the remaining axes: the sign is that of (j - i)(k - i)(k - j)
            T sum = T(0);
            for (unsigned int k = 0; k < d; ++k)
            {
                if (k == i || k == j)
                {
                    continue;
                }
                const int sign = (int(j) - int(i)) * (int(k) - int(i)) * (int(k) - int(j));
                sum = (sign > 0) ? sum + a[k] : sum - a[k];
            }
            b[i * n + j] = a[i] * a[j] - a[j] * a[i] * c - s * sum;
        }
    }
}

template <typename T>
void MatrixH<T>::rotate(T pAngle, const Vector<T>& pAxis)
{
    checkVector(pAxis, "rotate");
    MatrixH<T> rotation(size());
    rotation.setIdentity();
    rotation.setRotation(pAngle, pAxis);
    *this *= rotation;
}

} // namespace math
} // namespace zor

#endif
