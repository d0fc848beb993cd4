/*
 * Turns control points into a sampled curve and answers nearest-point queries on the polyline
 * through the samples, for one spline or for a list of them. Spline::update() is the only step
 * that carries edited control points over into samples and box; closestPoint() reads the samples
 * alone. SplineGroup::update() refreshes its splines and gathers their samples into one box
 * through the same helper, and its closestPoint() asks each non-empty spline in turn. Both query
 * methods check dimensions and finite input before they touch the result.
 */
#include "zor_geom_spline.h"

#include <cmath>
#include <limits>

#include <QString>

#include "zor_geom_segment.h"
#include "zor_math_exception.h"

using namespace zor::geom;
using zor::math::MathException;
using zor::math::Vector;

namespace
{

// pFunction is the name of the calling method, so the exception reports the caller and not this
// helper.
void checkPointDim(const Vector<float>& pPoint, unsigned int pDim, const char* pFunction)
{
    if (pPoint.dim() != pDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH", QString("point dimension %1 does not match spline dimension %2").arg(pPoint.dim()).arg(pDim), __FILE__, pFunction, __LINE__);
    }
}

// widens the box pMin-pMax by the samples; pEmpty is true while it holds none
void widen(const QVector<Vector<float>>& pPoints, unsigned int pDim, Vector<float>& pMin, Vector<float>& pMax, bool& pEmpty)
{
    for (const Vector<float>& point : pPoints)
    {
        for (unsigned int d = 0; d < pDim; ++d)
        {
            const float v = point.values()[d];
            // The first sample overwrites both corners whatever they hold. Otherwise the zero
            // start would stay in the box: a lone sample at 5 would give 0 to 5 instead of 5 to 5.
            if (pEmpty || v < pMin[d]) pMin[d] = v;
            if (pEmpty || v > pMax[d]) pMax[d] = v;
        }
        // Cleared only after the whole point is done, so that each component of the first sample
        // is seeded.
        pEmpty = false;
    }
}

}

Spline::Spline(unsigned int pDim)
    : Geometry(pDim)
{}

Spline::Spline(unsigned int pDim, const QVector<Vector<float>>& pControlPoints)
    : Geometry(pDim)
{
    // All points are checked before any is stored, because update() reads pDim floats from each of
    // them.
    for (const Vector<float>& point : pControlPoints) checkPointDim(point, pDim, "Spline");
    mControlPoints = pControlPoints;
    update();
}

Spline::~Spline()
{}

void Spline::addControlPoint(const Vector<float>& pPoint)
{
    checkPointDim(pPoint, mDim, "addControlPoint");
    mControlPoints.append(pPoint);
}

void Spline::clearControlPoints()
{
    mControlPoints.clear();
}

void Spline::update()
{
    mSplinePoints.clear();
    const qsizetype count = mControlPoints.size();
    // Four control points give 3 * 16 + 1 = 49 samples. Without the guard an empty spline would
    // ask for a negative capacity.
    if (count > 1) mSplinePoints.reserve((count - 1) * sSamplesPerSegment + 1);
    for (qsizetype k = 0; k + 1 < count; ++k)
    {
        // the segment from p1 to p2 with its outer neighbours p0 and p3 (repeated at the ends)
        const float* p0 = mControlPoints[k > 0 ? k - 1 : 0].values();
        const float* p1 = mControlPoints[k].values();
        const float* p2 = mControlPoints[k + 1].values();
        const float* p3 = mControlPoints[k + 2 < count ? k + 2 : count - 1].values();
        for (unsigned int s = 0; s < sSamplesPerSegment; ++s)
        {
            // t runs from 0 to 15/16 and never reaches 1: the end of a segment is the first sample
            // of the next one, so no control point is sampled twice.
            const double t = double(s) / sSamplesPerSegment;
            const double t2 = t * t;
            const double t3 = t2 * t;
            Vector<float> sample(mDim);
            for (unsigned int d = 0; d < mDim; ++d)
            {
                const double a = p0[d], b = p1[d], c = p2[d], e = p3[d];
                // At t = 0 only 2b remains, halved to b, so the curve passes through p1. For two
                // control points 0 and 1 the ends repeat (a = b = 0, c = e = 1): t = 0.25 gives
                // 0.203125 and t = 0.5 gives 0.5.
                sample[d] = static_cast<float>(0.5 * (2.0 * b + (c - a) * t + (2.0 * a - 5.0 * b + 4.0 * c - e) * t2 + (3.0 * b - a - 3.0 * c + e) * t3));
            }
            mSplinePoints.append(sample);
        }
    }
    // For a single control point the loop above does not run and this is the only sample.
    if (count > 0) mSplinePoints.append(mControlPoints.constLast());

    bool empty = true;
    mMinPos.set(0.0f);
    mMaxPos.set(0.0f);
    widen(mSplinePoints, mDim, mMinPos, mMaxPos, empty);
}

float Spline::closestPoint(const Vector<float>& pPoint, Vector<float>& pResult) const
{
    checkDim(pPoint, pResult, "closestPoint");
    checkFinite(pPoint, "closestPoint");
    const qsizetype count = mSplinePoints.size();
    if (count == 0) throwEmpty("closestPoint");
    const float* point = pPoint.values();
    float* result = pResult.values();
    // One sample forms no segment and the loop below would leave the distance infinite, so it is
    // treated as a segment of length zero.
    if (count == 1)
    {
        return static_cast<float>(std::sqrt(detail::closestOnSegment(mSplinePoints[0].values(), mSplinePoints[0].values(), point, result, mDim)));
    }
    double best = std::numeric_limits<double>::infinity();
    Vector<float> candidate(mDim);
    for (qsizetype k = 0; k + 1 < count; ++k)
    {
        const double squared = detail::closestOnSegment(mSplinePoints[k].values(), mSplinePoints[k + 1].values(), point, candidate.values(), mDim);
        // Squared distances are compared and the root is taken once at the end. With equal
        // distances the earlier segment wins.
        if (squared < best)
        {
            best = squared;
            for (unsigned int d = 0; d < mDim; ++d) result[d] = candidate.values()[d];
        }
    }
    return static_cast<float>(std::sqrt(best));
}

SplineGroup::SplineGroup(unsigned int pDim)
    : Geometry(pDim)
{}

SplineGroup::~SplineGroup()
{}

Spline* SplineGroup::spline(unsigned int pIndex) const
{
    if (pIndex >= mSplines.size())
    {
        throw MathException("ERR_OUT_OF_BOUNDS", QString("spline index %1 out of bounds. count: %2").arg(pIndex).arg(mSplines.size()), __FILE__, "spline", __LINE__);
    }
    return mSplines[pIndex];
}

void SplineGroup::addSpline(Spline* pSpline)
{
    // Null is tested first, since dim() is read through the pointer. The same spline may be added
    // twice; nothing here refuses it.
    if (pSpline == nullptr || pSpline->dim() != mDim)
    {
        throw MathException("ERR_DIMENSION_MISMATCH", QString("spline of dimension %1 does not fit a group of dimension %2").arg(pSpline != nullptr ? QString::number(pSpline->dim()) : QString("none")).arg(mDim), __FILE__, "addSpline", __LINE__);
    }
    mSplines.append(pSpline);
}

void SplineGroup::removeSplines()
{
    // Only the pointers are dropped. The box keeps its last values until update().
    mSplines.clear();
}

void SplineGroup::update()
{
    bool empty = true;
    mMinPos.set(0.0f);
    mMaxPos.set(0.0f);
    for (Spline* spline : mSplines)
    {
        // The spline must be updated before its samples are read, or the box would be built from
        // old ones. The empty flag spans the whole loop, so only the group's first sample seeds
        // the corners.
        spline->update();
        widen(spline->splinePoints(), mDim, mMinPos, mMaxPos, empty);
    }
}

float SplineGroup::closestPoint(const Vector<float>& pPoint, Vector<float>& pResult) const
{
    checkDim(pPoint, pResult, "closestPoint");
    checkFinite(pPoint, "closestPoint");
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    Vector<float> candidate(mDim);
    for (const Spline* spline : mSplines)
    {
        // A spline without samples would throw from its own closestPoint(), and one such member
        // must not fail the whole group.
        if (spline->splinePoints().isEmpty()) continue;
        const float distance = spline->closestPoint(pPoint, candidate);
        // The flag lets the first distance in even if it has overflowed to infinity, which the
        // comparison alone would reject.
        if (found == false || distance < best)
        {
            best = distance;
            pResult = candidate;
            found = true;
        }
    }
    if (found == false) throwEmpty("closestPoint");
    return best;
}
