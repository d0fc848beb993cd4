/*
 * Dense matrix arithmetic over a chosen element type, from element access up to the inverse.
 * Operations check shapes and indices through small helpers that throw a MathException before any
 * element is written, so a refused call leaves its matrices as they were. The inverse rests on a
 * chain: it scales the adjoint by one over the determinant, the adjoint is built from cofactors,
 * and a cofactor is the signed determinant of a minor, which recurses until a closed formula
 * applies. The inner steps of that chain do no square check and rely on their callers for it.
 */
#ifndef ZOR_MATH_MATRIX_H
#define ZOR_MATH_MATRIX_H

#include <cmath>
#include <limits>

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_vector2.h"

// glibc's <sys/sysmacros.h> may define a function-like macro minor(dev); the
// member is declared and called as (minor)(...) so that it never expands.

namespace zor
{
namespace math
{

// A dense row-major matrix whose shape (rows in mDim.x, columns in mDim.y) is
// fixed at construction. The matrix owns its element array; copies are deep
// and results come back by value. Forms that write into a given matrix need
// it to have the result's shape already: it is never reshaped. That matrix
// may be this one itself; the result is then built from a copy.
template <typename T>
class Matrix
{
public:
    // declared exceptions of the shape constructors: MathException (rows x columns beyond 32 bits)
    Matrix(unsigned int pRows, unsigned int pColumns);
    Matrix(const Vector2<unsigned int>& pDim);
    Matrix(unsigned int pRows, unsigned int pColumns, T pValue);
    // Needed because the class holds a raw array: a memberwise copy would make two matrices delete
    // the same elements. Declaring it also leaves the class without move operations, so a returned
    // matrix whose copy is not elided is copied element by element.
    Matrix(const Matrix<T>& pMatrix);
    virtual ~Matrix();

    const Vector2<unsigned int>& dim() const;

    // declared exceptions: MathException (row or column out of bounds)
    const T& operator()(unsigned int pRow, unsigned int pColumn) const;
    T& operator()(unsigned int pRow, unsigned int pColumn);

    Matrix<T>& operator=(T pValue);
    Matrix<T>& operator*=(T pFactor);
    Matrix<T> operator*(T pFactor) const;

    // declared exceptions of the following: MathException
    Matrix<T>& operator=(const Matrix<T>& pMatrix);
    Matrix<T> operator*(const Matrix<T>& pMatrix) const;
    Matrix<T>& operator*=(const Matrix<T>& pMatrix);
    Matrix<T> transpose() const;
    void transpose(Matrix<T>& pResult) const;
    Matrix<T>(minor)(unsigned int pRow, unsigned int pColumn) const;
    T determinant() const;
    Matrix<T> adjoint() const;
    void adjoint(Matrix<T>& pResult) const;
    virtual Matrix<T> inverse() const;
    // The two inverse forms do not call each other. A subclass that changes how one works must
    // override the other as well, or the two will give different results.
    virtual void inverse(Matrix<T>& pResult) const;

protected:
    // rows x columns, refused when it does not fit in 32 bits
    static unsigned int valueCount(unsigned long long pRows, unsigned long long pColumns, const char* pFunction);
    // The check helpers take the name of the calling operation, since the file and line in the
    // exception are those of the check itself; the name is what tells the operations apart.
    void checkIndex(unsigned int pRow, unsigned int pColumn, const char* pFunction) const;
    void checkSquare(const char* pFunction) const;
    // pResult must be rows x columns of pRows x pColumns
    void checkShape(const Matrix<T>& pResult, unsigned int pRows, unsigned int pColumns, const char* pFunction) const;
    // determinant without the square check
    T det() const;
    // the cofactor of (pRow, pColumn): determinant of the minor times (-1)^(row + column)
    T cofactor(unsigned int pRow, unsigned int pColumn) const;

    // Element (row, column) sits at row * mDim.y + column. In a 2 x 3 matrix, (1, 2) is at 1 * 3 +
    // 2 = 5, the last of six.
    T* mValues;
    Vector2<unsigned int> mDim;
    // Always mDim.x * mDim.y, kept so that loops over all elements need only one index. It has to
    // stay in step with mDim and with the length of mValues.
    unsigned int mValueCount;
};

template <typename T>
unsigned int Matrix<T>::valueCount(unsigned long long pRows, unsigned long long pColumns, const char* pFunction)
{
    const unsigned long long max = std::numeric_limits<unsigned int>::max();
    // Dividing the limit avoids relying on a product that may be too large, and the test for zero
    // columns keeps the division defined. With a limit of 4294967295, 65536 x 65536 is refused
    // because 4294967295 / 65536 is 65535, while 65536 x 65535 passes with 4294901760 elements.
    if (pRows > max || pColumns > max || (pColumns != 0 && pRows > max / pColumns))
    {
        throw MathException("ERR_MATRIX_ERROR",
                            QString("matrix too large: rows %1 columns %2 exceed %3 elements")
                                .arg(pRows)
                                .arg(pColumns)
                                .arg(max),
                            __FILE__, pFunction, __LINE__);
    }
    return static_cast<unsigned int>(pRows * pColumns);
}

template <typename T>
Matrix<T>::Matrix(unsigned int pRows, unsigned int pColumns)
    : Matrix(pRows, pColumns, T(0))
{
}

template <typename T>
Matrix<T>::Matrix(const Vector2<unsigned int>& pDim)
    : Matrix(pDim.x, pDim.y, T(0))
{
}

// The count is computed in the initializer list, so a shape that is too large throws before
// anything is allocated. A shape with zero rows or columns is accepted and gives an array of
// length zero, which the destructor can delete like any other.
template <typename T>
Matrix<T>::Matrix(unsigned int pRows, unsigned int pColumns, T pValue)
    : mValues(nullptr)
    , mDim(pRows, pColumns)
    , mValueCount(valueCount(pRows, pColumns, "Matrix"))
{
    mValues = new T[mValueCount];
    for (unsigned int i = 0; i < mValueCount; ++i)
    {
        mValues[i] = pValue;
    }
}

template <typename T>
Matrix<T>::Matrix(const Matrix<T>& pMatrix)
    : mValues(nullptr)
    , mDim(pMatrix.mDim)
    , mValueCount(pMatrix.mValueCount)
{
    mValues = new T[mValueCount];
    for (unsigned int i = 0; i < mValueCount; ++i)
    {
        mValues[i] = pMatrix.mValues[i];
    }
}

template <typename T>
Matrix<T>::~Matrix()
{
    if (mValues != nullptr)
    {
        delete[] mValues;
    }
}

template <typename T>
const Vector2<unsigned int>& Matrix<T>::dim() const
{
    return mDim;
}

template <typename T>
void Matrix<T>::checkIndex(unsigned int pRow, unsigned int pColumn, const char* pFunction) const
{
    if (pRow >= mDim.x)
    {
        throw MathException("ERR_OUT_OF_BOUNDS",
                            QString("row %1 out of bounds. max: %2").arg(pRow).arg(mDim.x - 1u),
                            __FILE__, pFunction, __LINE__);
    }
    if (pColumn >= mDim.y)
    {
        throw MathException("ERR_OUT_OF_BOUNDS",
                            QString("column %1 out of bounds. max: %2").arg(pColumn).arg(mDim.y - 1u),
                            __FILE__, pFunction, __LINE__);
    }
}

// An empty 0 x 0 matrix counts as square and passes.
template <typename T>
void Matrix<T>::checkSquare(const char* pFunction) const
{
    if (mDim.x != mDim.y)
    {
        throw MathException("ERR_MATRIX_ERROR",
                            QString("matrix not square: rows %1 != columns %2").arg(mDim.x).arg(mDim.y),
                            __FILE__, pFunction, __LINE__);
    }
}

// Compares only pResult with the wanted shape and never looks at this matrix's own, so it also
// serves to check the right operand of an assignment or an in-place product.
template <typename T>
void Matrix<T>::checkShape(const Matrix<T>& pResult, unsigned int pRows, unsigned int pColumns,
                           const char* pFunction) const
{
    if (pResult.mDim.x != pRows || pResult.mDim.y != pColumns)
    {
        throw MathException("ERR_MATRIX_MATRIX_MISMATCH",
                            QString("expected rows: %1 columns: %2 supplied rows: %3 columns %4")
                                .arg(pRows)
                                .arg(pColumns)
                                .arg(pResult.mDim.x)
                                .arg(pResult.mDim.y),
                            __FILE__, pFunction, __LINE__);
    }
}

template <typename T>
const T& Matrix<T>::operator()(unsigned int pRow, unsigned int pColumn) const
{
    checkIndex(pRow, pColumn, "operator()");
    // The index cannot wrap around: it is below mValueCount once both bounds are checked, and that
    // count was made to fit when the matrix was built.
    return mValues[pRow * mDim.y + pColumn];
}

template <typename T>
T& Matrix<T>::operator()(unsigned int pRow, unsigned int pColumn)
{
    checkIndex(pRow, pColumn, "operator()");
    return mValues[pRow * mDim.y + pColumn];
}

template <typename T>
Matrix<T>& Matrix<T>::operator=(T pValue)
{
    for (unsigned int i = 0; i < mValueCount; ++i)
    {
        mValues[i] = pValue;
    }
    return *this;
}

template <typename T>
Matrix<T>& Matrix<T>::operator*=(T pFactor)
{
    for (unsigned int i = 0; i < mValueCount; ++i)
    {
        mValues[i] *= pFactor;
    }
    return *this;
}

template <typename T>
Matrix<T> Matrix<T>::operator*(T pFactor) const
{
    Matrix<T> result(*this);
    result *= pFactor;
    return result;
}

template <typename T>
Matrix<T>& Matrix<T>::operator=(const Matrix<T>& pMatrix)
{
    // Unlike copy construction, assignment demands equal shapes, so the array is reused and never
    // reallocated. Assigning a matrix to itself just rewrites each element with its own value.
    checkShape(pMatrix, mDim.x, mDim.y, "operator=");
    for (unsigned int i = 0; i < mValueCount; ++i)
    {
        mValues[i] = pMatrix.mValues[i];
    }
    return *this;
}

template <typename T>
Matrix<T> Matrix<T>::operator*(const Matrix<T>& pMatrix) const
{
    if (mDim.y != pMatrix.mDim.x)
    {
        throw MathException("ERR_MATRIX_MATRIX_MISMATCH",
                            QString("expected rows: %1 supplied rows: %2").arg(mDim.y).arg(pMatrix.mDim.x),
                            __FILE__, "operator*", __LINE__);
    }
    const unsigned int rows = mDim.x;
    const unsigned int inner = mDim.y;
    const unsigned int columns = pMatrix.mDim.y;
    Matrix<T> result(rows, columns);
    for (unsigned int i = 0; i < rows; ++i)
    {
        for (unsigned int j = 0; j < columns; ++j)
        {
            T& r = result.mValues[i * columns + j];
            for (unsigned int k = 0; k < inner; ++k)
            {
                // Accumulates onto the zero the result was constructed with. With an inner size of
                // 0 this line never runs and the product is all zeros.
                r = mValues[i * inner + k] * pMatrix.mValues[k * columns + j] + r;
            }
        }
    }
    return result;
}

template <typename T>
Matrix<T>& Matrix<T>::operator*=(const Matrix<T>& pMatrix)
{
    // Only a square matrix times one of the same shape yields a product that fits the existing
    // array; both checks come before the old values are cleared.
    checkSquare("operator*=");
    checkShape(pMatrix, mDim.x, mDim.y, "operator*=");
    const Matrix<T> left(*this);
    // m *= m: the right factor must be the old value too, not the matrix being overwritten
    const Matrix<T>& right = (&pMatrix == this) ? left : pMatrix;
    const unsigned int n = mDim.x;
    for (unsigned int i = 0; i < mValueCount; ++i)
    {
        mValues[i] = T(0);
    }
    for (unsigned int i = 0; i < n; ++i)
    {
        for (unsigned int j = 0; j < n; ++j)
        {
            T& r = mValues[i * n + j];
            for (unsigned int k = 0; k < n; ++k)
            {
                r = left.mValues[i * n + k] * right.mValues[k * n + j] + r;
            }
        }
    }
    return *this;
}

template <typename T>
Matrix<T> Matrix<T>::transpose() const
{
    Matrix<T> result(mDim.y, mDim.x);
    for (unsigned int i = 0; i < mDim.y; ++i)
    {
        for (unsigned int j = 0; j < mDim.x; ++j)
        {
            // The result has mDim.x columns, so its row stride is mDim.x while the source's is
            // mDim.y. For a 2 x 3 source, element (0, 2) at index 2 goes to (2, 0) at index 2 * 2
            // + 0 = 4.
            result.mValues[i * mDim.x + j] = mValues[j * mDim.y + i];
        }
    }
    return result;
}

template <typename T>
void Matrix<T>::transpose(Matrix<T>& pResult) const
{
    checkShape(pResult, mDim.y, mDim.x, "transpose");
    if (&pResult == this)
    {
        // a square matrix transposed into itself: read from a copy
        const Matrix<T> source(*this);
        source.transpose(pResult);
        return;
    }
    for (unsigned int i = 0; i < mDim.y; ++i)
    {
        for (unsigned int j = 0; j < mDim.x; ++j)
        {
            pResult.mValues[i * mDim.x + j] = mValues[j * mDim.y + i];
        }
    }
}

template <typename T>
auto(Matrix<T>::minor)(unsigned int pRow, unsigned int pColumn) const -> Matrix<T>
{
    checkIndex(pRow, pColumn, "minor");
    // Subtracting 1 cannot wrap below zero, because the index check passes only when there is at
    // least one row and one column.
    Matrix<T> result(mDim.x - 1u, mDim.y - 1u);
    unsigned int next = 0;
    for (unsigned int i = 0; i < mDim.x; ++i)
    {
        if (i == pRow)
        {
            continue;
        }
        for (unsigned int j = 0; j < mDim.y; ++j)
        {
            if (j != pColumn)
            {
                // Kept elements are met in row-major order, so a running index fills the result
                // without gaps. Dropping row 1 and column 1 of a 3 x 3 matrix takes source indices
                // 0, 2, 6 and 8.
                result.mValues[next++] = mValues[i * mDim.y + j];
            }
        }
    }
    return result;
}

// Chooses the formula by the row count alone, so the matrix must be square. The public callers
// check that, and a minor of a square matrix is square again.
template <typename T>
T Matrix<T>::det() const
{
    const T* a = mValues;
    switch (mDim.x)
    {
    case 0:
        // the empty product: a 1 x 1 matrix [a] then has the cofactor 1 and the inverse [1 / a]
        return T(1);
    case 1:
        return a[0];
    case 2:
        return a[0] * a[3] - a[1] * a[2];
    case 3:
        return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
    default:
        break;
    }
    // Expands along row 0 with alternating signs. Each term builds a smaller matrix, so the work
    // grows factorially: a 5 x 5 determinant needs 5 minors of 4 x 4 and, through them, 20 of 3 x
    // 3.
    T sum = T(0);
    for (unsigned int j = 0; j < mDim.y; ++j)
    {
        const T minorDet = (minor)(0, j).det();
        const double term = static_cast<double>(minorDet) * (std::pow(-1.0, static_cast<int>(j)) * a[j]);
        // The sum is formed in double but converted back to T after every term, so T's precision
        // limits the running total.
        sum = static_cast<T>(static_cast<double>(sum) + term);
    }
    return sum;
}

template <typename T>
T Matrix<T>::determinant() const
{
    checkSquare("determinant");
    return det();
}

template <typename T>
T Matrix<T>::cofactor(unsigned int pRow, unsigned int pColumn) const
{
    const T minorDet = (minor)(pRow, pColumn).det();
    return static_cast<T>(static_cast<double>(minorDet) * std::pow(-1.0, static_cast<int>(pRow + pColumn)));
}

template <typename T>
Matrix<T> Matrix<T>::adjoint() const
{
    checkSquare("adjoint");
    Matrix<T> cofactors(mDim.x, mDim.y);
    for (unsigned int i = 0; i < mDim.x; ++i)
    {
        for (unsigned int j = 0; j < mDim.y; ++j)
        {
            cofactors.mValues[i * mDim.y + j] = cofactor(i, j);
        }
    }
    // The adjoint is the transposed cofactor matrix. For rows [1, 2] and [3, 4] the cofactors are
    // [4, -3] and [-2, 1], giving [4, -2] and [-3, 1].
    return cofactors.transpose();
}

template <typename T>
void Matrix<T>::adjoint(Matrix<T>& pResult) const
{
    checkSquare("adjoint");
    checkShape(pResult, mDim.y, mDim.x, "adjoint");
    if (&pResult == this)
    {
        // every cofactor reads the whole matrix: build them from a copy
        const Matrix<T> source(*this);
        source.adjoint(pResult);
        return;
    }
    for (unsigned int i = 0; i < mDim.x; ++i)
    {
        for (unsigned int j = 0; j < mDim.y; ++j)
        {
            // Swapping the indices transposes while writing, so no second matrix is needed and the
            // result equals that of the returning form.
            pResult.mValues[i * mDim.y + j] = cofactor(j, i);
        }
    }
}

template <typename T>
Matrix<T> Matrix<T>::inverse() const
{
    checkSquare("inverse");
    // The 2 x 2 case writes the scaled adjoint directly, without building minors. For rows [1, 2]
    // and [3, 4] in a floating-point T, d is -2 and s is -0.5, giving [-2, 1] and [1.5, -0.5].
    if (mDim.x == 2)
    {
        const T d = mValues[0] * mValues[3] - mValues[1] * mValues[2];
        if (d == T(0))
        {
            throw MathException("ERR_MATRIX_ERROR", "matrix not invertible", __FILE__, "inverse", __LINE__);
        }
        const T s = T(1) / d;
        Matrix<T> result(2, 2);
        result.mValues[0] = mValues[3] * s;
        result.mValues[1] = -mValues[1] * s;
        result.mValues[2] = -mValues[2] * s;
        result.mValues[3] = mValues[0] * s;
        return result;
    }
    const Matrix<T> adj = adjoint();
    const T d = det();
    if (d == T(0))
    {
        throw MathException("ERR_MATRIX_ERROR", "matrix not invertible", __FILE__, "inverse", __LINE__);
    }
    return adj * (T(1) / d);
}

template <typename T>
void Matrix<T>::inverse(Matrix<T>& pResult) const
{
    checkSquare("inverse");
    checkShape(pResult, mDim.y, mDim.x, "inverse");
    // the determinant is tested before pResult is written, so a singular matrix leaves it as it was
    const T d = det();
    if (d == T(0))
    {
        throw MathException("ERR_MATRIX_ERROR", "matrix not invertible", __FILE__, "inverse", __LINE__);
    }
    // When pResult is this matrix, this call overwrites the elements det() reads, which is another
    // reason d has to be computed beforehand.
    adjoint(pResult);
    pResult *= T(1) / d;
}

} // namespace math
} // namespace zor

#endif
