// The mesh form of SpaceGridTools::createDistanceGrid: a 64^3 grid around a sphere of 20 480
// triangles (closest points through the mesh's bounding-box tree), next to the same fill of a
// 16^3 grid by a brute force over all triangles at every grid point, and the mesh's bare closest
// points at the same grid points (the floor of the mesh form). All report grid points per second;
// mesh form against brute force is the tree's gain per grid point, mesh form against bare points
// the cost of the grid and the transforms. The tree is built before timing starts. At start the 16^3 grids of both are compared, and the largest difference printed.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "zor_geom_mesh.h"
#include "zor_math_vector3.h"
#include "zor_space_grid.h"
#include "zor_space_grid_tools.h"
#include "zor_space_shape.h"
#include "zor_test_meshes.h"

using namespace zor::space;
using zor::math::Vector;
using zor::math::Vector3;

namespace
{

const Vector3<float> sMinPos(-1.5f, -1.5f, -1.5f);
const Vector3<float> sMaxPos(1.5f, 1.5f, 1.5f);

// the sphere, its triangles for the brute force and a shape at the identity
struct Scene
{
    Scene()
        : mesh(zortest::sphere(5))
        , triangles(zortest::triangles(mesh.kernel()))
        , shape(&mesh)
    {
        Vector<float> result(3u);
        shape.closestPoint(Vector<float>(3u), result);
    }
    zor::geom::Mesh mesh;
    std::vector<std::array<zortest::Point3, 3>> triangles;
    MeshShape shape;
};

Scene& scene()
{
    static Scene s;
    return s;
}

// the brute-force grid: the same grid points as the mesh form, the nearest point of every triangle
SpaceGrid bruteForceGrid(unsigned int pCount)
{
    const Vector3<unsigned int> counts(pCount, pCount, pCount);
    SpaceGrid grid(3, counts, sMinPos, sMaxPos);
    const float cell = (sMaxPos[0] - sMinPos[0]) / (static_cast<float>(pCount) - 1.0f);
    Vector<float>* const* values = grid.vectorField().vectors();
    unsigned long index = 0;
    for (unsigned int k2 = 0; k2 < pCount; ++k2)
        for (unsigned int k1 = 0; k1 < pCount; ++k1)
            for (unsigned int k0 = 0; k0 < pCount; ++k0, ++index)
            {
                const zortest::Point3 p{cell * k0 + sMinPos[0], cell * k1 + sMinPos[1], cell * k2 + sMinPos[2]};
                zortest::Point3 nearest{};
                zortest::bruteForceClosest(scene().triangles, p, nearest);
                for (unsigned int d = 0; d < 3; ++d) (*values[index])[d] = static_cast<float>(nearest[d] - p[d]);
            }
    return grid;
}

void BM_MeshDistanceGrid(benchmark::State& pState)
{
    const unsigned int count = static_cast<unsigned int>(pState.range(0));
    for (auto _ : pState)
    {
        SpaceGrid grid = SpaceGridTools::get()->createDistanceGrid(Vector3<unsigned int>(count, count, count), sMinPos, sMaxPos, scene().shape);
        benchmark::DoNotOptimize(grid.value(0u));
    }
    pState.SetItemsProcessed(static_cast<int64_t>(pState.iterations()) * count * count * count);
}

// the floor of the mesh form: the mesh's own closest points at the same grid points, nothing else
void BM_MeshClosestPoints(benchmark::State& pState)
{
    const unsigned int count = static_cast<unsigned int>(pState.range(0));
    const float cell = (sMaxPos[0] - sMinPos[0]) / (static_cast<float>(count) - 1.0f);
    const zor::geom::MeshTools* meshTools = zor::geom::MeshTools::get();
    Vector<float> position(3u);
    for (auto _ : pState)
    {
        for (unsigned int k2 = 0; k2 < count; ++k2)
            for (unsigned int k1 = 0; k1 < count; ++k1)
                for (unsigned int k0 = 0; k0 < count; ++k0)
                {
                    position[0] = cell * k0 + sMinPos[0];
                    position[1] = cell * k1 + sMinPos[1];
                    position[2] = cell * k2 + sMinPos[2];
                    benchmark::DoNotOptimize(meshTools->closestPoint(position, scene().mesh));
                }
    }
    pState.SetItemsProcessed(static_cast<int64_t>(pState.iterations()) * count * count * count);
}

void BM_BruteForceDistanceGrid(benchmark::State& pState)
{
    const unsigned int count = static_cast<unsigned int>(pState.range(0));
    for (auto _ : pState)
    {
        SpaceGrid grid = bruteForceGrid(count);
        benchmark::DoNotOptimize(grid.value(0u));
    }
    pState.SetItemsProcessed(static_cast<int64_t>(pState.iterations()) * count * count * count);
}

}

BENCHMARK(BM_MeshClosestPoints)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshDistanceGrid)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceDistanceGrid)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshClosestPoints)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshDistanceGrid)->Arg(64)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const SpaceGrid fast = SpaceGridTools::get()->createDistanceGrid(Vector3<unsigned int>(16, 16, 16), sMinPos, sMaxPos, scene().shape);
    const SpaceGrid slow = bruteForceGrid(16);
    float largest = 0.0f;
    for (unsigned int i = 0; i < fast.vectorField().vectorCount(); ++i)
        for (unsigned int d = 0; d < 3; ++d) largest = std::max(largest, std::fabs(fast.value(i)[d] - slow.value(i)[d]));
    std::printf("triangles: %zu, largest difference of the 16^3 grids: %g\n", scene().triangles.size(), largest);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SpaceGridTools::destroy();
    return 0;
}
