// One Space::update() of a shape-neighbour search in 3-D: plain members spread uniformly in a
// cube, each with a radius such that its box overlaps about 10 shapes, and one shape (a LineShape
// along a diagonal of a cube four radii wide) for every ten members. Timed next to references
// over exactly the same boxes, inserted in the same order, with one overlap query per member:
//   tree         the bare R-tree template (the part of the update that is the index),
//   boostInsert  Boost.Geometry's rtree, quadratic<8, 4>, filled by insertion,
//   boostBulk    the same rtree bulk-loaded by its packing algorithm (the floor).
// Each variant counts its heap allocations per steady update (the first update, which fills the
// pools, is outside the timed loop). Members keep their ten nearest shapes (replace mode on).
// Ratios to the references are printed at the end.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <QVector>

#include "zor_geom_line.h"
#include "zor_math_rectangle.h"
#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"
#include "zor_space_rtree.h"
#include "zor_space_shape.h"

#include "zor_bench_allocations.h"

using zor::math::Vector;
using namespace zor::space;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace
{

// ---------------------------------------------------------------- the scene

const unsigned int sDim = 3;
const float sSide = 100.0f;
const float sShapeWidth = 4.0f; // in radii
const double sShapesSeen = 10.0;
const int sMaxCount = 10;
const char* const sSpaceName = "shapes";

// A space searched by RTreeAlg with its shapes (added first) and members, and the boxes the
// algorithm puts into its tree, in the same order, for the references.
class Scene
{
public:
    explicit Scene(unsigned int pMembers)
        : mMembers(pMembers)
        , mShapes(pMembers / 10)
    {
        // a member sees a shape when their boxes overlap: within (2 + width) radii per axis
        mRadius = float(sSide * std::cbrt(sShapesSeen / mShapes) / (2.0 + sShapeWidth));
        const float half = 0.5f * sShapeWidth * mRadius;
        std::mt19937 random(pMembers);
        std::uniform_real_distribution<float> uniform(0.0f, sSide);
        auto position = [&] {
            // braced lists are evaluated left to right
            const float values[sDim] = {uniform(random), uniform(random), uniform(random)};
            return Vector<float>(sDim, values);
        };
        mSpace.reset(new Space(sSpaceName, new RTreeAlg(sDim)));
        for (unsigned int i = 0; i < mShapes; ++i)
        {
            Vector<float> from(sDim), to(sDim);
            for (unsigned int d = 0; d < sDim; ++d)
            {
                const float sign = random() % 2 ? 1.0f : -1.0f;
                from[d] = -sign * half;
                to[d] = sign * half;
            }
            mLines.emplace_back(new zor::geom::Line(from, to));
            mShapeObjects.emplace_back(new LineShape(mLines.back().get()));
            mShapeObjects.back()->setPosition(position());
            mSpace->addObject(mShapeObjects.back().get(), true, nullptr);
        }
        for (unsigned int i = 0; i < mMembers; ++i)
        {
            mMemberObjects.emplace_back(new SpaceObject(position()));
            mSpace->addObject(mMemberObjects.back().get(), true, new NeighborGroupAlg(mRadius, sMaxCount, true));
        }
        for (auto& shape : mShapeObjects) addBox(shape->AABB().minPos().values(), shape->AABB().maxPos().values());
        for (auto& member : mMemberObjects)
        {
            float low[sDim], high[sDim];
            for (unsigned int d = 0; d < sDim; ++d)
            {
                low[d] = member->position()[d] - mRadius;
                high[d] = member->position()[d] + mRadius;
            }
            addBox(low, high);
        }
    }
    ~Scene()
    {
        // the space goes before its members
        mSpace.reset();
    }

    unsigned int count() const { return mMembers + mShapes; }
    unsigned int shapes() const { return mShapes; }
    unsigned int members() const { return mMembers; }
    const float* low(unsigned int pIndex) const { return &mBoxes[std::size_t(pIndex) * 2 * sDim]; }
    const float* high(unsigned int pIndex) const { return low(pIndex) + sDim; }
    Space& space() { return *mSpace; }

    // The lists of a sample of members against brute force over every shape: the nearest within
    // the radius, measured to the shape's box, at most sMaxCount of them.
    std::string check()
    {
        for (unsigned int i = 0; i < mMembers; i += 97)
        {
            const float* position = mMemberObjects[i]->position().values();
            std::vector<float> expected;
            for (unsigned int s = 0; s < mShapes; ++s)
            {
                float sum = 0.0f;
                for (unsigned int d = 0; d < sDim; ++d)
                {
                    const float delta = std::min(std::max(position[d], low(s)[d]), high(s)[d]) - position[d];
                    sum += delta * delta;
                }
                const float distance = float(std::sqrt(double(sum)));
                if (distance <= mRadius) expected.push_back(distance);
            }
            std::sort(expected.begin(), expected.end());
            if (expected.size() > unsigned(sMaxCount)) expected.resize(sMaxCount);
            NeighborGroup* group = mMemberObjects[i]->neighborGroup(sSpaceName);
            std::vector<float> found;
            for (unsigned int k = 0; k < group->neighborCount(); ++k) found.push_back(group->distance(k));
            if (found != expected) return "member " + std::to_string(i);
        }
        return std::string();
    }

    double meanListSize() const
    {
        double sum = 0.0;
        for (auto& member : mMemberObjects) sum += member->neighborGroup(sSpaceName)->neighborCount();
        return sum / mMembers;
    }

private:
    void addBox(const float* pLow, const float* pHigh)
    {
        mBoxes.insert(mBoxes.end(), pLow, pLow + sDim);
        mBoxes.insert(mBoxes.end(), pHigh, pHigh + sDim);
    }

    unsigned int mMembers;
    unsigned int mShapes;
    float mRadius;
    std::vector<float> mBoxes;
    std::vector<std::unique_ptr<zor::geom::Line>> mLines;
    std::vector<std::unique_ptr<LineShape>> mShapeObjects;
    std::vector<std::unique_ptr<SpaceObject>> mMemberObjects;
    std::unique_ptr<Space> mSpace;
};

Scene& scene(unsigned int pMembers)
{
    static std::map<unsigned int, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& found = scenes[pMembers];
    if (!found) found.reset(new Scene(pMembers));
    return *found;
}

// the fastest mean time of an update (seconds) per variant and member count: the run least
// disturbed by other load on the machine
std::map<std::pair<std::string, unsigned int>, double> sFastest;

// Times pUpdate, which was run once already to fill what it keeps, and reports its allocations
// per update and pPerMember(): a figure per member of what it found.
template <class Update, class PerMember>
void timeUpdates(benchmark::State& pState, const char* pVariant, const Scene& pScene, Update pUpdate, const char* pWhat, PerMember pPerMember)
{
    const unsigned long long before = sAllocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : pState) pUpdate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double iterations = double(pState.iterations());
    pState.counters["allocs/update"] = double(sAllocations.load() - before) / iterations;
    pState.counters[pWhat] = pPerMember();
    double& fastest = sFastest[{pVariant, pScene.members()}];
    if (fastest == 0.0 || seconds / iterations < fastest) fastest = seconds / iterations;
}

// ---------------------------------------------------------------- variants

void runRTreeAlg(benchmark::State& pState, unsigned int pMembers)
{
    Scene& s = scene(pMembers);
    s.space().update();
    const std::string error = s.check();
    if (!error.empty())
    {
        pState.SkipWithError(("lists differ from brute force: " + error).c_str());
        return;
    }
    timeUpdates(
        pState, "RTreeAlg", s, [&] { s.space().update(); }, "neighbours", [&] { return s.meanListSize(); });
}

// pUpdate fills a reference index and queries it, returning the number of boxes found
template <class Update>
void runReference(benchmark::State& pState, const char* pVariant, const Scene& pScene, Update pUpdate)
{
    size_t results = pUpdate();
    timeUpdates(
        pState, pVariant, pScene, [&] { benchmark::DoNotOptimize(results = pUpdate()); }, "boxes/query", [&] { return double(results) / pScene.members(); });
}

void runTree(benchmark::State& pState, unsigned int pMembers)
{
    const Scene& s = scene(pMembers);
    RTree<SpaceProxyObject*, float, float, 8, 4> tree(sDim);
    QVector<SpaceProxyObject*> found;
    runReference(pState, "tree", s, [&] {
        tree.RemoveAll();
        // the tree never follows its data
        for (unsigned int i = 0; i < s.count(); ++i) tree.Insert(s.low(i), s.high(i), reinterpret_cast<SpaceProxyObject*>(std::uintptr_t(i + 1) * 8));
        size_t results = 0;
        for (unsigned int i = s.shapes(); i < s.count(); ++i)
        {
            tree.Search(s.low(i), s.high(i), found);
            results += found.size();
        }
        return results;
    });
}

typedef bg::model::point<float, 3, bg::cs::cartesian> BoostPoint;
typedef bg::model::box<BoostPoint> BoostBox;
typedef std::pair<BoostBox, unsigned int> BoostValue;
typedef bgi::rtree<BoostValue, bgi::quadratic<8, 4>> BoostTree;

BoostBox boostBox(const Scene& pScene, unsigned int pIndex)
{
    const float* low = pScene.low(pIndex);
    const float* high = pScene.high(pIndex);
    return BoostBox(BoostPoint(low[0], low[1], low[2]), BoostPoint(high[0], high[1], high[2]));
}

size_t boostQueries(const Scene& pScene, const BoostTree& pTree, std::vector<BoostValue>& pFound)
{
    size_t results = 0;
    for (unsigned int i = pScene.shapes(); i < pScene.count(); ++i)
    {
        pFound.clear();
        pTree.query(bgi::intersects(boostBox(pScene, i)), std::back_inserter(pFound));
        results += pFound.size();
    }
    return results;
}

void runBoostInsert(benchmark::State& pState, unsigned int pMembers)
{
    const Scene& s = scene(pMembers);
    BoostTree tree;
    std::vector<BoostValue> found;
    runReference(pState, "boostInsert", s, [&] {
        tree.clear();
        for (unsigned int i = 0; i < s.count(); ++i) tree.insert(BoostValue(boostBox(s, i), i));
        return boostQueries(s, tree, found);
    });
}

void runBoostBulk(benchmark::State& pState, unsigned int pMembers)
{
    const Scene& s = scene(pMembers);
    std::vector<BoostValue> values;
    std::vector<BoostValue> found;
    runReference(pState, "boostBulk", s, [&] {
        values.clear();
        for (unsigned int i = 0; i < s.count(); ++i) values.emplace_back(boostBox(s, i), i);
        const BoostTree tree(values);
        return boostQueries(s, tree, found);
    });
}

// ---------------------------------------------------------------- ratios

const char* const sVariants[] = {"RTreeAlg", "tree", "boostInsert", "boostBulk"};
const unsigned int sMemberCounts[] = {10000, 100000};

std::string runName(const std::string& pVariant, unsigned int pMembers)
{
    return "update/" + pVariant + "/members:" + std::to_string(pMembers);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (unsigned int members : sMemberCounts)
    {
        void (*runs[])(benchmark::State&, unsigned int) = {runRTreeAlg, runTree, runBoostInsert, runBoostBulk};
        for (unsigned int v = 0; v < 4; ++v)
        {
            // fixed iterations: every timed run is one of the runs reported
            benchmark::RegisterBenchmark(runName(sVariants[v], members).c_str(), runs[v], members)->Unit(benchmark::kMillisecond)->Iterations(members >= 100000 ? 2 : 10)->Repetitions(3);
        }
    }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nratios (real time, fastest run of each; 0 for a variant not run)\n%-10s %8s %14s %14s %14s\n", "members", "shapes", "alg/boostIns", "tree/boostIns", "alg/boostBulk");
    for (unsigned int members : sMemberCounts)
    {
        const double alg = sFastest[{"RTreeAlg", members}];
        const double tree = sFastest[{"tree", members}];
        const double insert = sFastest[{"boostInsert", members}];
        const double bulk = sFastest[{"boostBulk", members}];
        if (insert <= 0.0 || bulk <= 0.0) continue;
        std::printf("%-10u %8u %14.2f %14.2f %14.2f\n", members, members / 10, alg / insert, tree / insert, alg / bulk);
    }
    return 0;
}
