// One Space::update() of 100 000 members spread uniformly in a 3-D box over a 64^3 grid of
// 3-component values, write-back GridUpdateAddCells, for each neighbour mode below. Next to
// each mode run, in the same program: a bare reference doing the same grid reads and writes
// over flat arrays (no objects, no policy), and the cost of the grid-point objects alone
// (deleting and allocating as many SpaceObjects as one update makes). The ratio printed at the
// end is mode / (bare + objects); runs come in random order, ratios use the fastest update of each.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_alg_grid.h"
#include "zor_space_grid.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"

using zor::math::Vector;
using namespace zor::space;

#include "zor_bench_allocations.h"

namespace
{

// With 64 cells over a length of 64, a cell is 1.0 wide, while 64 points placed on both ends are
// 64/63 apart; the bare reference uses both spacings, depending on the mode.
const unsigned int sMembers = 100000;
const unsigned int sCells = 64;
const unsigned int sValueDim = 3;
const float sSize = 64.0f;

struct ModeSetting
{
    const char* name;
    GridAlg::GridNeighborMode mode;
    float radius;
    int count;
    // Sets both the number of relation slots per member in the bare reference and the number of
    // objects per member in the objects run, so both references scale with the mode.
    unsigned int objectsPerMember;
};

const std::vector<ModeSetting>& modes()
{
    // Static because the registered benchmarks keep pointers to these entries until they run.
    static const std::vector<ModeSetting> table = {
        {"Cell", GridAlg::GridNeighborCell, -1.0f, -1, 1},
        {"Interpolated", GridAlg::GridNeighborInterpolated, -1.0f, -1, 1},
        {"Corners", GridAlg::GridNeighborCorners, -1.0f, -1, 8},
        // about two cells: a box of 5^3 cells
        {"Strongest", GridAlg::GridNeighborStrongest, 2.0f, 4, 4},
    };
    return table;
}

// the same members and grid values for every run
struct Scene
{
    std::vector<float> positions; // x, y, z per member
    std::vector<float> values; // sValueDim per grid point, axis 0 fastest
};

// Filled on the first call, with empty positions as the mark of a scene not yet built. The fixed
// seed gives every variant the same data. Values are drawn after the positions from one engine, so
// changing sMembers changes the grid values too.
const Scene& scene()
{
    static Scene s;
    if (!s.positions.empty()) return s;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> inside(0.0f, sSize);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    s.positions.resize(std::size_t(sMembers) * 3);
    for (float& p : s.positions) p = inside(random);
    s.values.resize(std::size_t(sCells) * sCells * sCells * sValueDim);
    for (float& v : s.values) v = unit(random);
    return s;
}

// The fastest single update of each variant, in milliseconds: the one least disturbed by other
// load on the machine.
std::map<std::string, double> sFastest;

// Runs the step once per benchmark iteration and keeps the shortest duration under the given name.
// Repetitions call this again with the same name, so the stored number is the minimum over all of
// them. main() reads it for the ratios.
template <class Step>
void timeSteps(benchmark::State& pState, const std::string& pName, Step pStep)
{
    double fastest = 1.0e300;
    for (auto _ : pState)
    {
        const auto start = std::chrono::steady_clock::now();
        pStep();
        fastest = std::min(fastest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Looked up with find() because operator[] would insert 0.0 for a new name, and no measured
    // time would be below that.
    auto found = sFastest.find(pName);
    if (found == sFastest.end() || fastest < found->second) sFastest[pName] = fastest;
}

// ---------------------------------------------------------------- the grid search

void runMode(benchmark::State& pState, const ModeSetting* pSetting)
{
    const Scene& s = scene();
    const Vector<unsigned int> counts(3u, sCells);
    SpaceGrid grid(sValueDim, counts, Vector<float>(3u, 0.0f), Vector<float>(3u, sSize));
    // The flat index i addresses the same grid point in the scene and in the grid's field, so
    // value i starts at float i * 3.
    for (unsigned int i = 0; i < grid.vectorField().vectorCount(); ++i) grid.setGridValue(i, Vector<float>(sValueDim, &s.values[std::size_t(i) * sValueDim]));
    // Declared before the space, which is given raw pointers to these objects, so that the space
    // is destroyed first.
    std::vector<std::unique_ptr<SpaceObject>> members;
    std::unique_ptr<Space> space(new Space("grid", new GridAlg(grid, pSetting->mode, GridAlg::GridUpdateAddCells)));
    for (unsigned int m = 0; m < sMembers; ++m)
    {
        members.emplace_back(new SpaceObject(Vector<float>(3u, &s.positions[std::size_t(m) * 3])));
        space->addObject(members.back().get(), true, new NeighborGroupAlg(pSetting->radius, pSetting->count, false));
    }
    // the relations the first write-back reads
    space->update();
    // Both counters are read after the untimed update, so building the scene does not count
    // towards the per-update figures.
    const unsigned long long before = sAllocations.load();
    const unsigned int firstId = SpaceObject::sObjectCount;
    timeSteps(pState, std::string("grid/") + pSetting->name, [&] { space->update(); });
    const double iterations = double(pState.iterations());
    pState.counters["allocs/update"] = double(sAllocations.load() - before) / iterations;
    pState.counters["objects/update"] = double(SpaceObject::sObjectCount - firstId) / iterations;
    // Ends the space while the members it was given still exist.
    space.reset();
}

// ---------------------------------------------------------------- the grid-point objects alone

void runObjects(benchmark::State& pState, const ModeSetting* pSetting)
{
    const Scene& s = scene();
    // 100 000 members with 4 objects each, as for Strongest, make 400 000 objects.
    const std::size_t count = std::size_t(sMembers) * pSetting->objectsPerMember;
    std::vector<SpaceObject*> objects;
    // Reserved once, and clear() keeps the capacity, so the timed step does not pay for growing
    // the vector.
    objects.reserve(count);
    Vector<float> position(3u);
    auto make = [&] {
        for (std::size_t k = 0; k < count; ++k)
        {
            // Objects of one member follow each other and share its position: with 8 per member, k
            // = 9 belongs to member 1, whose coordinates start at float 3.
            const float* p = &s.positions[(k / pSetting->objectsPerMember) * 3];
            position.values()[0] = p[0];
            position.values()[1] = p[1];
            position.values()[2] = p[2];
            objects.push_back(new SpaceObject(position));
        }
    };
    // An untimed first set, so that each timed step deletes a full set before allocating the next
    // one.
    make();
    timeSteps(pState, std::string("objects/") + pSetting->name, [&] {
        for (SpaceObject* object : objects) delete object;
        objects.clear();
        make();
        benchmark::DoNotOptimize(objects.data());
    });
    for (SpaceObject* object : objects) delete object;
}

// ---------------------------------------------------------------- the bare reference

// What one member's relations hold in the bare reference: neighbour position, value, direction
// and distance per slot.
struct BareWorld
{
    // Fixed slot count per member: the slots of member m start at m * perMember, and the first
    // used[m] of them are filled.
    unsigned int perMember;
    std::vector<float> grid;
    std::vector<float> neighbor; // 3 per slot
    std::vector<float> value; // sValueDim per slot
    std::vector<float> direction; // 3 per slot
    std::vector<float> distance;
    std::vector<unsigned int> used; // slots in use per member
};

// Flat index of the grid point at or below a position, axis 0 fastest. The scale is 63/64, so (32,
// 0, 64) gives the coordinates 31, 0 and 63, and the index 31 + 0 * 64 + 63 * 4096 = 258079.
inline unsigned int gridPoint(const float* pPosition)
{
    // grid coordinates: points on both corners
    const float scale = float(sCells - 1) / sSize;
    unsigned int index = 0;
    unsigned int stride = 1;
    for (unsigned int d = 0; d < 3; ++d)
    {
        int c = int(pPosition[d] * scale);
        // Keeps the index inside the grid for positions on or beyond the box border.
        c = std::min(std::max(c, 0), int(sCells) - 1);
        index += unsigned(c) * stride;
        stride *= sCells;
    }
    return index;
}

// Appends one relation to the member's slots and raises its count. There is no bounds test: a
// member may get at most perMember relations between two resets of used, otherwise the write lands
// in the next member's slots.
inline void store(BareWorld& pWorld, unsigned int pMember, const float* pPoint, const float* pValue, const float* pPosition)
{
    const std::size_t slot = std::size_t(pMember) * pWorld.perMember + pWorld.used[pMember]++;
    float squared = 0.0f;
    for (unsigned int d = 0; d < 3; ++d)
    {
        pWorld.neighbor[slot * 3 + d] = pPoint[d];
        pWorld.direction[slot * 3 + d] = pPoint[d] - pPosition[d];
        squared += pWorld.direction[slot * 3 + d] * pWorld.direction[slot * 3 + d];
    }
    for (unsigned int c = 0; c < sValueDim; ++c) pWorld.value[slot * sValueDim + c] = pValue[c];
    pWorld.distance[slot] = std::sqrt(squared);
}

// Finds the neighbours of one member for the given mode and hands each to store(). It stores one
// relation for Cell and Interpolated, eight for Corners and four for the default branch, matching
// objectsPerMember in modes().
void bareNeighbors(BareWorld& pWorld, const ModeSetting& pSetting, const float* pPosition, unsigned int pMember)
{
    const float* grid = pWorld.grid.data();
    const unsigned int stride[3] = {1, sCells, sCells * sCells};
    switch (pSetting.mode)
    {
    case GridAlg::GridNeighborCell:
        // The member's own position serves as the neighbour position, so direction and distance
        // come out as zero; only the value is taken from the grid.
        store(pWorld, pMember, pPosition, &grid[std::size_t(gridPoint(pPosition)) * sValueDim], pPosition);
        break;
    case GridAlg::GridNeighborInterpolated:
    {
        const float scale = float(sCells - 1) / sSize;
        unsigned int low[3];
        float weight[3];
        for (unsigned int d = 0; d < 3; ++d)
        {
            const float g = pPosition[d] * scale;
            // Capped at 62 so that the upper corner low + 1 still exists. A position of 64 gives g
            // = 63, low = 62 and weight 1, which puts the whole weight on the last point.
            low[d] = std::min(unsigned(g), sCells - 2);
            weight[d] = g - float(low[d]);
        }
        float value[sValueDim] = {};
        for (unsigned int corner = 0; corner < 8; ++corner)
        {
            float w = 1.0f;
            unsigned int index = 0;
            for (unsigned int d = 0; d < 3; ++d)
            {
                // Bit d of the corner number picks the upper point on axis d: corner 5 (binary
                // 101) is upper on axes 0 and 2, with weight w0 * (1 - w1) * w2. The eight weights
                // add up to 1.
                const unsigned int upper = (corner >> d) & 1u;
                w *= upper ? weight[d] : 1.0f - weight[d];
                index += (low[d] + upper) * stride[d];
            }
            for (unsigned int c = 0; c < sValueDim; ++c) value[c] += w * grid[std::size_t(index) * sValueDim + c];
        }
        store(pWorld, pMember, pPosition, value, pPosition);
        break;
    }
    case GridAlg::GridNeighborCorners:
    {
        // Here the spacing is one cell (64/64 = 1), not the 64/63 of the interpolated case.
        const float scale = float(sCells) / sSize;
        const float step = 1.0f / scale;
        unsigned int low[3], high[3];
        for (unsigned int d = 0; d < 3; ++d)
        {
            const float g = pPosition[d] * scale;
            low[d] = std::min(unsigned(std::floor(g)), sCells - 1);
            // Position 10.25 lies between 10 and 11. At 63.5 the upper point would be 64 and is
            // capped to 63, so both ends coincide; the corners are then stored twice, and the
            // count stays at eight.
            high[d] = std::min(unsigned(std::ceil(g)), sCells - 1);
        }
        for (unsigned int corner = 0; corner < 8; ++corner)
        {
            float point[3];
            unsigned int index = 0;
            for (unsigned int d = 0; d < 3; ++d)
            {
                const unsigned int c = (corner >> d) & 1u ? high[d] : low[d];
                point[d] = float(c) * step;
                index += c * stride[d];
            }
            store(pWorld, pMember, point, &grid[std::size_t(index) * sValueDim], pPosition);
        }
        break;
    }
    default:
    {
        // strongest: the box of the cell radius, four kept, longest first
        const float step = sSize / float(sCells);
        // Number of cells to search on each side: radius 2 and step 1 give ceil(1.5) = 2, hence 5
        // cells per axis.
        const int reach = int(std::ceil((pSetting.radius - 0.5 * step) / step));
        int low[3], high[3];
        for (unsigned int d = 0; d < 3; ++d)
        {
            const int centre = std::min(int(pPosition[d] / step), int(sCells) - 1);
            // At the border the box is cut off. Even in a corner of the grid 3 * 3 * 3 = 27 cells
            // remain, enough to fill the four places.
            low[d] = std::max(centre - reach, 0);
            high[d] = std::min(centre + reach, int(sCells) - 1);
        }
        struct Kept
        {
            unsigned int index;
            float length;
        } kept[4];
        // weakest is the place of the shortest kept value and means something only once all four
        // places are filled.
        unsigned int filled = 0, weakest = 0;
        for (int z = low[2]; z <= high[2]; ++z)
            for (int y = low[1]; y <= high[1]; ++y)
                for (int x = low[0]; x <= high[0]; ++x)
                {
                    const unsigned int index = unsigned(x) + unsigned(y) * stride[1] + unsigned(z) * stride[2];
                    const float* v = &grid[std::size_t(index) * sValueDim];
                    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                    // The first four cells are taken as they come. Later ones replace the weakest
                    // if they are at least as long, so on a tie the later cell wins; shorter ones
                    // skip the rescan below.
                    if (filled < 4) kept[filled++] = {index, length};
                    else if (length >= kept[weakest].length) kept[weakest] = {index, length};
                    else continue;
                    if (filled < 4) continue;
                    // The replaced place may no longer be the shortest. With lengths 3, 1, 2, 5 a
                    // new 4 takes place 1, and the scan then finds place 2.
                    weakest = 0;
                    for (unsigned int s = 1; s < 4; ++s)
                        if (kept[s].length < kept[weakest].length) weakest = s;
                }
        // Longest first; equal lengths stay in the order of their places.
        std::stable_sort(kept, kept + filled, [](const Kept& pA, const Kept& pB) { return pA.length > pB.length; });
        for (unsigned int s = 0; s < filled; ++s)
        {
            const unsigned int index = kept[s].index;
            // Turns the flat index back into cell coordinates and takes the cell centre: 4162 = 2
            // + 1 * 64 + 1 * 4096 gives (2.5, 1.5, 1.5).
            const float point[3] = {(float(index % sCells) + 0.5f) * step, (float(index / sCells % sCells) + 0.5f) * step,
                                    (float(index / (sCells * sCells)) + 0.5f) * step};
            store(pWorld, pMember, point, &grid[std::size_t(index) * sValueDim], pPosition);
        }
        break;
    }
    }
}

void runBare(benchmark::State& pState, const ModeSetting* pSetting)
{
    const Scene& s = scene();
    BareWorld world;
    world.perMember = pSetting->objectsPerMember;
    // A copy, because the write-back changes the grid while the shared scene must stay the same
    // for the other runs.
    world.grid = s.values;
    const std::size_t total = std::size_t(sMembers) * world.perMember;
    world.neighbor.resize(total * 3);
    world.value.resize(total * sValueDim);
    world.direction.resize(total * 3);
    world.distance.resize(total);
    world.used.assign(sMembers, 0);
    // One bare update: add the values of the previous relations to the grid, empty the slots, then
    // search again. The order matters, since the write-back needs the old relations and the search
    // reads the grid it has changed.
    auto update = [&](bool pWriteBack) {
        for (unsigned int m = 0; m < sMembers && pWriteBack; ++m)
        {
            for (unsigned int k = 0; k < world.used[m]; ++k)
            {
                const std::size_t slot = std::size_t(m) * world.perMember + k;
                // The target is found again from the stored neighbour position, as a slot holds no
                // grid index. Members that hit the same point add up there.
                float* target = &world.grid[std::size_t(gridPoint(&world.neighbor[slot * 3])) * sValueDim];
                for (unsigned int c = 0; c < sValueDim; ++c) target[c] += world.value[slot * sValueDim + c];
            }
        }
        // Has to come after the write-back, which reads these counts, and before the search, whose
        // store() calls append from them.
        std::fill(world.used.begin(), world.used.end(), 0u);
        for (unsigned int m = 0; m < sMembers; ++m) bareNeighbors(world, *pSetting, &s.positions[std::size_t(m) * 3], m);
    };
    // Untimed first search without write-back, so that the first timed update already has
    // relations to write back, as in runMode().
    update(false);
    timeSteps(pState, std::string("bare/") + pSetting->name, [&] {
        update(true);
        benchmark::DoNotOptimize(world.distance.data());
    });
}

}

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    // A writable array because the argument list holds char*; it lives in main(), as long as the
    // list that points to it.
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    // Inserted behind the program name, which must stay the first argument.
    arguments.insert(arguments.begin() + 1, interleaving);
    int argumentCount = static_cast<int>(arguments.size());
    // Added after the count was taken: the list ends with a null pointer, as argv does, without
    // counting it.
    arguments.push_back(nullptr);
    benchmark::Initialize(&argumentCount, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data())) return 1;

    for (const ModeSetting& setting : modes())
    {
        const std::string name(setting.name);
        // Registers the mode and its two references together. The names must match the keys passed
        // to timeSteps(), without which the table below finds no times.
        for (auto* run : {benchmark::RegisterBenchmark(("grid/" + name).c_str(), runMode, &setting),
                          benchmark::RegisterBenchmark(("bare/" + name).c_str(), runBare, &setting),
                          benchmark::RegisterBenchmark(("objects/" + name).c_str(), runObjects, &setting)})
        {
            // Four iterations in three repetitions give twelve timed updates per variant, from
            // which the fastest is kept.
            run->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);
        }
    }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nratios (fastest single update of each): grid / (bare + objects), target at most 3\n");
    std::printf("%-14s %10s %10s %10s %8s\n", "mode", "grid ms", "bare ms", "objects ms", "ratio");
    for (const ModeSetting& setting : modes())
    {
        const std::string name(setting.name);
        // operator[] yields 0.0 for a variant that did not run, for example when a filter on the
        // command line left it out; the test below then drops the row if the grid time or both
        // references are missing.
        const double grid = sFastest["grid/" + name];
        const double bare = sFastest["bare/" + name];
        const double objects = sFastest["objects/" + name];
        if (grid <= 0.0 || bare + objects <= 0.0) continue;
        // A grid update of 30 ms against 6 ms bare and 4 ms for the objects gives the ratio 3.00,
        // just on the target.
        std::printf("%-14s %10.2f %10.2f %10.2f %8.2f\n", setting.name, grid, bare, objects, grid / (bare + objects));
    }
    benchmark::Shutdown();
    return 0;
}
