/*
 * Answers nearest-point queries on a solid box by clamping each component on its own between the
 * two corners kept in the base class; the shared tools object forwards to the cuboid it is given.
 */
#include "zor_geom_cuboid.h"

#include <cmath>

using namespace zor::geom;
using zor::math::MathException;
using zor::math::Rectangle;
using zor::math::Vector;

Cuboid::Cuboid(const Rectangle<float>& pBox)
    : Geometry(pBox.minPos().dim())
{
    mMinPos = pBox.minPos();
    mMaxPos = pBox.maxPos();
}

Cuboid::Cuboid(unsigned int pDim)
    : Geometry(pDim)
{}

Cuboid::~Cuboid()
{}

void Cuboid::set(const Rectangle<float>& pBox)
{
    // Both corners are tested before either is assigned, so a refused box leaves the old one
    // whole.
    if (pBox.minPos().dim() != mDim || pBox.maxPos().dim() != mDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH", QString("box dimension %1 does not match cuboid dimension %2").arg(pBox.minPos().dim()).arg(mDim), __FILE__, "set", __LINE__);
    }
    mMinPos = pBox.minPos();
    mMaxPos = pBox.maxPos();
}

float Cuboid::closestPoint(const Vector<float>& pPoint, Vector<float>& pResult) const
{
    checkDim(pPoint, pResult, "closestPoint");
    const float* point = pPoint.values();
    const float* lo = mMinPos.values();
    const float* hi = mMaxPos.values();
    float* result = pResult.values();
    double squared = 0.0;
    // With a box from 0 to 2 on both axes, the point (5, 6) gives (2, 2), the deltas are -3 and
    // -4, and the distance is 5. A NaN component makes the distance NaN too.
    for (unsigned int d = 0; d < mDim; ++d)
    {
        const float p = point[d];
        // written so that NaN falls through both tests unchanged
        result[d] = p < lo[d] ? lo[d] : (p > hi[d] ? hi[d] : p);
        const double delta = double(result[d]) - double(p);
        squared += delta * delta;
    }
    return static_cast<float>(std::sqrt(squared));
}

CuboidTools* CuboidTools::get()
{
    static CuboidTools sCuboidTools;
    return &sCuboidTools;
}

void CuboidTools::closestPoint(const Vector<float>& pPoint, Vector<float>& pResult, const Cuboid& pCuboid) const
{
    pCuboid.closestPoint(pPoint, pResult);
}
