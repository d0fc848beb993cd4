#ifndef ZOR_GEOM_GEOMETRY_H
#define ZOR_GEOM_GEOMETRY_H

#include "zor_geom_export.h"
#include "zor_math_vector.h"

namespace zor
{
namespace geom
{

// Base of every geometry: a body of a fixed dimension in its own object coordinates, with the
// axis-aligned box that holds it and a closest-point query. Each kind keeps its box up to date
// as its own header says. Geometries are owned by the host; nothing in this library or in the
// space library deletes one it is given.
class ZOR_GEOM_EXPORT Geometry
{
public:
    explicit Geometry(unsigned int pDim);
    virtual ~Geometry();

    unsigned int dim() const { return mDim; }
    // corners of the box, dim() components each; both zero while the geometry holds no point
    const zor::math::Vector<float>& minPos() const { return mMinPos; }
    const zor::math::Vector<float>& maxPos() const { return mMaxPos; }

    // Writes into pResult the point of the geometry nearest to pPoint and returns its distance.
    // Both vectors have dim() components (sized by the caller).
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH" for a vector of another
    // dimension, "ERR_VECTOR_ERROR" for a geometry without points or a point that is not finite)
    virtual float closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult) const = 0;

protected:
    // the dimension test of closestPoint, raising "ERR_DIMENSION_MISMATCH" in pFunction
    void checkDim(const zor::math::Vector<float>& pPoint, const zor::math::Vector<float>& pResult, const char* pFunction) const;
    // raises "ERR_VECTOR_ERROR" unless every component is finite
    static void checkFinite(const zor::math::Vector<float>& pPoint, const char* pFunction);
    // raises "ERR_VECTOR_ERROR": there is nothing to be near to
    [[noreturn]] static void throwEmpty(const char* pFunction);

    unsigned int mDim;
    zor::math::Vector<float> mMinPos;
    zor::math::Vector<float> mMaxPos;
};

}
}

#endif
