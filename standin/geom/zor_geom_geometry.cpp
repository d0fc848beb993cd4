/*
 * Holds what the shapes share: a dimension, a box of that dimension, and the checks a
 * closest-point query can run before it computes, each failing with an exception that names the
 * calling function.
 */
#include "zor_geom_geometry.h"

#include <cmath>

#include <QString>

#include "zor_math_exception.h"

using namespace zor::geom;
using zor::math::MathException;
using zor::math::Vector;

Geometry::Geometry(unsigned int pDim)
    : mDim(pDim)
    , mMinPos(pDim)
    , mMaxPos(pDim)
{}

Geometry::~Geometry()
{}

void Geometry::checkDim(const Vector<float>& pPoint, const Vector<float>& pResult, const char* pFunction) const
{
    // The result is tested as well because callers go on to write mDim components through its raw
    // pointer.
    if (pPoint.dim() != mDim || pResult.dim() != mDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH", QString("geometry dimension %1 point dimension %2 result dimension %3").arg(mDim).arg(pPoint.dim()).arg(pResult.dim()), __FILE__, pFunction, __LINE__);
    }
}

void Geometry::checkFinite(const Vector<float>& pPoint, const char* pFunction)
{
    for (unsigned int d = 0; d < pPoint.dim(); ++d)
    {
        if (std::isfinite(pPoint.values()[d]) == false) throw MathException("ERR_VECTOR_ERROR", QString("point %1 is not finite").arg(pPoint.info()), __FILE__, pFunction, __LINE__);
    }
}

void Geometry::throwEmpty(const char* pFunction)
{
    throw MathException("ERR_VECTOR_ERROR", "geometry holds no point to be near to", __FILE__, pFunction, __LINE__);
}
