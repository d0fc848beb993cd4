// Lines: the box of the end points in either order, the nearest point (inside the segment,
// clamped at each end, a segment of zero length), set(), and refused input.

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "geom_test_support.h"
#include "zor_geom_line.h"
#include "zor_math_exception.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

using zor::geom::Line;
using zor::math::MathException;
using zor::math::Vector;

TEST(LineTest, BoxOfTheEndPointsInEitherOrder)
{
    // Neither end is a corner of the box here: the minimum (0, 0, 0) takes x from one end and y
    // from the other, so the box has to be formed component by component.
    const Line forward(vec({1, 0, 0}), vec({0, 2, 0}));
    const Line backward(vec({0, 2, 0}), vec({1, 0, 0}));
    for (const Line* line : {&forward, &backward})
    {
        EXPECT_EQ(line->dim(), 3u);
        EXPECT_EQ(line->minPos(), vec({0, 0, 0}));
        EXPECT_EQ(line->maxPos(), vec({1, 2, 0}));
    }
    // The ends keep the order in which they were given; only the box is sorted.
    EXPECT_EQ(backward.v0(), vec({0, 2, 0}));
    EXPECT_EQ(backward.v1(), vec({1, 0, 0}));
}

TEST(LineTest, ClosestPointIsClampedToTheSegment)
{
    const Line line(vec({0, 0}), vec({4, 0}));
    // Both points beyond the ends are 3 off along the line and 4 across it, so the distance to the
    // end is 5. Without clamping the nearest points would be (-3, 0) and (7, 0), at distance 4.
    expectClosest(line, {
                            {"above the middle", vec({1, 3}), vec({1, 0}), 3},
                            {"on the segment", vec({2, 0}), vec({2, 0}), 0},
                            {"before the first end", vec({-3, 4}), vec({0, 0}), 5},
                            {"past the second end", vec({7, -4}), vec({4, 0}), 5},
                        });

    // a slanted segment in three dimensions: the projection lands between the ends
    const Line slanted(vec({0, 0, 0}), vec({2, 2, 2}));
    Vector<float> result(3);
    // The dot product of the point with the direction is 6 and the squared length is 12, so the
    // projection falls at 0.5 of the way, at (1, 1, 1).
    slanted.closestPoint(vec({2, 0, 1}), result);
    for (unsigned int d = 0; d < 3; ++d) EXPECT_NEAR(result[d], 1.0f, 1e-6f);
}

TEST(LineTest, ZeroLengthIsAPoint)
{
    // The squared length is 0, so a plain projection would divide 0 by 0 and give NaN. The answer
    // must be the shared end point instead.
    const Line point(vec({1, 1, 1}), vec({1, 1, 1}));
    Vector<float> result(3);
    EXPECT_FLOAT_EQ(point.closestPoint(vec({1, 1, 4}), result), 3.0f);
    EXPECT_EQ(result, vec({1, 1, 1}));
    EXPECT_EQ(point.minPos(), point.maxPos());
}

TEST(LineTest, SetMovesTheEndsAndTheBox)
{
    Line line(vec({0, 0}), vec({1, 1}));
    // The first end has the larger x and the smaller y, so each corner of the new box mixes both
    // ends.
    line.set(vec({5, -1}), vec({3, 2}));
    EXPECT_EQ(line.minPos(), vec({3, -1}));
    EXPECT_EQ(line.maxPos(), vec({5, 2}));

    // an end point of another dimension: refused, nothing changes
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { line.set(vec({0, 0, 0}), vec({1, 1, 1})); }).thrown);
    // Here the first end fits and only the second does not. The checks below would notice if the
    // first had been stored before the second was examined.
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { line.set(vec({0, 0}), vec({1, 1, 1})); }).thrown);
    EXPECT_EQ(line.v0(), vec({5, -1}));
    EXPECT_EQ(line.maxPos(), vec({5, 2}));
}

TEST(LineTest, RefusedInput)
{
    const QString dimension = zortest::typeOf<MathException>("ERR_DIMENSION_MISMATCH");
    EXPECT_EQ(zortest::catchThrown<MathException>([] { Line line(vec({0, 0}), vec({1, 1, 1})); }).type, dimension);

    const Line line(vec({0, 0}), vec({1, 0}));
    Vector<float> result(2);
    EXPECT_EQ(zortest::catchThrown<MathException>([&] { line.closestPoint(vec({0, 0, 0}), result); }).type, dimension);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A cuboid clamps an infinite point, but a line refuses it: along this segment the projection
    // would multiply infinity by 0 and get NaN.
    for (const Vector<float>& point : {vec({nan, 0}), vec({0, inf})})
    {
        const zortest::Caught caught = zortest::catchThrown<MathException>([&] { line.closestPoint(point, result); });
        EXPECT_EQ(caught.type, zortest::typeOf<MathException>("ERR_VECTOR_ERROR"));
    }
}
