#ifndef ZOR_GEOM_SEGMENT_H
#define ZOR_GEOM_SEGMENT_H

// Internal to the geometry layer: the nearest point of a segment, shared by lines and the
// polylines of splines.

namespace zor
{
namespace geom
{
namespace detail
{

// Writes into pResult the point of the segment pA-pB nearest to pPoint and returns the squared
// distance; a segment of zero length is the point pA. Computed in double precision so that long
// or short segments lose nothing to float rounding before the result is stored.
inline double closestOnSegment(const float* pA, const float* pB, const float* pPoint, float* pResult, unsigned int pDim)
{
    double along = 0.0;
    double lengthSquared = 0.0;
    for (unsigned int d = 0; d < pDim; ++d)
    {
        const double edge = double(pB[d]) - double(pA[d]);
        along += (double(pPoint[d]) - double(pA[d])) * edge;
        lengthSquared += edge * edge;
    }
    double t = 0.0;
    if (lengthSquared > 0.0) t = along / lengthSquared;
    if (!(t > 0.0)) t = 0.0;
    if (t > 1.0) t = 1.0;
    double squared = 0.0;
    for (unsigned int d = 0; d < pDim; ++d)
    {
        const double c = double(pA[d]) + t * (double(pB[d]) - double(pA[d]));
        pResult[d] = static_cast<float>(c);
        const double delta = double(pResult[d]) - double(pPoint[d]);
        squared += delta * delta;
    }
    return squared;
}

}
}
}

#endif
