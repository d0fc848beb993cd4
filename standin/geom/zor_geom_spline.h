#ifndef ZOR_GEOM_SPLINE_H
#define ZOR_GEOM_SPLINE_H

#include <QVector>

#include "zor_geom_export.h"
#include "zor_geom_geometry.h"
#include "zor_math_vector.h"

namespace zor
{
namespace geom
{

// A uniform Catmull-Rom spline through its control points, in any dimension. Between each two
// neighbouring control points it is sampled at sSamplesPerSegment points (the first one on the
// earlier control point), and the last control point closes the samples; at the two ends the
// end points are repeated as outer neighbours. One control point gives one sample, none gives
// none: an empty spline is allowed and has no box (both corners zero).
//
// Changes: addControlPoint and clearControlPoints only edit the control points. update()
// recomputes the samples and the box; until then splinePoints(), the box and closestPoint()
// answer for the spline as it was at the last update().
class ZOR_GEOM_EXPORT Spline : public Geometry
{
public:
    static const unsigned int sSamplesPerSegment = 16;

    explicit Spline(unsigned int pDim);
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH": a point not of pDim)
    Spline(unsigned int pDim, const QVector<zor::math::Vector<float>>& pControlPoints);
    ~Spline() override;

    const QVector<zor::math::Vector<float>>& controlPoints() const { return mControlPoints; }
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH": a point not of dim(); nothing changes)
    void addControlPoint(const zor::math::Vector<float>& pPoint);
    void clearControlPoints();

    // recomputes the samples and the box from the control points
    void update();
    // the samples of the last update(), in curve order
    const QVector<zor::math::Vector<float>>& splinePoints() const { return mSplinePoints; }

    // the nearest point of the polyline through the samples
    // declared exceptions: MathException (see Geometry; "ERR_VECTOR_ERROR" without samples)
    float closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult) const override;

private:
    QVector<zor::math::Vector<float>> mControlPoints;
    QVector<zor::math::Vector<float>> mSplinePoints;
};

// An ordered list of splines of one dimension. The group does not own its splines: the host
// keeps them alive while the group refers to them and deletes them itself. The box of the group
// is the box of all its splines' samples and, like theirs, is recomputed by update() (which
// updates every spline first); the nearest point is the nearest over all splines.
class ZOR_GEOM_EXPORT SplineGroup : public Geometry
{
public:
    explicit SplineGroup(unsigned int pDim);
    ~SplineGroup() override;

    unsigned int splineCount() const { return static_cast<unsigned int>(mSplines.size()); }
    // declared exceptions: MathException ("ERR_OUT_OF_BOUNDS": pIndex not below splineCount())
    Spline* spline(unsigned int pIndex) const;
    // declared exceptions: MathException ("ERR_DIMENSION_MISMATCH": null or not of dim(); nothing changes)
    void addSpline(Spline* pSpline);
    void removeSplines();

    void update();

    // declared exceptions: MathException (see Geometry; "ERR_VECTOR_ERROR" when no spline has samples)
    float closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult) const override;

private:
    QVector<Spline*> mSplines;
};

}
}

#endif
