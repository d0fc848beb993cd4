// Space shapes: world boxes under translation, scale and turns (exact under any rotation),
// the transforms and their inverse, object boxes of the four kinds, orientation and scale
// errors with every matrix unchanged, closest points in world coordinates, the text form,
// replacing the geometry, shapes without geometry, and the assertions.

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "zor_geom_cuboid.h"
#include "zor_geom_line.h"
#include "zor_geom_mesh.h"
#include "zor_geom_spline.h"
#include "zor_math_exception.h"
#include "zor_math_matrixh.h"
#include "zor_math_quaternion.h"
#include "zor_math_rectangle.h"
#include "zor_space_exception.h"
#include "zor_space_neighbors.h"
#include "zor_space_shape.h"
#include "zor_test_exceptions.h"
#include "zor_test_meshes.h"
#include "zor_test_vectors.h"

using zor::geom::Cuboid;
using zor::geom::Line;
using zor::geom::Mesh;
using zor::geom::Spline;
using zor::geom::SplineGroup;
using zor::math::MathException;
using zor::math::Matrix;
using zor::math::MatrixH;
using zor::math::Quaternion;
using zor::math::Rectangle;
using zor::math::Vector;
using namespace zor::space;

namespace
{

// Tests a shape that places a geometry in the world through translation, orientation and scale
// matrices. Each test builds a geometry on the stack, passes its address to a shape, calls setters
// and compares the resulting boxes, matrices or points with values worked out by hand. The shape
// holds a pointer to the geometry but its own copy of the object box, so a changed geometry shows
// after updateAABB. Failures take three forms: exceptions caught with catchThrown, a message on
// standard output, and a stop of the process in the death tests. Where a refusal must change
// nothing, a snapshot of the matrices from before the call is compared with one from after it.
const float sPi = float(M_PI);

// The number of values in the lists sets the dimension. The result must be kept in a named
// variable that outlives the shape, since the shape is given its address.
Cuboid box(std::initializer_list<float> pMin, std::initializer_list<float> pMax)
{
    return Cuboid(Rectangle<float>(vec(pMin), vec(pMax)));
}

// With the default tolerance of 0 the corners must match exactly. Both lists need the same number
// of values, as the loop runs over the dimension of pMin alone.
void expectBox(const Rectangle<float>& pBox, std::initializer_list<float> pMin, std::initializer_list<float> pMax, float pTolerance = 0.0f)
{
    const Vector<float> low = vec(pMin);
    const Vector<float> high = vec(pMax);
    // A wrong dimension ends this helper before the loop could index past the end of a corner, but
    // the calling test goes on.
    ASSERT_EQ(pBox.minPos().dim(), low.dim());
    for (unsigned int d = 0; d < low.dim(); ++d)
    {
        EXPECT_NEAR(pBox.minPos()[d], low[d], pTolerance) << "lower corner " << d;
        EXPECT_NEAR(pBox.maxPos()[d], high[d], pTolerance) << "upper corner " << d;
    }
}

void expectIdentity(const Matrix<float>& pMatrix, float pTolerance)
{
    for (unsigned int i = 0; i < pMatrix.dim().x; ++i)
    {
        for (unsigned int j = 0; j < pMatrix.dim().y; ++j) EXPECT_NEAR(pMatrix(i, j), i == j ? 1.0f : 0.0f, pTolerance) << i << ", " << j;
    }
}

// Compares exactly, without tolerance: a refused operation must leave the very same values, not
// merely close ones. Sizes are compared first so that no index runs outside the smaller matrix.
bool sameMatrix(const Matrix<float>& pA, const Matrix<float>& pB)
{
    if (pA.dim().x != pB.dim().x || pA.dim().y != pB.dim().y) return false;
    for (unsigned int i = 0; i < pA.dim().x; ++i)
    {
        for (unsigned int j = 0; j < pA.dim().y; ++j)
        {
            if (pA(i, j) != pB(i, j)) return false;
        }
    }
    return true;
}

// every matrix of the shape, to check that a refused operation changed none
struct Matrices
{
    explicit Matrices(const SpaceShape& pShape)
        : mTranslation(pShape.translation())
        , mOrientation(pShape.orientation())
        , mScale(pShape.scale())
        , mMatrix(pShape.matrix())
        , mW2o(pShape.w2oMatrix())
    {}
    bool operator==(const Matrices& pOther) const
    {
        return sameMatrix(mTranslation, pOther.mTranslation) && sameMatrix(mOrientation, pOther.mOrientation) && sameMatrix(mScale, pOther.mScale) && sameMatrix(mMatrix, pOther.mMatrix) &&
            sameMatrix(mW2o, pOther.mW2o);
    }
    // Held by value, not by reference. A reference would follow the shape, and the comparison
    // after an operation would then compare the shape with itself.
    MatrixH<float> mTranslation, mOrientation, mScale, mMatrix, mW2o;
};

}

TEST(SpaceShapeTest, NewShapeHasIdentityTransforms)
{
    Cuboid cuboid = box({0, 0, 0}, {1, 2, 3});
    SpaceShape shape(&cuboid);
    EXPECT_EQ(shape.dim(), 3u);
    EXPECT_EQ(shape.geometry(), &cuboid);
    for (const MatrixH<float>* matrix : {&shape.translation(), &shape.orientation(), &shape.scale(), &shape.matrix(), &shape.o2wMatrix(), &shape.w2oMatrix()})
    {
        // Homogeneous matrices have one row and column more than the shape has dimensions, so 3
        // gives 4.
        ASSERT_EQ(matrix->dim().x, 4u);
        expectIdentity(*matrix, 0.0f);
    }
    expectBox(shape.ocAABB(), {0, 0, 0}, {1, 2, 3});
    expectBox(shape.AABB(), {0, 0, 0}, {1, 2, 3});
}

TEST(SpaceShapeTest, WorldBoxFollowsTheTransforms)
{
    Cuboid cuboid = box({0, 0, 0}, {1, 2, 3});
    SpaceShape shape(&cuboid);

    shape.setPosition(vec({1, 2, 3}));
    // Each corner is moved by (1, 2, 3): the upper corner (1, 2, 3) becomes (2, 4, 6).
    expectBox(shape.AABB(), {1, 2, 3}, {2, 4, 6});
    EXPECT_EQ(shape.position(), vec({1, 2, 3}));
    // The translation sits in the last column: rows 0, 1 and 2 of column 3 hold 1, 2 and 3.
    for (unsigned int i = 0; i < 3; ++i) EXPECT_EQ(shape.translation()(i, 3), float(i + 1));
    // Small whole numbers are exact in float, so the inverse of a pure move is checked without
    // tolerance.
    expectIdentity(shape.w2oMatrix() * shape.matrix(), 0.0f);

    // changePosition adds to the current position, (1, 2, 3) + (-1, -2, -3) = (0, 0, 0), while
    // setPosition replaces it.
    shape.changePosition(vec({-1, -2, -3}));
    EXPECT_EQ(shape.position(), vec({0, 0, 0}));
    shape.setScale(2.0f);
    expectBox(shape.AABB(), {0, 0, 0}, {2, 4, 6});
    // changeScale multiplies the current scale, 2 * 0.5 = 1, which brings back the box of the
    // unscaled shape.
    shape.changeScale(0.5f);
    expectBox(shape.AABB(), {0, 0, 0}, {1, 2, 3});
    // the object box never moves
    expectBox(shape.ocAABB(), {0, 0, 0}, {1, 2, 3});

    // One factor for each axis: the upper corner (1, 2, 3) becomes (1 * 1, 2 * 2, 3 * 3) = (1, 4,
    // 9). The factor (2, 1, 1) that follows doubles the first axis alone.
    shape.setScale(vec({1, 2, 3}));
    expectBox(shape.AABB(), {0, 0, 0}, {1, 4, 9});
    shape.changeScale(vec({2, 1, 1}));
    expectBox(shape.AABB(), {0, 0, 0}, {2, 4, 9});
    // Back to scale 1, so that the turns below start from the plain 1 by 2 by 3 box.
    shape.setScale(1.0f);

    // a quarter turn about the third axis
    shape.setOrientation(sPi / 2, vec({0, 0, 1}));
    // A quarter turn takes (x, y) to (-y, x), so y in [0, 2] gives x in [-2, 0] and x in [0, 1]
    // gives y in [0, 1]. The tolerance is needed because the cosine of the float quarter turn is
    // not exactly 0.
    expectBox(shape.AABB(), {-2, 0, 0}, {0, 1, 3}, 1e-6f);
    // turned on by a quarter: half a turn
    shape.changeOrientation(sPi / 2, vec({0, 0, 1}));
    // The two quarter turns add up and take (x, y) to (-x, -y), hence [-1, 0] on the first axis
    // and [-2, 0] on the second. Had the second call replaced the first, the box would be that of
    // the quarter turn again.
    expectBox(shape.AABB(), {-1, -2, 0}, {0, 0, 3}, 1e-6f);
}

TEST(SpaceShapeTest, TurnedBoxEnclosesTheShape)
{
    // a two-dimensional box turned by an eighth: its corners reach out to sqrt(2) on both axes
    Cuboid square = box({-1, -1}, {1, 1});
    SpaceShape flat(&square);
    // The corner (1, 1) has length sqrt(2) and lands on an axis after an eighth of a turn. The
    // square is symmetric about the origin, so the sense of the turn does not affect the expected
    // box.
    flat.setOrientation(sPi / 4, vec({0, 1}));
    expectBox(flat.AABB(), {-1.41421f, -1.41421f}, {1.41421f, 1.41421f}, 1e-5f);

    // random turns, scales and moves in three dimensions: every corner of the object box lies in
    // the world box, and every face of the world box is touched by a corner
    Cuboid cuboid = box({-1, 0, 2}, {3, 1, 5});
    SpaceShape shape(&cuboid);
    // The fixed seed repeats the same rounds on every run, so a failure reported with its round
    // number can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int round = 0; round < 200; ++round)
    {
        // the rotation takes its axis as given: a unit axis makes it a rotation
        Vector<float> axis = vec({unit(random), unit(random), unit(random)});
        axis /= axis.length();
        shape.setOrientation(unit(random) * sPi, axis);
        // The factors stay within [0.5, 1.5], [1, 3] and [0.25, 0.75]. None can reach 0, which
        // would leave the matrix without an inverse for the check at the end of the round.
        shape.setScale(vec({1 + unit(random) * 0.5f, 2 + unit(random), 0.5f + unit(random) * 0.25f}));
        shape.setPosition(vec({unit(random) * 10, unit(random) * 10, unit(random) * 10}));
        const Rectangle<float> world = shape.AABB();
        // Starting from the infinities, the first mapped corner sets both extremes.
        Vector<float> lowest(3, INFINITY);
        Vector<float> highest(3, -INFINITY);
        for (int corner = 0; corner < 8; ++corner)
        {
            Vector<float> point(3);
            // Bit d of the corner number picks the upper or the lower bound on axis d. Corner 5 is
            // binary 101: upper on axes 0 and 2, lower on axis 1, which gives the point (3, 0, 5).
            for (unsigned int d = 0; d < 3; ++d) point[d] = (corner >> d) & 1 ? cuboid.maxPos()[d] : cuboid.minPos()[d];
            // The 1.0f is the homogeneous coordinate; with 0 the translation would drop out and
            // the corner would miss the world box.
            const Vector<float> mapped = shape.matrix().multiply(point, 1.0f);
            for (unsigned int d = 0; d < 3; ++d)
            {
                lowest[d] = std::min(lowest[d], mapped[d]);
                highest[d] = std::max(highest[d], mapped[d]);
            }
        }
        for (unsigned int d = 0; d < 3; ++d)
        {
            // Float rounding grows with the size of the coordinates, so the tolerance does too:
            // for bounds -10 and 10 it is 1e-5 * 21 = 2.1e-4.
            const float tolerance = 1e-5f * (1 + std::fabs(lowest[d]) + std::fabs(highest[d]));
            // Equality with the extremes checks both directions at once: a smaller box would leave
            // a corner outside, and a larger one would have a face that no corner touches.
            ASSERT_NEAR(world.minPos()[d], lowest[d], tolerance) << "round " << round;
            ASSERT_NEAR(world.maxPos()[d], highest[d], tolerance) << "round " << round;
        }
        // and the inverse undoes it all
        expectIdentity(shape.w2oMatrix() * shape.matrix(), 1e-5f);
    }
}

TEST(SpaceShapeTest, ObjectBoxesOfTheKinds)
{
    Line forward(vec({1, 0, 0}), vec({0, 2, 0}));
    Line backward(vec({0, 2, 0}), vec({1, 0, 0}));
    // Neither end of the segment is the lower corner: (1, 0, 0) has the smaller y and (0, 2, 0)
    // the smaller x. The box must therefore take minimum and maximum by component, whichever end
    // comes first.
    for (Line* line : {&forward, &backward})
    {
        const LineShape shape(line);
        expectBox(shape.ocAABB(), {0, 0, 0}, {1, 2, 0});
    }

    Mesh mesh(zortest::sphere(2, 3.0));
    const MeshShape meshShape(&mesh);
    EXPECT_EQ(meshShape.dim(), 3u);
    EXPECT_EQ(meshShape.ocAABB().minPos(), mesh.minPos());
    EXPECT_EQ(meshShape.ocAABB().maxPos(), mesh.maxPos());

    // a spline shape brings its spline up to date and holds all of its samples
    Spline spline(2);
    spline.addControlPoint(vec({0, 0}));
    spline.addControlPoint(vec({4, 1}));
    spline.addControlPoint(vec({2, -3}));
    const SplineShape splineShape(&spline);
    // Three control points span two segments, and the sample where they meet is counted once,
    // hence the + 1. No update is called here, so these samples come from building the shape.
    EXPECT_EQ(spline.splinePoints().size(), qsizetype(2 * Spline::sSamplesPerSegment + 1));
    EXPECT_EQ(splineShape.ocAABB().minPos(), spline.minPos());
    EXPECT_EQ(splineShape.ocAABB().maxPos(), spline.maxPos());

    Spline other(2);
    other.addControlPoint(vec({-5, 7}));
    SplineGroup group(2);
    group.addSpline(&spline);
    group.addSpline(&other);
    const SplineGroupShape groupShape(&group);
    // The group box joins the boxes of its splines: -5 and 7 come from the single point of the
    // second spline, the upper x from the first.
    EXPECT_EQ(groupShape.ocAABB().minPos()[0], -5.0f);
    EXPECT_EQ(groupShape.ocAABB().maxPos()[1], 7.0f);
    EXPECT_EQ(groupShape.ocAABB().maxPos()[0], spline.maxPos()[0]);
}

// Here the geometry exists but holds no points, and building fails with a MathException. A null
// geometry is a different case and raises a SpaceException.
TEST(SpaceShapeTest, KindsWithoutPointsFailToBuild)
{
    const QString reversed = zortest::typeOf<MathException>("ERR_VECTOR_VECTOR_MISMATCH");
    Spline empty(3);
    Mesh noMesh;
    SplineGroup emptyGroup(3);
    // A group that does have a member still has no points when that member is empty, so it must
    // fail in the same way as the group without members.
    SplineGroup groupOfEmpty(3);
    groupOfEmpty.addSpline(&empty);
    const std::function<void()> builds[] = {[&] { SplineShape shape(&empty); }, [&] { MeshShape shape(&noMesh); }, [&] { SplineGroupShape shape(&emptyGroup); },
                                            [&] { SplineGroupShape shape(&groupOfEmpty); }};
    for (const auto& build : builds) EXPECT_EQ(zortest::catchThrown<MathException>(build).type, reversed);
}

TEST(SpaceShapeTest, ObjectBoxChangesOnlyThroughUpdate)
{
    Line segment(vec({0, 0}), vec({1, 1}));
    LineShape shape(&segment);
    // The shape is not told of this change: it keeps the box computed when it was built until
    // updateAABB reads the segment again.
    segment.set(vec({-2, 0}), vec({1, 5}));
    expectBox(shape.ocAABB(), {0, 0}, {1, 1});
    shape.updateAABB();
    expectBox(shape.ocAABB(), {-2, 0}, {1, 5});
    expectBox(shape.AABB(), {-2, 0}, {1, 5});

    // the plain shape takes the geometry's box; with another dimension only the shared components
    Cuboid cuboid = box({1, 2, 3}, {4, 5, 6});
    // The second argument sets the dimension of the shape. The third component of the box, 3 to 6,
    // is dropped.
    SpaceShape flat(&cuboid, 2);
    expectBox(flat.ocAABB(), {1, 2}, {4, 5});
}

TEST(SpaceShapeTest, OrientationErrorsLeaveEveryMatrix)
{
    struct Case
    {
        unsigned int dim;
        const char* message;
    };
    // The dimensions just outside the supported range, one below 2 and one above 6. The text is
    // the same for both apart from the number.
    for (const Case c : {Case{1, "orientation not implemented for dimension 1 but only up to dimension 6"}, Case{7, "orientation not implemented for dimension 7 but only up to dimension 6"}})
    {
        Cuboid cuboid(Rectangle<float>(Vector<float>(c.dim, 0.0f), Vector<float>(c.dim, 1.0f)));
        SpaceShape shape(&cuboid);
        // Moves the shape away from the identity first; otherwise an operation that wrongly reset
        // the matrices would go unnoticed.
        shape.setPosition(Vector<float>(c.dim, 2.0f));
        const Matrices before(shape);
        // The axis has the dimension of the shape, so the assertion on the axis dimension does not
        // stop the process before the exception is raised.
        const Vector<float> axis(c.dim, 1.0f);
        for (const std::function<void()>& turn : {std::function<void()>([&] { shape.setOrientation(1.0f, axis); }), std::function<void()>([&] { shape.changeOrientation(1.0f, axis); })})
        {
            const zortest::Caught caught = zortest::catchThrown<MathException>(turn);
            EXPECT_EQ(caught.type, zortest::typeOf<MathException>("ERR_DIMENSION_MISMATCH")) << c.dim;
            EXPECT_EQ(caught.message, QString(c.message));
            EXPECT_TRUE(Matrices(shape) == before) << c.dim;
        }
    }
}

TEST(SpaceShapeTest, QuaternionOrientation)
{
    Cuboid cuboid = box({0, 0, 0}, {1, 2, 3});
    SpaceShape shape(&cuboid);
    // a quarter turn about the third axis, as a quaternion
    shape.setOrientation(Quaternion<float>(std::cos(sPi / 4), 0, 0, std::sin(sPi / 4)));
    // A quaternion holds half the angle: a quarter turn about the third axis is (cos 45°, 0, 0,
    // sin 45°), about (0.707, 0, 0, 0.707). The box must equal that of the same turn given as
    // angle and axis.
    expectBox(shape.AABB(), {-2, 0, 0}, {0, 1, 3}, 1e-6f);
    expectIdentity(shape.w2oMatrix() * shape.matrix(), 1e-6f);

    // a two-dimensional shape refuses it and keeps every matrix
    Cuboid square = box({0, 0}, {1, 1});
    SpaceShape flat(&square);
    // A position and a turn give the matrices values that differ from the identity, so an unwanted
    // reset would show in the comparison.
    flat.setPosition(vec({3, 4}));
    flat.setOrientation(0.5f, vec({0, 0}));
    const Matrices before(flat);
    // Even the quaternion that turns nothing is refused, so it is the dimension that decides and
    // not the value.
    const zortest::Caught caught = zortest::catchThrown<MathException>([&] { flat.setOrientation(Quaternion<float>(1, 0, 0, 0)); });
    EXPECT_EQ(caught.type, zortest::typeOf<MathException>("ERR_MATRIX_MATRIX_MISMATCH"));
    EXPECT_TRUE(Matrices(flat) == before);
}

TEST(SpaceShapeTest, ChangeScaleWithAWrongVectorReportsAndKeepsTheScale)
{
    Cuboid cuboid = box({0, 0, 0}, {1, 1, 1});
    SpaceShape shape(&cuboid);
    shape.setScale(vec({2, 3, 4}));
    const Matrices before(shape);
    // This error is printed and the call returns normally, so the output has to be captured around
    // it. The capture ends right after the call, before the text is checked.
    testing::internal::CaptureStdout();
    shape.changeScale(vec({2, 2}));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("wrong vector dimension. expected: 3 supplied: 2"), std::string::npos) << printed;
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_TRUE(Matrices(shape) == before);
}

TEST(SpaceShapeTest, ClosestPointInWorldCoordinates)
{
    // the unit cube moved by (5, 0, 0)
    Cuboid cube = box({0, 0, 0}, {1, 1, 1});
    SpaceShape moved(&cube);
    moved.changePosition(vec({5, 0, 0}));
    // The caller supplies the result vector, and it must already have the dimension of the shape.
    Vector<float> result(3);
    // In object coordinates the query is (5, 0.5, 0.5). The nearest point of the unit cube is (1,
    // 0.5, 0.5), and moving it back by 5 gives (6, 0.5, 0.5).
    moved.closestPoint(vec({10, 0.5f, 0.5f}), result);
    EXPECT_EQ(result, vec({6, 0.5f, 0.5f}));

    // a segment scaled by 2, turned a quarter and moved: from (1, 1, 0) to (1, 3, 0) in the world
    Line segment(vec({0, 0, 0}), vec({1, 0, 0}));
    LineShape line(&segment);
    // Scaling takes the far end (1, 0, 0) to (2, 0, 0), the turn takes that to (0, 2, 0), and the
    // move to (1, 3, 0).
    line.setScale(2.0f);
    line.setOrientation(sPi / 2, vec({0, 0, 1}));
    line.setPosition(vec({1, 1, 0}));
    // The foot of this query lies inside the segment, at (1, 2, 0). The next query, (1, 10, 0),
    // lies beyond the end, so the result must stop at y = 3.
    line.closestPoint(vec({5, 2, 0}), result);
    for (unsigned int d = 0; d < 3; ++d) EXPECT_NEAR(result[d], (vec({1, 2, 0}))[d], 1e-5f);
    line.closestPoint(vec({1, 10, 0}), result);
    EXPECT_NEAR(result[1], 3.0f, 1e-5f);

    // a mesh shape: a point inside the turned, moved sphere maps to its surface
    Mesh mesh(zortest::sphere(3));
    MeshShape sphere(&mesh);
    // Equal factors keep the mesh a sphere, now of radius 2, so the expected distance from its
    // centre is the same in every direction.
    sphere.setScale(vec({2, 2, 2}));
    sphere.setOrientation(1.0f, vec({float(M_SQRT1_2), float(M_SQRT1_2), 0}));
    sphere.setPosition(vec({0, 0, 10}));
    sphere.closestPoint(vec({0, 0, 10.5f}), result);
    // The flat triangles run slightly inside the sphere between their corners, so the distance may
    // fall a little short of 2.
    EXPECT_NEAR((result - vec({0, 0, 10})).length(), 2.0f, 0.02f);

    // vectors of another dimension are refused
    Vector<float> two(2);
    // First the query has the wrong dimension, then the result vector; each must be refused on its
    // own.
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { moved.closestPoint(vec({1, 1}), result); }).thrown);
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { moved.closestPoint(vec({1, 1, 1}), two); }).thrown);
}

TEST(SpaceShapeTest, TextForm)
{
    Cuboid square = box({0, 0}, {1, 2});
    SpaceShape shape(&square);
    // A shape of dimension 2 has homogeneous 3 by 3 matrices, so every block of the text has three
    // rows.
    const QString identity = "|1|0|0|\n|0|1|0|\n|0|0|1|\n";
    const QString expected = "translation : \n" + identity + "rotation : \n" + identity + "scale : \n" + identity + "transformation matrix : \n" + identity + "AABB : [     0     0  ] [     1     2  ]\n";
    EXPECT_EQ(shape.info(0), expected);
    // One more level of depth adds the neighbours, which are themselves written at depth 0.
    EXPECT_EQ(shape.info(1), expected + "\nNeighbors\n" + shape.neighbors()->info(0));
    // A negative depth sets no limit on the output; here that is the same text as depth 1.
    EXPECT_EQ(shape.info(-1), shape.info(1));

    // three significant digits
    shape.setPosition(vec({1.23456f, -0.5f}));
    // 1.23456 is cut to 1.23, while -0.5 is not filled up with zeros.
    EXPECT_TRUE(shape.info(0).startsWith("translation : \n|1|0|1.23|\n|0|1|-0.5|\n"));
}

TEST(SpaceShapeTest, SetGeometryFollowsTheKind)
{
    Mesh first(zortest::sphere(1));
    Mesh second(zortest::sphere(1, 5.0));
    MeshShape shape(&first);
    shape.setGeometry(&second);
    EXPECT_EQ(shape.geometry(), &second);
    // the box waits for updateAABB, which then reads the new mesh
    EXPECT_EQ(shape.ocAABB().maxPos(), first.maxPos());
    shape.updateAABB();
    // The two spheres have radius 1 and 5, so a box still read from the first mesh could not pass.
    EXPECT_EQ(shape.ocAABB().maxPos(), second.maxPos());

    // another kind, or none, does not fit: refused, nothing changes
    Line segment(vec({0, 0, 0}), vec({1, 1, 1}));
    Spline spline(3);
    Cuboid cuboid = box({0, 0, 0}, {1, 1, 1});
    Mesh third(zortest::sphere(0));
    LineShape line(&segment);
    // A shape together with a geometry that it must refuse.
    struct Case
    {
        SpaceShape* shape;
        zor::geom::Geometry* geometry;
    };
    // The spline needs a point before the shape is built on it, since building on an empty spline
    // throws.
    spline.addControlPoint(vec({0, 0, 0}));
    SplineShape filled(&spline);
    for (const Case c : {Case{&shape, &segment}, Case{&shape, nullptr}, Case{&line, &third}, Case{&filled, &cuboid}})
    {
        // Geometry and box are noted before the refused call, for comparison after it.
        zor::geom::Geometry* held = c.shape->geometry();
        const Rectangle<float> box = c.shape->ocAABB();
        const zortest::Caught caught = zortest::catchThrown<SpaceException>([&] { c.shape->setGeometry(c.geometry); });
        EXPECT_EQ(caught.type, zortest::typeOf<SpaceException>("ERR_SPACE"));
        EXPECT_EQ(caught.message, QString("geometry does not fit the shape's kind"));
        EXPECT_EQ(caught.function, QString("setGeometry"));
        EXPECT_EQ(c.shape->geometry(), held);
        // Recomputing the box shows that the shape still reads its old geometry, beyond returning
        // the old pointer.
        c.shape->updateAABB();
        EXPECT_EQ(c.shape->ocAABB().maxPos(), box.maxPos());
    }

    // the plain shape takes any geometry
    SpaceShape plain(&cuboid);
    plain.setGeometry(&segment);
    plain.updateAABB();
    expectBox(plain.ocAABB(), {0, 0, 0}, {1, 1, 1});
}

TEST(SpaceShapeTest, ShapeWithoutGeometry)
{
    SpaceShape placeholder;
    // Without geometry the dimension is 1, yet the matrices are 1 by 1 and not 2 by 2 as for a
    // real shape of dimension 1.
    EXPECT_EQ(placeholder.dim(), 1u);
    EXPECT_EQ(placeholder.geometry(), nullptr);
    for (const MatrixH<float>* matrix : {&placeholder.translation(), &placeholder.orientation(), &placeholder.scale(), &placeholder.matrix(), &placeholder.w2oMatrix()})
    {
        ASSERT_EQ(matrix->dim().x, 1u);
        EXPECT_EQ((*matrix)(0, 0), 1.0f);
    }
    expectBox(placeholder.ocAABB(), {0}, {0});

    Vector<float> result(1);
    Cuboid cuboid = box({0, 0}, {1, 1});
    SpaceShape emptied(&cuboid);
    // The plain shape accepts null here, unlike the mesh shape, which refuses it. The error comes
    // later, when an operation needs the geometry.
    emptied.setGeometry(nullptr);
    Vector<float> two(2);
    // Three groups: a shape that never had a geometry, one that lost it, and constructors given
    // null. Passing a dimension explicitly does not make null acceptable.
    const std::function<void()> needGeometry[] = {
        [&] { placeholder.updateAABB(); },
        [&] { placeholder.AABB(); },
        [&] { placeholder.closestPoint(vec({0}), result); },
        [&] { emptied.AABB(); },
        [&] { emptied.closestPoint(vec({0, 0}), two); },
        [&] { SpaceShape shape(nullptr); },
        [&] { SpaceShape shape(nullptr, 3); },
        [&] { MeshShape shape(nullptr); },
        [&] { LineShape shape(nullptr); },
    };
    for (const auto& operation : needGeometry)
    {
        const zortest::Caught caught = zortest::catchThrown<SpaceException>(operation);
        EXPECT_TRUE(caught.thrown);
        EXPECT_EQ(caught.type, zortest::typeOf<SpaceException>("ERR_SPACE"));
        EXPECT_EQ(caught.message, QString("shape has no geometry"));
    }
    // The text form is still available without geometry: the box line reads none where AABB()
    // would throw.
    EXPECT_TRUE(placeholder.info(0).endsWith("AABB : none\n"));

    // its transforms have no room: refused before anything changes
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { placeholder.changePosition(vec({1})); }).thrown);
    EXPECT_EQ(placeholder.position(), vec({0}));
    EXPECT_TRUE(zortest::catchThrown<MathException>([&] { placeholder.setScale(vec({2})); }).thrown);
    EXPECT_EQ(placeholder.scale()(0, 0), 1.0f);
}

// Each EXPECT_DEATH runs its statement in a child process and matches the text on its error
// output. The shape here therefore stays as built for the next line.
TEST(SpaceShapeDeathTest, WrongDimensionsStop)
{
    Cuboid cuboid = box({0, 0, 0}, {1, 1, 1});
    SpaceShape shape(&cuboid);
    EXPECT_DEATH(shape.setPosition(vec({1, 1})), "wrong vector dimension");
    EXPECT_DEATH(shape.changePosition(vec({1, 1})), "position has wrong dimension");
    // setScale stops the process on a wrong dimension, while changeScale prints a message and
    // keeps the scale.
    EXPECT_DEATH(shape.setScale(vec({1, 1})), "wrong scale dimension");
    EXPECT_DEATH(shape.setOrientation(1.0f, vec({0, 1})), "wrong axis dimension");
    // An axis with too many components is stopped just like one with too few.
    EXPECT_DEATH(shape.changeOrientation(1.0f, vec({0, 0, 0, 1})), "wrong axis dimension");
}
