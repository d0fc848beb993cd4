// Cuboids: closest points by clamping (inside, beside a face, beyond an edge and a corner, in
// several dimensions), replacing the box, the shared tools object and dimension errors.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "geom_test_support.h"
#include "zor_geom_cuboid.h"
#include "zor_math_exception.h"
#include "zor_math_rectangle.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

using zor::geom::Cuboid;
using zor::geom::CuboidTools;
using zor::math::MathException;
using zor::math::Rectangle;
using zor::math::Vector;

TEST(CuboidTest, ClosestPointClampsEachComponent)
{
    // The box is 1 by 2 by 3, so no two axes share an upper bound and a mixed-up axis shows in the
    // clamped point.
    const Cuboid cuboid(Rectangle<float>(vec({0, 0, 0}), vec({1, 2, 3})));
    // Each expected point is the query with its components limited to the box. (4, 6, 1) becomes
    // (1, 2, 1), an offset of (3, 4, 0) and so a distance of 5; (-2, -2, 5) is off by 2 on every
    // axis, which gives sqrt(12). A point inside or on a face comes back unchanged at distance 0.
    expectClosest(cuboid, {
                              {"inside", vec({0.5f, 1, 2}), vec({0.5f, 1, 2}), 0},
                              {"on a face", vec({1, 1, 1}), vec({1, 1, 1}), 0},
                              {"beside a face", vec({0.5f, -4, 1}), vec({0.5f, 0, 1}), 4},
                              {"beyond an edge", vec({4, 6, 1}), vec({1, 2, 1}), 5},
                              {"beyond a corner", vec({-2, -2, 5}), vec({0, 0, 3}), std::sqrt(12.0f)},
                          });
    // the tools answer the same
    Vector<float> fromTools(3);
    CuboidTools::get()->closestPoint(vec({4, 6, 1}), fromTools, cuboid);
    EXPECT_EQ(fromTools, vec({1, 2, 1}));
}

TEST(CuboidTest, AnyDimensionAndInfinitePoints)
{
    const Cuboid plane(Rectangle<float>(vec({8, -1}), vec({12, 1})));
    Vector<float> result(2);
    CuboidTools::get()->closestPoint(vec({0, 0}), result, plane);
    EXPECT_EQ(result, vec({8, 0}));

    const float inf = std::numeric_limits<float>::infinity();
    // An infinite component must end on the finite bound of its side, so infinity gives 12 and
    // minus infinity gives -1. Only the point is checked, not the distance.
    CuboidTools::get()->closestPoint(vec({inf, -inf}), result, plane);
    EXPECT_EQ(result, vec({12, -1}));

    const Cuboid line(Rectangle<float>(vec({-1}), vec({1})));
    Vector<float> one(1);
    line.closestPoint(vec({7}), one);
    EXPECT_EQ(one, vec({1}));
}

TEST(CuboidTest, NaNStaysNaN)
{
    const Cuboid cuboid(Rectangle<float>(vec({0, 0}), vec({1, 1})));
    Vector<float> result(2);
    // A NaN must not turn into one of the bounds, while the other component is still clamped from
    // 3 to 1. The check uses isnan because NaN never compares equal, even to itself.
    cuboid.closestPoint(vec({std::nanf(""), 3}), result);
    EXPECT_TRUE(std::isnan(result[0]));
    EXPECT_EQ(result[1], 1.0f);
}

TEST(CuboidTest, BoxAndSet)
{
    // Built from a dimension alone, the cuboid is a box of zero size at the origin until set()
    // gives it another.
    Cuboid cuboid(3);
    EXPECT_EQ(cuboid.dim(), 3u);
    EXPECT_EQ(cuboid.minPos(), vec({0, 0, 0}));
    EXPECT_EQ(cuboid.maxPos(), vec({0, 0, 0}));

    cuboid.set(Rectangle<float>(vec({-1, -2, -3}), vec({1, 2, 3})));
    EXPECT_EQ(cuboid.minPos(), vec({-1, -2, -3}));
    EXPECT_EQ(cuboid.maxPos(), vec({1, 2, 3}));

    // a box of another dimension is refused and the cuboid keeps its own
    const zortest::Caught caught = zortest::catchThrown<MathException>([&] { cuboid.set(Rectangle<float>(vec({0, 0}), vec({1, 1}))); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(caught.type, zortest::typeOf<MathException>("ERR_DIMENSION_MISMATCH"));
    EXPECT_EQ(cuboid.maxPos(), vec({1, 2, 3}));
}

TEST(CuboidTest, WrongDimensionsAreRefused)
{
    const Cuboid cuboid(Rectangle<float>(vec({0, 0, 0}), vec({1, 1, 1})));
    Vector<float> two(2);
    Vector<float> three(3);
    // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
    // The cases are a short point, a short result, and a point and result that agree with each
    // other but not with the cuboid.
    for (auto operation : {std::function<void()>([&] { cuboid.closestPoint(vec({1, 1}), three); }), std::function<void()>([&] { cuboid.closestPoint(vec({1, 1, 1}), two); }),
                           std::function<void()>([&] { CuboidTools::get()->closestPoint(vec({1, 1}), two, cuboid); })})
    {
        const zortest::Caught caught = zortest::catchThrown<MathException>(operation);
        EXPECT_TRUE(caught.thrown);
        EXPECT_EQ(caught.type, zortest::typeOf<MathException>("ERR_DIMENSION_MISMATCH"));
    }
}

TEST(CuboidTest, ToolsAreOneObject)
{
    EXPECT_NE(CuboidTools::get(), nullptr);
    EXPECT_EQ(CuboidTools::get(), CuboidTools::get());
}
