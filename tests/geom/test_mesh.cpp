// Meshes: the box from construction and after update(), the vertex walk, nearest points on
// faces (not only vertices), points inside a closed mesh, refused input, the tree against a
// brute force over every triangle for random meshes and points, and queries from several threads.

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "zor_geom_mesh.h"
#include "zor_math_exception.h"
#include "zor_test_exceptions.h"
#include "zor_test_meshes.h"
#include "zor_test_vectors.h"

using zor::geom::Mesh;
using zor::geom::MeshKernel;
using zor::geom::MeshTools;
using zor::math::MathException;
using zor::math::Vector;
using zor::math::Vector3;

namespace
{

// the closed unit cube [0, 1]^3 of twelve triangles
MeshKernel cube()
{
    MeshKernel kernel;
    std::vector<MeshKernel::VertexHandle> v;
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so vertex
    // 5 (binary 101) is (1, 0, 1). The quads below rely on this numbering.
    for (int k = 0; k < 8; ++k) v.push_back(kernel.add_vertex(MeshKernel::Point(k & 1, (k >> 1) & 1, (k >> 2) & 1)));
    // Every quad runs counter-clockwise seen from outside. Neighbouring faces then pass their
    // shared edge in opposite directions, which OpenMesh needs to join them; a quad listed the
    // other way round would have faces refused.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
    {
        // Each quad is cut along the diagonal from its first to its third corner, and both
        // triangles keep the quad's winding.
        kernel.add_face(v[q[0]], v[q[1]], v[q[2]]);
        kernel.add_face(v[q[0]], v[q[2]], v[q[3]]);
    }
    return kernel;
}

// pCount triangles with corners drawn in the box [-pExtent, pExtent]^3, each with vertices of its own
MeshKernel soup(std::mt19937& pRandom, int pCount, float pExtent)
{
    std::uniform_real_distribution<float> coordinate(-pExtent, pExtent);
    MeshKernel kernel;
    for (int t = 0; t < pCount; ++t)
    {
        MeshKernel::VertexHandle corners[3];
        // Fresh vertices for every triangle mean that no edge is shared, so add_face has no
        // neighbour to conflict with, even where triangles cut through each other.
        for (auto& corner : corners) corner = kernel.add_vertex(MeshKernel::Point(coordinate(pRandom), coordinate(pRandom), coordinate(pRandom)));
        kernel.add_face(corners[0], corners[1], corners[2]);
    }
    return kernel;
}

double distance(const Vector<float>& pA, const zortest::Point3& pB)
{
    // The sum is kept in double so that the check itself adds hardly any rounding to the float
    // coordinates it measures.
    double squared = 0;
    for (unsigned int d = 0; d < 3; ++d) squared += (double(pA[d]) - pB[d]) * (double(pA[d]) - pB[d]);
    return std::sqrt(squared);
}

}

TEST(MeshTest, BoxOfTheVerticesFromConstruction)
{
    const Mesh mesh(cube());
    EXPECT_EQ(mesh.dim(), 3u);
    EXPECT_EQ(mesh.minPos(), vec({0, 0, 0}));
    EXPECT_EQ(mesh.maxPos(), vec({1, 1, 1}));

    // With no vertices to bound, the box is zero at the origin rather than an inverted or infinite
    // one.
    const Mesh empty;
    EXPECT_EQ(empty.minPos(), vec({0, 0, 0}));
    EXPECT_EQ(empty.maxPos(), vec({0, 0, 0}));
}

TEST(MeshTest, VertexWalkVisitsEveryVertexOnce)
{
    Mesh mesh(cube());
    auto iterator = mesh.enumVertices();
    OpenMesh::VertexHandle handle;
    std::set<int> seen;
    while (mesh.nextVertexHandle(iterator, handle))
    {
        // The insertion reports false for a handle seen before, which catches repeats; the count
        // of 8 after the loop catches omissions.
        EXPECT_TRUE(seen.insert(handle.idx()).second);
        const MeshKernel::Point& p = mesh.point(handle);
        EXPECT_EQ(p, mesh.kernel().point(handle));
    }
    EXPECT_EQ(seen.size(), 8u);
    // past the end it stays false
    EXPECT_FALSE(mesh.nextVertexHandle(iterator, handle));

    Mesh empty;
    auto none = empty.enumVertices();
    EXPECT_FALSE(empty.nextVertexHandle(none, handle));
}

TEST(MeshTest, NearestPointsLieOnTheSurface)
{
    MeshKernel kernel;
    const auto a = kernel.add_vertex(MeshKernel::Point(0, 0, 0));
    const auto b = kernel.add_vertex(MeshKernel::Point(4, 0, 0));
    const auto c = kernel.add_vertex(MeshKernel::Point(0, 4, 0));
    kernel.add_face(a, b, c);
    const Mesh triangle(kernel);
    const Mesh closed(cube());
    struct Case
    {
        const char* name;
        const Mesh* mesh;
        Vector<float> point;
        Vector<float> closest;
    };
    // The first two answers are not vertices, so a search over vertices alone would fail. Inside
    // the cube the nearest face wins: (0.5, 0.4, 0.2) is 0.2 above the floor and at least 0.4 from
    // the other faces, and (0.9, 0.5, 0.5) is 0.1 from the side x = 1.
    const Case cases[] = {
        {"above the inside of a face", &triangle, vec({1, 1, 3}), vec({1, 1, 0})},
        {"beside an edge", &triangle, vec({2, -3, 0}), vec({2, 0, 0})},
        {"beyond a corner", &triangle, vec({-1, -1, -1}), vec({0, 0, 0})},
        {"inside the closed cube, near the floor", &closed, vec({0.5f, 0.4f, 0.2f}), vec({0.5f, 0.4f, 0})},
        {"inside the closed cube, near a side", &closed, vec({0.9f, 0.5f, 0.5f}), vec({1, 0.5f, 0.5f})},
        {"outside the cube", &closed, vec({0.5f, 3, 0.5f}), vec({0.5f, 1, 0.5f})},
    };
    for (const Case& c : cases)
    {
        Vector<float> result(3);
        c.mesh->closestPoint(c.point, result);
        for (unsigned int d = 0; d < 3; ++d) EXPECT_NEAR(result[d], c.closest[d], 1e-6f) << c.name;
        // The tools return the point by value instead of filling a result. The comparison is
        // exact, so both ways must arrive at the same floats.
        const Vector3<float> fromTools = MeshTools::get()->closestPoint(c.point, *c.mesh);
        EXPECT_EQ(fromTools, result) << c.name;
    }
}

TEST(MeshTest, UpdateAfterAnEditRebuildsBoxAndTree)
{
    Mesh mesh(cube());
    Vector<float> result(3);
    // This query comes before the edit on purpose: the mesh has then answered from its old shape,
    // and a search tree kept past update() would show up in the later query.
    mesh.closestPoint(vec({0.5f, 0.5f, 3}), result);
    EXPECT_NEAR(result[2], 1.0f, 1e-6f);

    // lift the top face by 1 and stretch the cube in x
    for (const auto vertex : mesh.kernel().vertices())
    {
        // The point is a copy, so it has to be written back with set_point. Vertices at z = 1 move
        // to 2 and those at x = 1 move to 3, which makes the box (0, 0, 0) to (3, 1, 2).
        MeshKernel::Point p = mesh.kernel().point(vertex);
        if (p[2] > 0.5f) p[2] += 1;
        p[0] *= 3;
        mesh.kernel().set_point(vertex, p);
    }
    // The edits went straight to the kernel; this call brings the box and the tree in line with
    // them.
    mesh.update();
    EXPECT_EQ(mesh.maxPos(), vec({3, 1, 2}));
    // The old cube would answer x = 1 and z = 1 here, so both components tell the new shape from
    // the old.
    mesh.closestPoint(vec({1.5f, 0.5f, 3}), result);
    EXPECT_NEAR(result[0], 1.5f, 1e-6f);
    EXPECT_NEAR(result[2], 2.0f, 1e-6f);

    // emptied: no box and nothing to be near to
    mesh.kernel().clean();
    // An emptied mesh must behave like one built empty: a zero box, and a query that throws
    // instead of returning the last answer.
    mesh.update();
    EXPECT_EQ(mesh.maxPos(), vec({0, 0, 0}));
    EXPECT_EQ(zortest::catchThrown<MathException>([&] { mesh.closestPoint(vec({0, 0, 0}), result); }).type, zortest::typeOf<MathException>("ERR_VECTOR_ERROR"));
}

TEST(MeshTest, RefusedInput)
{
    const Mesh mesh(cube());
    const Mesh empty;
    Vector<float> result(3);
    Vector<float> two(2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::function<void()> operation;
        const char* code;
    };
    // The operations only run in the loop below, and they capture by reference, so the meshes and
    // results above must outlive the table. The last case has a valid point and result, which
    // leaves the lack of faces as the only reason to refuse.
    const Case cases[] = {
        {"a point of two components", [&] { mesh.closestPoint(vec({0, 0}), result); }, "ERR_DIMENSION_MISMATCH"},
        {"a result of two components", [&] { mesh.closestPoint(vec({0, 0, 0}), two); }, "ERR_DIMENSION_MISMATCH"},
        {"the tools with a point of two", [&] { MeshTools::get()->closestPoint(vec({0, 0}), mesh); }, "ERR_DIMENSION_MISMATCH"},
        {"a NaN point", [&] { mesh.closestPoint(vec({0, nan, 0}), result); }, "ERR_VECTOR_ERROR"},
        {"an infinite point", [&] { mesh.closestPoint(vec({inf, 0, 0}), result); }, "ERR_VECTOR_ERROR"},
        {"a mesh without faces", [&] { empty.closestPoint(vec({0, 0, 0}), result); }, "ERR_VECTOR_ERROR"},
    };
    for (const Case& c : cases)
    {
        const zortest::Caught caught = zortest::catchThrown<MathException>(c.operation);
        EXPECT_TRUE(caught.thrown) << c.name;
        EXPECT_EQ(caught.type, zortest::typeOf<MathException>(c.code)) << c.name;
    }
}

namespace
{

// Random points in twice the mesh's extent, every fifth near a vertex where many triangles meet:
// the tree's answer is as near as the brute force's (within float rounding of the coordinates)
// and lies on the surface.
void expectTreeAgreesWithBruteForce(const Mesh& pMesh, float pExtent, std::mt19937& pRandom, int pRound)
{
    const auto triangles = zortest::triangles(pMesh.kernel());
    std::uniform_real_distribution<float> coordinate(-2 * pExtent, 2 * pExtent);
    Vector<float> point(3);
    Vector<float> result(3);
    for (int query = 0; query < 300; ++query)
    {
        for (unsigned int d = 0; d < 3; ++d) point[d] = coordinate(pRandom);
        if (query % 5 == 0)
        {
            const MeshKernel::Point& p = pMesh.kernel().point(OpenMesh::VertexHandle(query % int(pMesh.kernel().n_vertices())));
            for (unsigned int d = 0; d < 3; ++d) point[d] = p[d] + coordinate(pRandom) * 1e-3f;
        }
        const float found = pMesh.closestPoint(point, result);
        zortest::Point3 nearest{};
        const double expected = std::sqrt(zortest::bruteForceClosest(triangles, {point[0], point[1], point[2]}, nearest));
        const double tolerance = 4e-6 * pExtent;
        ASSERT_NEAR(found, expected, tolerance) << "round " << pRound << " query " << query;
        zortest::Point3 onSurface{};
        ASSERT_NEAR(std::sqrt(zortest::bruteForceClosest(triangles, {result[0], result[1], result[2]}, onSurface)), 0.0, tolerance);
        ASSERT_NEAR(distance(result, {point[0], point[1], point[2]}), expected, tolerance);
    }
    // then points in order along a line through the box, as a distance grid asks them
    const MeshKernel::Point& from = pMesh.kernel().point(OpenMesh::VertexHandle(0));
    for (int query = 0; query < 100; ++query)
    {
        for (unsigned int d = 0; d < 3; ++d) point[d] = (d == 0 ? -2 * pExtent + 0.04f * pExtent * query : from[d] * 0.5f);
        const float found = pMesh.closestPoint(point, result);
        zortest::Point3 nearest{};
        const double expected = std::sqrt(zortest::bruteForceClosest(triangles, {point[0], point[1], point[2]}, nearest));
        ASSERT_NEAR(found, expected, 4e-6 * pExtent) << "round " << pRound << " point " << query << " along the line";
    }
}

}

TEST(MeshTest, TreeAgreesWithBruteForceOnRandomMeshes)
{
    // The fixed seed makes each run draw the same meshes and points, so a round and query named in
    // a failure can be repeated.
    std::mt19937 random(13);
    for (int round = 0; round < 12; ++round)
    {
        // triangle soups of a few to a few hundred triangles, and spheres of several sizes
        const bool sphere = round % 3 == 0;
        const float extent = round % 2 == 0 ? 1.0f : 50.0f;
        // Rounds 0, 3, 6 and 9 give spheres with a first argument of 0 to 3. The others give soups
        // of 1 + 3 * round * round triangles, from 4 in round 1 to 364 in round 11.
        const Mesh mesh(sphere ? zortest::sphere(round / 3, extent) : soup(random, 1 + round * round * 3, extent));
        expectTreeAgreesWithBruteForce(mesh, extent, random, round);
    }
    // one, two and three triangles: a tree without nodes, one node of two, a triangle beside a
    // node of two
    for (int count = 1; count <= 3; ++count)
    {
        const Mesh mesh(soup(random, count, 1.0f));
        // Adding 100 keeps these rounds apart from rounds 0 to 11 in the failure messages.
        expectTreeAgreesWithBruteForce(mesh, 1.0f, random, 100 + count);
    }
}

// Where a squared distance could overflow a float (meshes or points beyond 1e18) the answer is
// still the nearest; and a mesh that shrinks between queries of one thread is searched as it is.
TEST(MeshTest, ExtremeCoordinatesAndShrinkingMeshes)
{
    struct Case
    {
        const char* name;
        double radius;
        Vector<float> point;
    };
    const Case cases[] = {
        {"a far point", 1.0, vec({3e19f, 1e19f, -2e19f})},
        {"a huge mesh, a point outside", 1e20, vec({3e20f, 1e19f, 0})},
        {"a huge mesh, a point inside", 1e20, vec({1e19f, 2e19f, -3e19f})},
    };
    for (const Case& c : cases)
    {
        const Mesh mesh(zortest::sphere(2, c.radius));
        Vector<float> result(3);
        const float found = mesh.closestPoint(c.point, result);
        const auto triangles = zortest::triangles(mesh.kernel());
        zortest::Point3 nearest{};
        const double expected = std::sqrt(zortest::bruteForceClosest(triangles, {c.point[0], c.point[1], c.point[2]}, nearest));
        const double tolerance = 1e-6 * (expected + c.radius);
        EXPECT_NEAR(found, expected, tolerance) << c.name;
        EXPECT_NEAR(std::sqrt(zortest::bruteForceClosest(triangles, {result[0], result[1], result[2]}, nearest)), 0.0, tolerance) << c.name;
    }

    Mesh mesh(zortest::sphere(3));
    Vector<float> result(3);
    // a point whose nearest triangle comes late in the mesh, then the mesh cut to the cube
    const MeshKernel::Point& last = mesh.kernel().point(OpenMesh::VertexHandle(int(mesh.kernel().n_vertices()) - 1));
    mesh.closestPoint(vec({last[0] * 1.5f, last[1] * 1.5f, last[2] * 1.5f}), result);
    mesh.kernel() = cube();
    mesh.update();
    EXPECT_NEAR(mesh.closestPoint(vec({0.5f, 0.5f, 3}), result), 2.0f, 1e-6f);
    EXPECT_EQ(result, vec({0.5f, 0.5f, 1}));
}

TEST(MeshTest, FirstQueriesFromSeveralThreads)
{
    // This mesh is queried by one thread only and supplies the expected answers. The raced mesh is
    // a separate object with the same shape, so nothing has been built for it beforehand.
    const Mesh reference(zortest::sphere(3));
    std::vector<std::array<float, 3>> queries;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-2, 2);
    for (int k = 0; k < 200; ++k) queries.push_back({coordinate(random), coordinate(random), coordinate(random)});
    std::vector<Vector<float>> expected;
    for (const auto& q : queries)
    {
        Vector<float> result(3);
        reference.closestPoint(vec({q[0], q[1], q[2]}), result);
        expected.push_back(result);
    }

    // a fresh mesh: the threads race for building its tree
    const Mesh mesh(zortest::sphere(3));
    // Each thread counts in its own element, so no lock is needed; the counts are read only after
    // runAtOnce has returned.
    std::vector<int> mismatches(8, 0);
    zortest::runAtOnce(8, [&](int pThread) {
        Vector<float> result(3);
        for (std::size_t k = 0; k < queries.size(); ++k)
        {
            mesh.closestPoint(vec({queries[k][0], queries[k][1], queries[k][2]}), result);
            // The comparison is exact: whichever thread builds the tree, the answers must equal
            // the single-threaded ones to the last bit.
            if (result != expected[k]) ++mismatches[pThread];
        }
    });
    for (int count : mismatches) EXPECT_EQ(count, 0);
}
