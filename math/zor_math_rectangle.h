#ifndef ZOR_MATH_RECTANGLE_H
#define ZOR_MATH_RECTANGLE_H

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_vector.h"

namespace zor
{
namespace math
{

// An axis-aligned box of any dimension, given by its lower and upper corner.
// The box owns both corners; copies are deep. The corners are checked only
// when both are given at once (construction from corners, set): the order
// test rejects a pair only when it is reversed in every component.
template <typename T>
class Rectangle
{
public:
    // both corners zero
    Rectangle(unsigned int pDim);
    // declared exceptions: MathException (corner dimensions differ, corners reversed)
    Rectangle(const Vector<T>& pMinPos, const Vector<T>& pMaxPos);
    Rectangle(const Rectangle<T>& pRectangle);
    ~Rectangle();

    // declared exceptions: MathException (corner dimension not the box's, corners reversed)
    void set(const Vector<T>& pMinPos, const Vector<T>& pMaxPos);

    const Vector<T>& minPos() const;
    const Vector<T>& maxPos() const;
    // unchecked: what is written through these is the caller's business
    Vector<T>& minPos();
    Vector<T>& maxPos();

    // declared exceptions: MathException (boxes of different dimensions)
    Rectangle<T>& operator=(const Rectangle<T>& pRectangle);

protected:
    unsigned int mDim;
    Vector<T> mMinPos;
    Vector<T> mMaxPos;
};

template <typename T>
Rectangle<T>::Rectangle(unsigned int pDim)
    : mDim(pDim)
    , mMinPos(pDim)
    , mMaxPos(pDim)
{
}

template <typename T>
Rectangle<T>::Rectangle(const Vector<T>& pMinPos, const Vector<T>& pMaxPos)
    : mDim(pMinPos.dim())
    , mMinPos(pMinPos)
    , mMaxPos(pMaxPos)
{
    if (pMinPos.dim() != pMaxPos.dim())
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("minPos dimension %1 must match maxPos dimension %2")
                                .arg(pMinPos.dim())
                                .arg(pMaxPos.dim()),
                            __FILE__, "Rectangle", __LINE__);
    }
    if (mMinPos > mMaxPos)
    {
        throw MathException("ERR_VECTOR_VECTOR_MISMATCH",
                            QString("minPos %1 must be smaller than maxPos %2").arg(pMinPos.info(), pMaxPos.info()),
                            __FILE__, "Rectangle", __LINE__);
    }
}

template <typename T>
Rectangle<T>::Rectangle(const Rectangle<T>& pRectangle)
    : mDim(pRectangle.mDim)
    , mMinPos(pRectangle.mMinPos)
    , mMaxPos(pRectangle.mMaxPos)
{
}

template <typename T>
Rectangle<T>::~Rectangle()
{
}

template <typename T>
void Rectangle<T>::set(const Vector<T>& pMinPos, const Vector<T>& pMaxPos)
{
    if (pMinPos.dim() != mDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("minPos dimension %1 must match rectangle dimension %2")
                                .arg(pMinPos.dim())
                                .arg(mDim),
                            __FILE__, "set", __LINE__);
    }
    if (pMaxPos.dim() != mDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH",
                            QString("maxPos dimension %1 must match rectangle dimension %2")
                                .arg(pMaxPos.dim())
                                .arg(mDim),
                            __FILE__, "set", __LINE__);
    }
    if (pMaxPos < pMinPos)
    {
        throw MathException("ERR_VECTOR_VECTOR_MISMATCH",
                            QString("maxPos %1 must be larger than minPos %2").arg(pMaxPos.info(), pMinPos.info()),
                            __FILE__, "set", __LINE__);
    }
    if (&pMaxPos == &mMinPos)
    {
        // the new upper corner is the old lower one (as in set(box.maxPos(), box.minPos())):
        // keep it before the lower corner is overwritten
        const Vector<T> maxPos(pMaxPos);
        mMinPos = pMinPos;
        mMaxPos = maxPos;
        return;
    }
    mMinPos = pMinPos;
    mMaxPos = pMaxPos;
}

template <typename T>
const Vector<T>& Rectangle<T>::minPos() const
{
    return mMinPos;
}

template <typename T>
const Vector<T>& Rectangle<T>::maxPos() const
{
    return mMaxPos;
}

template <typename T>
Vector<T>& Rectangle<T>::minPos()
{
    return mMinPos;
}

template <typename T>
Vector<T>& Rectangle<T>::maxPos()
{
    return mMaxPos;
}

template <typename T>
Rectangle<T>& Rectangle<T>::operator=(const Rectangle<T>& pRectangle)
{
    mMinPos = pRectangle.mMinPos;
    mMaxPos = pRectangle.mMaxPos;
    return *this;
}

} // namespace math
} // namespace zor

#endif
