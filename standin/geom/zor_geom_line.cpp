/*
 * Keeps two end points and the box around them in step, and answers nearest-point queries through
 * the shared segment routine once dimension and finiteness are checked.
 */
#include "zor_geom_line.h"

#include <cmath>

#include <QString>

#include "zor_geom_segment.h"
#include "zor_math_exception.h"

using namespace zor::geom;
using zor::math::MathException;
using zor::math::Vector;

namespace
{

// the dimension of a pair of end points, refused when they differ
unsigned int endPointDim(const Vector<float>& pV0, const Vector<float>& pV1, const char* pFunction)
{
    // The constructor calls this while initialising its base, so unequal end points throw before
    // any member is built.
    if (pV0.dim() != pV1.dim())
    {
        throw MathException("ERR_DIMENSION_MISMATCH", QString("end point dimensions %1 and %2 differ").arg(pV0.dim()).arg(pV1.dim()), __FILE__, pFunction, __LINE__);
    }
    return pV0.dim();
}

}

Line::Line(const Vector<float>& pV0, const Vector<float>& pV1)
    : Geometry(endPointDim(pV0, pV1, "Line"))
    , mV0(pV0)
    , mV1(pV1)
{
    updateBox();
}

Line::~Line()
{}

void Line::set(const Vector<float>& pV0, const Vector<float>& pV1)
{
    if (endPointDim(pV0, pV1, "set") != mDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH", QString("end point dimension %1 does not match line dimension %2").arg(pV0.dim()).arg(mDim), __FILE__, "set", __LINE__);
    }
    mV0 = pV0;
    mV1 = pV1;
    updateBox();
}

void Line::updateBox()
{
    for (unsigned int d = 0; d < mDim; ++d)
    {
        mMinPos[d] = std::fmin(mV0[d], mV1[d]);
        mMaxPos[d] = std::fmax(mV0[d], mV1[d]);
    }
}

float Line::closestPoint(const Vector<float>& pPoint, Vector<float>& pResult) const
{
    checkDim(pPoint, pResult, "closestPoint");
    checkFinite(pPoint, "closestPoint");
    // The routine returns a squared distance. For the segment (0, 0) to (4, 0) and the point (7,
    // 4), the projection 28 / 16 = 1.75 is clamped to 1, the result is (4, 0) and the root of 25
    // gives 5.
    return static_cast<float>(std::sqrt(detail::closestOnSegment(mV0.values(), mV1.values(), pPoint.values(), pResult.values(), mDim)));
}
