#ifndef ZOR_GEOM_CUBOID_H
#define ZOR_GEOM_CUBOID_H

#include "zor_geom_export.h"
#include "zor_geom_geometry.h"
#include "zor_math_rectangle.h"
#include "zor_math_vector.h"

namespace zor
{
namespace geom
{

// An axis-aligned box of any dimension; its box is itself. A point inside it is its own
// closest point (distance 0), so the cuboid stands for a solid, not for its surface.
class ZOR_GEOM_EXPORT Cuboid : public Geometry
{
public:
    explicit Cuboid(const zor::math::Rectangle<float>& pBox);
    // both corners at zero
    explicit Cuboid(unsigned int pDim);
    ~Cuboid() override;

    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH": a box of another dimension;
    // nothing changes)
    void set(const zor::math::Rectangle<float>& pBox);

    // each component clamped to the box; a component that is NaN stays NaN
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH")
    float closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult) const override;
};

// Closest points of cuboids, through one shared object without state.
class ZOR_GEOM_EXPORT CuboidTools
{
public:
    // the shared object, created at the first call and kept until the program ends
    static CuboidTools* get();

    // Writes into pResult, sized by the caller to pPoint's dimension, the point of pCuboid
    // nearest to pPoint (pPoint itself when it lies inside).
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH")
    void closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult, const Cuboid& pCuboid) const;

private:
    CuboidTools() = default;
};

}
}

#endif
