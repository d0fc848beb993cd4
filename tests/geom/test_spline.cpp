// Splines and spline groups: the curve passes through its control points with a fixed number
// of samples per segment, the empty and one-point splines, the box and its update, nearest
// points on the sampled polyline, and the group's nearest point over its splines.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "zor_geom_spline.h"
#include "zor_math_exception.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

using zor::geom::Spline;
using zor::geom::SplineGroup;
using zor::math::MathException;
using zor::math::Vector;

namespace
{

const unsigned int sSamples = Spline::sSamplesPerSegment;

QVector<Vector<float>> points(std::initializer_list<Vector<float>> pPoints)
{
    return QVector<Vector<float>>(pPoints.begin(), pPoints.end());
}

}

TEST(SplineTest, PassesThroughItsControlPoints)
{
    const QVector<Vector<float>> control = points({vec({0, 0}), vec({1, 2}), vec({3, -1}), vec({4, 4})});
    Spline spline(2, control);
    const QVector<Vector<float>>& samples = spline.splinePoints();
    ASSERT_EQ(samples.size(), qsizetype((control.size() - 1) * sSamples + 1));
    for (qsizetype k = 0; k < control.size(); ++k)
    {
        for (unsigned int d = 0; d < 2; ++d) EXPECT_NEAR(samples[k * sSamples][d], control[k][d], 1e-6f) << "control point " << k;
    }
    // between the control points the curve bends: not every sample lies on the chords
    bool bent = false;
    for (unsigned int s = 1; s < sSamples; ++s)
    {
        const Vector<float>& p = samples[s];
        bent = bent || std::fabs(p[1] - 2.0f * p[0]) > 1e-3f;
    }
    EXPECT_TRUE(bent);
}

TEST(SplineTest, EvenlySpacedPointsAreWalkedAtAnEvenPace)
{
    // between inner control points the uniform curve through evenly spaced points is the chord
    // itself, walked at an even pace: sample s of the middle segment lies at 1 + s / samples
    Spline spline(1, points({vec({0}), vec({1}), vec({2}), vec({3})}));
    for (unsigned int s = 0; s <= sSamples; ++s) EXPECT_FLOAT_EQ(spline.splinePoints()[sSamples + s][0], 1.0f + float(s) / sSamples) << s;
}

TEST(SplineTest, CollinearControlPointsGiveAStraightCurve)
{
    Spline spline(3, points({vec({0, 0, 0}), vec({1, 1, 1}), vec({2, 2, 2})}));
    for (const Vector<float>& sample : spline.splinePoints())
    {
        EXPECT_NEAR(sample[0], sample[1], 1e-6f);
        EXPECT_NEAR(sample[1], sample[2], 1e-6f);
    }
    Vector<float> result(3);
    // nearest point on the polyline: the foot of the perpendicular
    spline.closestPoint(vec({2, 0, 1}), result);
    for (unsigned int d = 0; d < 3; ++d) EXPECT_NEAR(result[d], 1.0f, 1e-5f);
    // beyond the end: the last control point
    EXPECT_NEAR(spline.closestPoint(vec({5, 5, 5}), result), std::sqrt(27.0f), 1e-5f);
    EXPECT_EQ(result, vec({2, 2, 2}));
}

TEST(SplineTest, EmptyAndSinglePointSplines)
{
    Spline empty(3);
    empty.update();
    EXPECT_TRUE(empty.splinePoints().isEmpty());
    EXPECT_EQ(empty.minPos(), vec({0, 0, 0}));
    EXPECT_EQ(empty.maxPos(), vec({0, 0, 0}));
    Vector<float> result(3);
    const zortest::Caught caught = zortest::catchThrown<MathException>([&] { empty.closestPoint(vec({1, 1, 1}), result); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(caught.type, zortest::typeOf<MathException>("ERR_VECTOR_ERROR"));

    Spline single(2, points({vec({3, 4})}));
    ASSERT_EQ(single.splinePoints().size(), 1);
    Vector<float> two(2);
    EXPECT_FLOAT_EQ(single.closestPoint(vec({0, 0}), two), 5.0f);
    EXPECT_EQ(two, vec({3, 4}));
    EXPECT_EQ(single.minPos(), vec({3, 4}));
    EXPECT_EQ(single.maxPos(), vec({3, 4}));
}

TEST(SplineTest, BoxFollowsUpdateOnly)
{
    Spline spline(2, points({vec({0, 0}), vec({1, 1})}));
    EXPECT_EQ(spline.minPos(), vec({0, 0}));
    EXPECT_EQ(spline.maxPos(), vec({1, 1}));

    spline.addControlPoint(vec({5, -2}));
    // edits wait for update(): samples and box are those of the last update
    EXPECT_EQ(spline.splinePoints().size(), qsizetype(sSamples + 1));
    EXPECT_EQ(spline.maxPos(), vec({1, 1}));

    spline.update();
    EXPECT_EQ(spline.splinePoints().size(), qsizetype(2 * sSamples + 1));
    EXPECT_EQ(spline.maxPos()[0], 5.0f);
    EXPECT_EQ(spline.minPos()[1], -2.0f);
    // the box holds every sample, also where the curve swings past its control points
    for (const Vector<float>& sample : spline.splinePoints())
    {
        for (unsigned int d = 0; d < 2; ++d)
        {
            EXPECT_LE(spline.minPos()[d], sample[d]);
            EXPECT_GE(spline.maxPos()[d], sample[d]);
        }
    }

    spline.clearControlPoints();
    spline.update();
    EXPECT_TRUE(spline.splinePoints().isEmpty());
}

TEST(SplineTest, ControlPointsOfAnotherDimensionAreRefused)
{
    const QString dimension = zortest::typeOf<MathException>("ERR_DIMENSION_MISMATCH");
    EXPECT_EQ(zortest::catchThrown<MathException>([] { Spline spline(2, points({vec({0, 0}), vec({1, 1, 1})})); }).type, dimension);
    Spline spline(2);
    EXPECT_EQ(zortest::catchThrown<MathException>([&] { spline.addControlPoint(vec({1})); }).type, dimension);
    EXPECT_TRUE(spline.controlPoints().isEmpty());
}

TEST(SplineGroupTest, NearestOverAllSplines)
{
    Spline low(2, points({vec({0, 0}), vec({10, 0})}));
    Spline high(2, points({vec({0, 5}), vec({10, 5})}));
    Spline empty(2);
    SplineGroup group(2);
    group.addSpline(&empty);
    group.addSpline(&low);
    group.addSpline(&high);
    group.update();
    EXPECT_EQ(group.splineCount(), 3u);
    EXPECT_EQ(group.spline(1), &low);
    EXPECT_EQ(group.minPos(), vec({0, 0}));
    EXPECT_EQ(group.maxPos(), vec({10, 5}));

    Vector<float> result(2);
    EXPECT_NEAR(group.closestPoint(vec({3, 4}), result), 1.0f, 1e-5f);
    EXPECT_NEAR(result[0], 3.0f, 1e-5f);
    EXPECT_NEAR(result[1], 5.0f, 1e-5f);
    EXPECT_NEAR(group.closestPoint(vec({3, 1}), result), 1.0f, 1e-5f);
    EXPECT_NEAR(result[1], 0.0f, 1e-5f);

    // update() of the group updates its splines
    high.addControlPoint(vec({10, 20}));
    group.update();
    EXPECT_EQ(group.maxPos()[1], 20.0f);
}

TEST(SplineGroupTest, RefusedInput)
{
    SplineGroup group(3);
    Vector<float> result(3);
    // no spline, or none with samples: nothing to be near to
    EXPECT_EQ(zortest::catchThrown<MathException>([&] { group.closestPoint(vec({0, 0, 0}), result); }).type, zortest::typeOf<MathException>("ERR_VECTOR_ERROR"));
    Spline empty(3);
    group.addSpline(&empty);
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { group.closestPoint(vec({0, 0, 0}), result); }).thrown);

    Spline flat(2);
    EXPECT_EQ(zortest::catchThrown<MathException>([&] { group.addSpline(&flat); }).type, zortest::typeOf<MathException>("ERR_DIMENSION_MISMATCH"));
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { group.addSpline(nullptr); }).thrown);
    EXPECT_EQ(group.splineCount(), 1u);
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { group.spline(1); }).thrown);

    group.removeSplines();
    EXPECT_EQ(group.splineCount(), 0u);
}
