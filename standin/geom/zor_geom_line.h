#ifndef ZOR_GEOM_LINE_H
#define ZOR_GEOM_LINE_H

#include "zor_geom_export.h"
#include "zor_geom_geometry.h"
#include "zor_math_vector.h"

namespace zor
{
namespace geom
{

// A straight segment between two end points of one dimension; its box is the box of the two
// end points and follows every set(). A segment of zero length is a point.
class ZOR_GEOM_EXPORT Line : public Geometry
{
public:
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH": end points of unequal dimension)
    Line(const zor::math::Vector<float>& pV0, const zor::math::Vector<float>& pV1);
    ~Line() override;

    const zor::math::Vector<float>& v0() const { return mV0; }
    const zor::math::Vector<float>& v1() const { return mV1; }
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH": an end point not of dim();
    // nothing changes)
    void set(const zor::math::Vector<float>& pV0, const zor::math::Vector<float>& pV1);

    // the nearest point of the segment (its projection clamped to the end points)
    // declared exceptions: MathException (see Geometry)
    float closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult) const override;

private:
    void updateBox();

    zor::math::Vector<float> mV0;
    zor::math::Vector<float> mV1;
};

}
}

#endif
