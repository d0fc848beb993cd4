// The per-agent operations of a space grid: the interpolated read value(position, result) and
// the adding write changeValue in both modes, on a 3-D grid of 64^3 points holding 3-component
// values, at 1 000 000 random positions inside its box. Each is timed next to a bare loop doing
// the same on a flat array (trilinear read, one-point add, trilinear spread): within every
// iteration the grid pass and the bare pass run back to back over the same positions, so that a
// change of machine load touches both alike. Counters: CPU ns per call of each, their ratio
// (grid / bare) and heap allocations per grid call.

#include <algorithm>
#include <ctime>
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "zor_math_vector.h"
#include "zor_space_grid.h"

#include "zor_bench_allocations.h"

using zor::math::Vector;
using zor::space::GridValueSetCell;
using zor::space::GridValueSetDistributed;
using zor::space::SpaceGrid;

namespace
{

const unsigned int sPoints = 64; // per axis
const unsigned int sValueDim = 3;
const unsigned int sPositions = 1000000;
const float sMin = -1.0f;
const float sMax = 3.0f;

// The same grid twice: as a space grid, and as a flat array of sValueDim floats per point with
// axis 0 fastest.
struct Scenario
{
    Scenario()
        : grid(sValueDim, Vector<unsigned int>(3, sPoints), Vector<float>(3, sMin), Vector<float>(3, sMax))
        , flat(sPoints * sPoints * sPoints * sValueDim)
    {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        Vector<float> point(sValueDim);
        for (unsigned int i = 0; i < grid.vectorField().vectorCount(); ++i)
        {
            for (unsigned int c = 0; c < sValueDim; ++c)
                point[c] = flat[i * sValueDim + c] = value(random);
            grid.setGridValue(i, point);
        }
        std::uniform_real_distribution<float> coordinate(sMin, sMax);
        positions.reserve(sPositions);
        flatPositions.reserve(3 * sPositions);
        for (unsigned int i = 0; i < sPositions; ++i)
        {
            Vector<float> position(3);
            for (unsigned int d = 0; d < 3; ++d)
                flatPositions.push_back(position[d] = coordinate(random));
            positions.push_back(position);
        }
    }

    SpaceGrid grid;
    std::vector<float> flat;
    std::vector<Vector<float>> positions;
    std::vector<float> flatPositions;
};

Scenario& scenario()
{
    static Scenario sScenario;
    return sScenario;
}

// The cell of a position in the flat grid: lower corner and the weight of the upper side per axis.
struct Cell
{
    unsigned int lower;
    float weight[3];
};

inline Cell cellOf(const float* pPosition)
{
    const float scale = (sPoints - 1.0f) / (sMax - sMin);
    const unsigned int strides[3] = {1, sPoints, sPoints * sPoints};
    Cell cell{0, {0, 0, 0}};
    for (unsigned int d = 0; d < 3; ++d)
    {
        const float g = std::min(std::max(scale * (pPosition[d] - sMin), 0.0f), sPoints - 1.0f);
        // the last point takes the cell below it, with the upper side at full weight
        const unsigned int lower = std::min(static_cast<unsigned int>(g), sPoints - 2);
        cell.lower += lower * strides[d];
        cell.weight[d] = g - lower;
    }
    return cell;
}

// Visits the 8 corners of the cell with their trilinear weights.
template <typename Action>
inline void corners(const Cell& pCell, Action&& pAction)
{
    for (unsigned int k = 0; k < 8; ++k)
    {
        unsigned int index = pCell.lower;
        float weight = 1.0f;
        const unsigned int strides[3] = {1, sPoints, sPoints * sPoints};
        for (unsigned int d = 0; d < 3; ++d)
        {
            const bool upper = (k >> d) & 1u;
            index += upper ? strides[d] : 0;
            weight *= upper ? pCell.weight[d] : 1.0f - pCell.weight[d];
        }
        pAction(index * sValueDim, weight);
    }
}

// Both read loops use every component of every result, so that the bare one computes them all:
// the sum of one component lets the compiler drop the others.
inline float sumOf(const float* pResult)
{
    return pResult[0] + pResult[1] + pResult[2];
}

void bareRead(Scenario& pS, float* pSink)
{
    const float* values = pS.flat.data();
    for (unsigned int i = 0; i < sPositions; ++i)
    {
        float result[sValueDim] = {0, 0, 0};
        corners(cellOf(&pS.flatPositions[3 * i]), [&](unsigned int pAt, float pWeight) {
            for (unsigned int c = 0; c < sValueDim; ++c)
                result[c] += values[pAt + c] * pWeight;
        });
        *pSink += sumOf(result);
    }
}

void bareCellAdd(Scenario& pS, const float* pValue)
{
    const float scale = (sPoints - 1.0f) / (sMax - sMin);
    for (unsigned int i = 0; i < sPositions; ++i)
    {
        const float* p = &pS.flatPositions[3 * i];
        unsigned int index = 0;
        for (unsigned int d = 0, stride = 1; d < 3; ++d, stride *= sPoints)
            index += static_cast<unsigned int>(std::min(std::max(scale * (p[d] - sMin), 0.0f), sPoints - 1.0f)) * stride;
        for (unsigned int c = 0; c < sValueDim; ++c)
            pS.flat[index * sValueDim + c] += pValue[c];
    }
}

void bareSpreadAdd(Scenario& pS, const float* pValue)
{
    float* values = pS.flat.data();
    for (unsigned int i = 0; i < sPositions; ++i)
    {
        corners(cellOf(&pS.flatPositions[3 * i]), [&](unsigned int pAt, float pWeight) {
            for (unsigned int c = 0; c < sValueDim; ++c)
                values[pAt + c] += pValue[c] * pWeight;
        });
    }
}

// CPU time of this thread: a pass that the scheduler interrupts on a loaded machine is not
// charged for the time it waited.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

enum Operation
{
    Read,
    CellAdd,
    SpreadAdd
};

void runOperation(benchmark::State& pState, Operation pOperation)
{
    Scenario& s = scenario();
    const Vector<float> value(sValueDim, 1e-3f);
    Vector<float> result(sValueDim);
    float sink = 0.0f;
    double gridSeconds = 0.0;
    double bareSeconds = 0.0;
    unsigned long long allocations = 0;
    for (auto _ : pState)
    {
        const unsigned long long before = sAllocations.load();
        const double start = threadSeconds();
        switch (pOperation)
        {
        case Read:
            for (const Vector<float>& position : s.positions)
            {
                s.grid.value(position, result);
                sink += sumOf(result.values());
            }
            break;
        case CellAdd:
            for (const Vector<float>& position : s.positions)
                s.grid.changeValue(position, value, GridValueSetCell);
            break;
        case SpreadAdd:
            for (const Vector<float>& position : s.positions)
                s.grid.changeValue(position, value, GridValueSetDistributed);
            break;
        }
        const double middle = threadSeconds();
        allocations += sAllocations.load() - before;
        switch (pOperation)
        {
        case Read: bareRead(s, &sink); break;
        case CellAdd: bareCellAdd(s, value.values()); break;
        case SpreadAdd: bareSpreadAdd(s, value.values()); break;
        }
        const double end = threadSeconds();
        gridSeconds += middle - start;
        bareSeconds += end - middle;
    }
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(s.flat.data());
    const double calls = static_cast<double>(pState.iterations()) * sPositions;
    pState.counters["grid_ns/call"] = gridSeconds * 1e9 / calls;
    pState.counters["bare_ns/call"] = bareSeconds * 1e9 / calls;
    pState.counters["grid/bare"] = bareSeconds > 0.0 ? gridSeconds / bareSeconds : 0.0;
    pState.counters["allocs/call"] = allocations / calls;
}

void readByPosition(benchmark::State& pState) { runOperation(pState, Read); }
void changeValueCell(benchmark::State& pState) { runOperation(pState, CellAdd); }
void changeValueDistributed(benchmark::State& pState) { runOperation(pState, SpreadAdd); }

BENCHMARK(readByPosition)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(changeValueCell)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(changeValueDistributed)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
