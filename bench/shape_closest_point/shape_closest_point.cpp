// Closest points on a closed sphere of 20 480 triangles (an icosahedron split five times) for
// 100 000 query points around it, in a shell from half to twice its radius: the mesh's
// bounding-box tree (MeshTools::closestPoint, every point once per round) against a brute force
// over every triangle (CGAL's point-triangle distance, the reference; every 50th point, as it
// is that much slower). The variants run interleaved, several rounds each, and the ratio uses
// the fastest round of each. Before timing, both answer a sample of points and must agree.
// Heap allocations per query are counted by the replaced operator new. Then the per-call cost
// of AABB() and closestPoint() of a turned and moved LineShape and MeshShape. Last, the mesh form
// of SpaceGridTools::createDistanceGrid around the same sphere: a 64^3 and a 16^3 grid, next to
// the bare tree queries at the same grid points (its floor) and, on the 16^3 grid, a brute force
// over every triangle per grid point; all per grid point (items per second).

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <CGAL/Simple_cartesian.h>

#include "zor_geom_line.h"
#include "zor_geom_mesh.h"
#include "zor_math_vector.h"
#include "zor_space_grid.h"
#include "zor_space_grid_tools.h"
#include "zor_space_shape.h"
#include "zor_test_meshes.h"

using zor::math::Vector;

#include "zor_bench_allocations.h"

namespace
{

using Kernel = CGAL::Simple_cartesian<double>;

const unsigned int sSubdivisions = 5;
const std::size_t sQueryCount = 100000;
const int sRounds = 3;
const std::size_t sBruteForceStride = 50;

// the sphere, its triangles for the brute force, and the query points
struct World
{
    World()
        : mesh(zortest::sphere(sSubdivisions))
    {
        for (const auto& t : zortest::triangles(mesh.kernel()))
        {
            triangles.emplace_back(Kernel::Point_3(t[0][0], t[0][1], t[0][2]), Kernel::Point_3(t[1][0], t[1][1], t[1][2]), Kernel::Point_3(t[2][0], t[2][1], t[2][2]));
        }
        std::mt19937 random(2026);
        std::normal_distribution<float> direction(0.0f, 1.0f);
        std::uniform_real_distribution<float> radius(0.5f, 2.0f);
        for (std::size_t k = 0; k < sQueryCount; ++k)
        {
            Vector<float> point(3);
            for (unsigned int d = 0; d < 3; ++d) point[d] = direction(random);
            point *= radius(random) / point.length();
            queries.push_back(point);
        }
        // the tree is built outside the timed loops
        Vector<float> result(3);
        mesh.closestPoint(queries[0], result);
    }
    zor::geom::Mesh mesh;
    std::vector<Kernel::Triangle_3> triangles;
    std::vector<Vector<float>> queries;
};

World& world()
{
    static World sWorld;
    return sWorld;
}

void setAllocations(benchmark::State& pState, unsigned long long pAllocations)
{
    const double iterations = static_cast<double>(pState.iterations());
    pState.counters["allocs/call"] = iterations > 0 ? pAllocations / iterations : 0.0;
}

void runTree(benchmark::State& pState)
{
    World& w = world();
    std::size_t k = 0;
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState)
    {
        zor::math::Vector3<float> closest = zor::geom::MeshTools::get()->closestPoint(w.queries[k], w.mesh);
        benchmark::DoNotOptimize(closest.values()[0]);
        k = k + 1 == w.queries.size() ? 0 : k + 1;
    }
    setAllocations(pState, sAllocations.load() - before);
}

void runBruteForce(benchmark::State& pState)
{
    World& w = world();
    std::size_t k = 0;
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState)
    {
        const Vector<float>& q = w.queries[k];
        const Kernel::Point_3 query(q[0], q[1], q[2]);
        double best = std::numeric_limits<double>::infinity();
        for (const Kernel::Triangle_3& triangle : w.triangles) best = std::min(best, CGAL::squared_distance(query, triangle));
        benchmark::DoNotOptimize(best);
        k = (k + sBruteForceStride) % w.queries.size();
    }
    setAllocations(pState, sAllocations.load() - before);
}

// the shapes of the per-call timings: turned, scaled and moved
struct Shapes
{
    Shapes()
        : segment(Vector<float>(3, 0.0f), Vector<float>(3, 1.0f))
        , line(&segment)
        , mesh(&world().mesh)
    {
        for (zor::space::SpaceShape* shape : {static_cast<zor::space::SpaceShape*>(&line), static_cast<zor::space::SpaceShape*>(&mesh)})
        {
            Vector<float> axis(3, 1.0f);
            shape->setOrientation(0.7f, axis);
            shape->setScale(2.0f);
            Vector<float> position(3, 0.0f);
            position[0] = 3.0f;
            shape->setPosition(position);
        }
    }
    zor::geom::Line segment;
    zor::space::LineShape line;
    zor::space::MeshShape mesh;
};

Shapes& shapes()
{
    static Shapes sShapes;
    return sShapes;
}

zor::space::SpaceShape& shapeOf(const benchmark::State& pState)
{
    return pState.range(0) == 0 ? static_cast<zor::space::SpaceShape&>(shapes().line) : static_cast<zor::space::SpaceShape&>(shapes().mesh);
}

void runAABB(benchmark::State& pState)
{
    zor::space::SpaceShape& shape = shapeOf(pState);
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState)
    {
        const zor::math::Rectangle<float> box = shape.AABB();
        benchmark::DoNotOptimize(box.minPos().values()[0]);
    }
    setAllocations(pState, sAllocations.load() - before);
}

void runShapeClosestPoint(benchmark::State& pState)
{
    zor::space::SpaceShape& shape = shapeOf(pState);
    World& w = world();
    Vector<float> result(3);
    Vector<float> offset(3, 0.0f);
    offset[0] = 3.0f;
    std::vector<Vector<float>> points;
    for (std::size_t k = 0; k < 1000; ++k)
    {
        Vector<float> point = w.queries[k];
        point *= 2.0f;
        point += offset;
        points.push_back(point);
    }
    std::size_t k = 0;
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState)
    {
        shape.closestPoint(points[k], result);
        benchmark::DoNotOptimize(result.values()[0]);
        k = k + 1 == points.size() ? 0 : k + 1;
    }
    setAllocations(pState, sAllocations.load() - before);
}

// ---- distance grids: points per axis in the argument, the box around the query shell

const zor::math::Vector3<float> sGridMin(-2.0f, -2.0f, -2.0f);
const zor::math::Vector3<float> sGridMax(2.0f, 2.0f, 2.0f);

// the sphere's shape at the identity and its triangles as the brute force of a grid takes them
struct GridWorld
{
    GridWorld()
        : shape(&world().mesh)
        , triangles(zortest::triangles(world().mesh.kernel()))
    {}
    zor::space::MeshShape shape;
    std::vector<std::array<zortest::Point3, 3>> triangles;
};

GridWorld& gridWorld()
{
    static GridWorld sGridWorld;
    return sGridWorld;
}

// calls pVisit(linear index, position) at every grid point as the mesh form places them
template <typename Visit>
void visitGridPoints(unsigned int pCount, Visit pVisit)
{
    const float cell = (sGridMax[0] - sGridMin[0]) / (static_cast<float>(pCount) - 1.0f);
    Vector<float> position(3);
    unsigned int index = 0;
    for (unsigned int k2 = 0; k2 < pCount; ++k2)
        for (unsigned int k1 = 0; k1 < pCount; ++k1)
            for (unsigned int k0 = 0; k0 < pCount; ++k0, ++index)
            {
                position[0] = cell * static_cast<float>(k0) + sGridMin[0];
                position[1] = cell * static_cast<float>(k1) + sGridMin[1];
                position[2] = cell * static_cast<float>(k2) + sGridMin[2];
                pVisit(index, position);
            }
}

zor::space::SpaceGrid meshDistanceGrid(unsigned int pCount)
{
    return zor::space::SpaceGridTools::get()->createDistanceGrid(zor::math::Vector3<unsigned int>(pCount, pCount, pCount), sGridMin, sGridMax, gridWorld().shape);
}

zor::space::SpaceGrid bruteForceDistanceGrid(unsigned int pCount)
{
    zor::space::SpaceGrid grid(3, zor::math::Vector3<unsigned int>(pCount, pCount, pCount), sGridMin, sGridMax);
    visitGridPoints(pCount, [&grid](unsigned int pIndex, const Vector<float>& pPosition) {
        const zortest::Point3 p{pPosition[0], pPosition[1], pPosition[2]};
        zortest::Point3 nearest{};
        zortest::bruteForceClosest(gridWorld().triangles, p, nearest);
        Vector<float>& value = *grid.vectorField().vectors()[pIndex];
        for (unsigned int d = 0; d < 3; ++d) value[d] = static_cast<float>(nearest[d] - p[d]);
    });
    return grid;
}

void setGridPoints(benchmark::State& pState)
{
    const int64_t count = pState.range(0);
    pState.SetItemsProcessed(static_cast<int64_t>(pState.iterations()) * count * count * count);
}

void runMeshDistanceGrid(benchmark::State& pState)
{
    for (auto _ : pState)
    {
        zor::space::SpaceGrid grid = meshDistanceGrid(static_cast<unsigned int>(pState.range(0)));
        benchmark::DoNotOptimize(grid.value(0u).values()[0]);
    }
    setGridPoints(pState);
}

void runGridPointQueries(benchmark::State& pState)
{
    const zor::geom::MeshTools* meshTools = zor::geom::MeshTools::get();
    for (auto _ : pState)
    {
        visitGridPoints(static_cast<unsigned int>(pState.range(0)), [meshTools](unsigned int, const Vector<float>& pPosition) {
            zor::math::Vector3<float> closest = meshTools->closestPoint(pPosition, world().mesh);
            benchmark::DoNotOptimize(closest.values()[0]);
        });
    }
    setGridPoints(pState);
}

void runBruteForceDistanceGrid(benchmark::State& pState)
{
    for (auto _ : pState)
    {
        zor::space::SpaceGrid grid = bruteForceDistanceGrid(static_cast<unsigned int>(pState.range(0)));
        benchmark::DoNotOptimize(grid.value(0u).values()[0]);
    }
    setGridPoints(pState);
}

// Passes everything to the console and keeps the fastest round of each variant.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& pRuns) override
    {
        ConsoleReporter::ReportRuns(pRuns);
        for (const Run& run : pRuns)
        {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            auto found = mFastest.find(name);
            if (found == mFastest.end() || time < found->second) mFastest[name] = time;
        }
    }
    double fastest(const std::string& pName) const
    {
        auto found = mFastest.find(pName);
        return found != mFastest.end() ? found->second : 0.0;
    }

private:
    std::map<std::string, double> mFastest;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    World& w = world();
    std::printf("mesh: %zu triangles, %zu query points\n", w.triangles.size(), w.queries.size());
    // the two must agree before their times mean anything
    double worst = 0.0;
    for (std::size_t k = 0; k < w.queries.size(); k += 500)
    {
        const Vector<float>& q = w.queries[k];
        const zor::math::Vector3<float> found = zor::geom::MeshTools::get()->closestPoint(q, w.mesh);
        double best = std::numeric_limits<double>::infinity();
        for (const Kernel::Triangle_3& triangle : w.triangles) best = std::min(best, CGAL::squared_distance(Kernel::Point_3(q[0], q[1], q[2]), triangle));
        worst = std::max(worst, std::fabs((found - q).length() - std::sqrt(best)));
    }
    std::printf("largest difference of tree and brute-force distances over %zu points: %g\n", w.queries.size() / 500, worst);
    {
        const zor::space::SpaceGrid fast = meshDistanceGrid(16);
        const zor::space::SpaceGrid slow = bruteForceDistanceGrid(16);
        float largest = 0.0f;
        for (unsigned int i = 0; i < fast.vectorField().vectorCount(); ++i)
            for (unsigned int d = 0; d < 3; ++d) largest = std::max(largest, std::fabs(fast.value(i)[d] - slow.value(i)[d]));
        std::printf("largest difference of the mesh form's and the brute-force 16^3 distance grids: %g\n", largest);
    }
    // interleaved rounds, so that drift of the machine touches both alike
    for (int round = 0; round < sRounds; ++round)
    {
        benchmark::RegisterBenchmark("MeshTools::closestPoint", runTree)->Iterations(sQueryCount)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BruteForce", runBruteForce)->Iterations(sQueryCount / sBruteForceStride)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("AABB", runAABB)->ArgName("mesh")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("SpaceShape::closestPoint", runShapeClosestPoint)->ArgName("mesh")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("GridPointQueries", runGridPointQueries)->ArgName("points_per_axis")->Arg(16)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MeshDistanceGrid", runMeshDistanceGrid)->ArgName("points_per_axis")->Arg(16)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BruteForceDistanceGrid", runBruteForceDistanceGrid)->ArgName("points_per_axis")->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GridPointQueries", runGridPointQueries)->ArgName("points_per_axis")->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MeshDistanceGrid", runMeshDistanceGrid)->ArgName("points_per_axis")->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double tree = reporter.fastest("MeshTools::closestPoint");
    const double brute = reporter.fastest("BruteForce");
    if (tree > 0.0 && brute > 0.0) std::printf("\nratio (real time, fastest round of each): brute force / tree = %.1f\n", brute / tree);
    zor::space::SpaceGridTools::destroy();
    benchmark::Shutdown();
    return 0;
}
