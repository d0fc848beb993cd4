// Distance grids: the visiting order and placement of grid points, one-point axes, the scaled
// form, the grid around a mesh shape, errors passed on, the singleton and the assertions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zor_geom_geometry.h"
#include "zor_geom_mesh.h"
#include "zor_math_exception.h"
#include "zor_math_vector3.h"
#include "zor_math_vector_field.h"
#include "zor_space_grid.h"
#include "zor_space_grid_tools.h"
#include "zor_space_shape.h"
#include "zor_test_meshes.h"
#include "zor_test_vectors.h"

using namespace zor::space;
using zor::math::Vector;
using zor::math::Vector3;
using zor::math::VectorField;

namespace
{

// A geometry whose nearest point is always the same point; it logs where it was asked and may
// fail at one query.
class FixedPoint : public zor::geom::Geometry
{
public:
    explicit FixedPoint(const Vector<float>& pTarget)
        : Geometry(pTarget.dim())
        , mTarget(pTarget)
    {
        // Both corners of the bounds sit on the target, as the geometry is a single point.
        mMinPos = pTarget;
        mMaxPos = pTarget;
    }
    // The query is logged before the failure check, so a failing query is in the log too, and
    // pResult is left untouched when it throws.
    float closestPoint(const Vector<float>& pPoint, Vector<float>& pResult) const override
    {
        mQueries.push_back(pPoint);
        if (mQueries.size() == mFailingQuery) throw zor::math::MathException("ERR_VECTOR_ERROR", "no point", __FILE__, "closestPoint", __LINE__);
        pResult = mTarget;
        return (mTarget - pPoint).length();
    }

    Vector<float> mTarget;
    // Mutable because closestPoint is const but has to log.
    mutable std::vector<Vector<float>> mQueries;
    // Counted from 1: a value of 3 fails the third query. The log is never empty when compared, so
    // 0 means no failure.
    size_t mFailingQuery = 0;
};

// Turns vectors into plain lists of floats, so that whole sequences can be compared exactly with
// one EXPECT_EQ.
std::vector<std::vector<float>> components(const std::vector<Vector<float>>& pVectors)
{
    std::vector<std::vector<float>> result;
    for (const Vector<float>& v : pVectors) result.emplace_back(v.values(), v.values() + v.dim());
    return result;
}

// Reads the grid by linear index, the order in which the expected lists below are written.
std::vector<std::vector<float>> values(const SpaceGrid& pGrid)
{
    std::vector<Vector<float>> result;
    for (unsigned int i = 0; i < pGrid.vectorField().vectorCount(); ++i) result.push_back(pGrid.value(i));
    return components(result);
}

// Destroys the singleton after each test, so no test inherits an instance; the first tools() call
// of a test makes a new one.
class SpaceGridToolsTest : public ::testing::Test
{
protected:
    void TearDown() override { SpaceGridTools::destroy(); }
    SpaceGridTools* tools() { return SpaceGridTools::get(); }
};

TEST_F(SpaceGridToolsTest, LivesFromGetToDestroy)
{
    // Destroying is allowed with no instance present, and twice in a row.
    SpaceGridTools::destroy();
    SpaceGridTools::destroy();
    SpaceGridTools* first = tools();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tools(), first);
    SpaceGridTools::destroy();
    SpaceGridTools::destroy();
    // Only checked for being there: a new instance may well get the address of the old one, so
    // comparing it with first would prove nothing.
    EXPECT_NE(tools(), nullptr);
}

struct Placement
{
    const char* name;
    Vector<unsigned int> counts;
    Vector<float> minPos;
    Vector<float> maxPos;
    // Grid points in the order they must be asked for, the first axis running fastest.
    std::vector<std::vector<float>> positions;
};

// Points are spread from corner to corner, so 3 points over 0 to 1 lie at 0, 0.5 and 1. An axis
// with a single point has no spacing and stays on the lower corner: 1 point over 5 to 7 lies at 5.
// An axis with no points empties the whole grid, and the shape is never asked.
TEST_F(SpaceGridToolsTest, VisitsGridPointsInLinearOrderFromTheLowerCorner)
{
    const std::vector<Placement> cases = {
        {"2 x 2 over the unit square", uvec({2, 2}), vec({0, 0}), vec({1, 1}), {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"one point along the second axis", uvec({3, 1}), vec({0, 5}), vec({2, 7}), {{0, 5}, {1, 5}, {2, 5}}},
        {"one point along the first axis", uvec({1, 3}), vec({4, 0}), vec({9, 1}), {{4, 0}, {4, 0.5f}, {4, 1}}},
        {"one point in all", uvec({1, 1}), vec({-1, -2}), vec({3, 3}), {{-1, -2}}},
        {"no point along an axis", uvec({0, 3}), vec({0, 0}), vec({1, 1}), {}},
        {"three axes", uvec({2, 1, 2}), vec({0, 0, 0}), vec({1, 1, 4}), {{0, 0, 0}, {1, 0, 0}, {0, 0, 4}, {1, 0, 4}}},
    };
    for (const Placement& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const unsigned int dim = entry.counts.dim();
        // The target is 10 on every axis and the shape is not moved, so the value at a point is 10
        // minus each component; (4, 0.5) gives (6, 9.5).
        FixedPoint target(Vector<float>(dim, 10.0f));
        SpaceShape shape(&target, dim);
        SpaceGrid grid(dim, entry.counts, entry.minPos, entry.maxPos);
        // No expected value reaches 99, so a point that was skipped would stand out.
        grid.setValues(Vector<float>(dim, 99.0f));

        tools()->createDistanceGrid(grid, shape);

        // Compares the full log, so a point asked twice or out of turn fails even if the stored
        // values are right.
        EXPECT_EQ(components(target.mQueries), entry.positions);
        std::vector<std::vector<float>> expected;
        for (const std::vector<float>& position : entry.positions)
        {
            expected.emplace_back();
            for (float component : position) expected.back().push_back(10.0f - component);
        }
        EXPECT_EQ(values(grid), expected);
    }
}

TEST_F(SpaceGridToolsTest, ValuesAreWorldVectorsToTheShape)
{
    FixedPoint target(vec({1, 2}));
    SpaceShape shape(&target, 2u);
    shape.setPosition(vec({10, 0}));
    // Two points, (0, 0) and (4, 0). The value is the shape's point minus the grid point, both in
    // world coordinates: (11, 2) - (4, 0) = (7, 2).
    SpaceGrid grid(2, uvec({2, 1}), vec({0, 0}), vec({4, 0}));
    tools()->createDistanceGrid(grid, shape);
    // the shape's point lies at (11, 2) in the world
    EXPECT_EQ(values(grid), (std::vector<std::vector<float>>{{11, 2}, {7, 2}}));
    // asked in the shape's own coordinates
    EXPECT_EQ(components(target.mQueries), (std::vector<std::vector<float>>{{-10, 0}, {-6, 0}}));
}

TEST_F(SpaceGridToolsTest, ScaleFieldMultipliesEachValue)
{
    FixedPoint target(vec({3, 3}));
    SpaceShape shape(&target, 2u);
    SpaceGrid plain(2, uvec({3, 2}), vec({0, 0}), vec({2, 1}));
    // The unscaled grid is the reference for each case below.
    tools()->createDistanceGrid(plain, shape);

    struct ScaleCase
    {
        const char* name;
        std::function<float(unsigned int)> factor;
    };
    const std::vector<ScaleCase> cases = {
        {"all 0", [](unsigned int) { return 0.0f; }},
        {"all 1", [](unsigned int) { return 1.0f; }},
        {"the linear index", [](unsigned int pIndex) { return static_cast<float>(pIndex); }},
    };
    for (const ScaleCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // One number per grid point, with the same counts as the grid, so both share the linear
        // index.
        VectorField<float> scale(uvec({3, 2}), 1u);
        for (unsigned int i = 0; i < scale.vectorCount(); ++i) scale.set(i, Vector<float>(1u, entry.factor(i)));
        SpaceGrid grid(2, uvec({3, 2}), vec({0, 0}), vec({2, 1}));
        // With a factor of 0 the values must become 0, so the old 99s show whether zero-scaled
        // points are really written.
        grid.setValues(vec({99, 99}));

        tools()->createDistanceGrid(grid, shape, scale);

        std::vector<std::vector<float>> expected = values(plain);
        // For the linear index as factor, point 4 of the 3 x 2 grid lies at (1, 1); its plain
        // value (2, 2) becomes (8, 8).
        for (unsigned int i = 0; i < expected.size(); ++i)
            for (float& component : expected[i]) component *= entry.factor(i);
        EXPECT_EQ(values(grid), expected);
    }
}

TEST_F(SpaceGridToolsTest, ErrorOfTheShapePassesAndKeepsWhatWasWritten)
{
    FixedPoint target(vec({0, 0}));
    // Points (0, 0) and (1, 0) are answered, the query for (0, 1) throws.
    target.mFailingQuery = 3;
    SpaceShape shape(&target, 2u);
    SpaceGrid grid(2, uvec({2, 2}), vec({0, 0}), vec({1, 1}));
    grid.setValues(vec({5, 5}));
    EXPECT_THROW(tools()->createDistanceGrid(grid, shape), zor::math::MathException);
    // Nothing is rolled back: the two finished values stay, and the failing point and the one
    // after it keep their old (5, 5).
    EXPECT_EQ(values(grid), (std::vector<std::vector<float>>{{0, 0}, {-1, 0}, {5, 5}, {5, 5}}));
}

// A flat triangle in the plane z = 0 of the mesh's coordinates, much wider than the grids below.
zor::geom::MeshKernel floor()
{
    // The triangle covers x and y from -10 up to x + y = 20. Grid points used with it project well
    // inside, so the way to the floor is straight along z.
    zor::geom::MeshKernel kernel;
    const auto a = kernel.add_vertex(zor::geom::MeshKernel::Point(-10, -10, 0));
    const auto b = kernel.add_vertex(zor::geom::MeshKernel::Point(30, -10, 0));
    const auto c = kernel.add_vertex(zor::geom::MeshKernel::Point(-10, 30, 0));
    kernel.add_face(a, b, c);
    return kernel;
}

TEST_F(SpaceGridToolsTest, MeshFormBuildsAThreeDimensionalGridAroundTheMesh)
{
    zor::geom::Mesh mesh(floor());
    MeshShape shape(&mesh);
    shape.setPosition(vec({0, 0, 1}));
    // Scaling leaves the plane z = 0 where it is and the position lifts it to 1, so the scale must
    // not act on the shift; otherwise the floor would lie at 2.
    shape.setScale(2.0f);

    const SpaceGrid grid = tools()->createDistanceGrid(Vector3<unsigned int>(3, 1, 4), Vector3<float>(0, 0, -1), Vector3<float>(2, 5, 2), shape);

    EXPECT_EQ(grid.gridDim(), 3u);
    EXPECT_EQ(grid.valueDim(), 3u);
    EXPECT_TRUE(grid.subdivisionCount() == uvec({3, 1, 4}));
    EXPECT_EQ(components({grid.minPos(), grid.maxPos()}), (std::vector<std::vector<float>>{{0, 0, -1}, {2, 5, 2}}));
    // the floor lies at z = 1 in the world; the one point along y stays on the lower corner
    std::vector<std::vector<float>> expected;
    // z is the outer loop because the first axis runs fastest. The values along z go 2, 1, 0, -1:
    // the sign turns once the point is above the floor.
    for (float z : {-1.0f, 0.0f, 1.0f, 2.0f})
        for (int x = 0; x < 3; ++x) expected.push_back({0, 0, 1 - z});
    EXPECT_EQ(values(grid), expected);
}

// Position, rotation and scale are all set here, so a step left out in either direction between
// world and mesh coordinates would show against the shape's own answer.
TEST_F(SpaceGridToolsTest, MeshFormMatchesTheShapesOwnClosestPoint)
{
    zor::geom::Mesh mesh(zortest::sphere(2, 1.0));
    MeshShape shape(&mesh);
    shape.setPosition(vec({0.5f, -0.25f, 0}));
    shape.setOrientation(0.7f, vec({0, 0, 1}));
    shape.setScale(1.5f);
    const SpaceGrid grid = tools()->createDistanceGrid(Vector3<unsigned int>(5, 4, 3), Vector3<float>(-2, -2, -2), Vector3<float>(2, 2, 2), shape);
    ASSERT_EQ(grid.vectorField().vectorCount(), 60u);

    Vector<float> closest(3u);
    for (unsigned int i = 0; i < 60; ++i)
    {
        // Rebuilds the grid point from its index with spacings 1, 4/3 and 2. Index 27 is step 2, 1
        // and 1 along the axes, so about (0, -0.67, 0). The float factors matter: with unsigned
        // steps alone, adding to -2 would wrap.
        const Vector<float> position = vec({-2 + 1.0f * (i % 5), -2 + 4.0f / 3 * (i / 5 % 4), -2 + 2.0f * (i / 20)});
        shape.closestPoint(position, closest);
        // Compared with a tolerance, since this position and the grid's own may be rounded
        // differently.
        for (unsigned int d = 0; d < 3; ++d) EXPECT_NEAR(grid.value(i)[d], closest[d] - position[d], 1e-4f) << i;
    }
}

TEST_F(SpaceGridToolsTest, NonFinitePositionsAreRefusedByTheMesh)
{
    zor::geom::Mesh mesh(floor());
    MeshShape shape(&mesh);
    // The lower corner carries NaN into the grid positions; the exception leaves the call, so no
    // grid is returned.
    EXPECT_THROW(tools()->createDistanceGrid(Vector3<unsigned int>(2, 2, 2), Vector3<float>(0, 0, NAN), Vector3<float>(1, 1, 1), shape), zor::math::MathException);
}

using SpaceGridToolsDeathTest = SpaceGridToolsTest;

TEST_F(SpaceGridToolsDeathTest, MismatchesStopWithTheirMessage)
{
    FixedPoint target(vec({0, 0}));
    SpaceShape shape(&target, 2u);
    SpaceGrid grid(2, uvec({2, 2}), vec({0, 0}), vec({1, 1}));
    // Three grid axes against a shape of two dimensions.
    SpaceGrid deep(2, uvec({2, 2, 2}), vec({0, 0, 0}), vec({1, 1, 1}));
    // Two axes fit the shape, but values of one component cannot hold a vector to it.
    SpaceGrid narrow(1, uvec({2, 2}), vec({0, 0}), vec({1, 1}));
    VectorField<float> scale(uvec({2, 2}), 1u);
    VectorField<float> deepScale(uvec({2, 2, 2}), 1u);
    VectorField<float> wideScale(uvec({2, 2}), 2u);
    // Has as many axes as the grid but 6 points instead of 4, so it passes the dimension checks
    // and reaches the one on size.
    VectorField<float> longScale(uvec({2, 3}), 1u);

    const char* mismatch = "dimension mismatch error";
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { tools()->createDistanceGrid(deep, shape); }, mismatch},
        {[&] { tools()->createDistanceGrid(narrow, shape); }, mismatch},
        {[&] { tools()->createDistanceGrid(deep, shape, scale); }, mismatch},
        {[&] { tools()->createDistanceGrid(narrow, shape, scale); }, mismatch},
        {[&] { tools()->createDistanceGrid(grid, shape, deepScale); }, mismatch},
        {[&] { tools()->createDistanceGrid(grid, shape, wideScale); }, "dimension of scale values must be 1"},
        {[&] { tools()->createDistanceGrid(grid, shape, longScale); }, "size of scale and spacegrid must be identical"},
    };
    // The lambdas only run here, each in a child process that must end with its message, so one
    // case cannot disturb the next.
    for (const auto& entry : cases) EXPECT_DEATH(entry.first(), entry.second) << entry.second;
}

}
