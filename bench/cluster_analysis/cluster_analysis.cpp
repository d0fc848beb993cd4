// One SpaceClusterAnalyzer::analyze() over every member of a space whose n-tree search gave each
// member its 10 nearest neighbours (agents spread uniformly in the unit cube, about 20 within the
// radius), at 10 000 and 100 000 members. The reference walks the same neighbour lists once
// through the same group and sums what it finds: the floor of any analysis that reads them. Both
// report the time per member; the analysis must grow linearly, so its time per member and its
// ratio to the walk stay flat from one size to the other.

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_cluster_analyzer.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_ntree_alg.h"
#include "zor_space_object.h"
#include "zor_space_objects_analyzer.h"

using namespace zor::space;

namespace
{

// The members, their space after one search and an analyzer whose group holds them all.
struct Scene
{
    explicit Scene(int pMembers)
        : space("cube", new NTreeAlg(3u))
        , analyzer("clusters")
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float radius = std::cbrt(20.0f / (4.18879f * static_cast<float>(pMembers)));
        for (int i = 0; i < pMembers; ++i)
        {
            zor::math::Vector<float> position(3u);
            for (unsigned int d = 0; d < 3; ++d) position[d] = unit(random);
            objects.emplace_back(new SpaceObject(position));
            space.addObject(objects.back().get(), true, new NeighborGroupAlg(radius, 10, true));
        }
        space.update();
        analyzer.addObjectGroup("all");
        for (auto& object : objects)
        {
            analyzer.addObject(0u, object->neighborGroup("cube"));
            walked.addObject(object->neighborGroup("cube"));
        }
    }

    std::vector<std::unique_ptr<SpaceObject>> objects;
    Space space;
    SpaceClusterAnalyzer analyzer;
    SpaceProxyObjectGroup walked;
};

Scene& scene(int pMembers)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& entry = scenes[pMembers];
    if (!entry) entry.reset(new Scene(pMembers));
    return *entry;
}

// items per second: members analysed or walked; ns per member = 1e9 / items_per_second
void perMember(benchmark::State& pState, int pMembers)
{
    pState.SetItemsProcessed(static_cast<int64_t>(pState.iterations()) * pMembers);
}

void BM_ClusterAnalysis(benchmark::State& pState)
{
    const int members = static_cast<int>(pState.range(0));
    Scene& s = scene(members);
    for (auto _ : pState) s.analyzer.analyze();
    pState.counters["clusters"] = static_cast<double>(s.analyzer.results().size());
    perMember(pState, members);
}

void BM_NeighborWalk(benchmark::State& pState)
{
    const int members = static_cast<int>(pState.range(0));
    Scene& s = scene(members);
    for (auto _ : pState)
    {
        unsigned long sum = 0;
        const unsigned int count = s.walked.objectCount();
        for (unsigned int i = 0; i < count; ++i)
            for (SpaceNeighborRelation* relation : s.walked.neighborGroup(i)->neighborRelations())
                sum += relation->neighbor()->id();
        benchmark::DoNotOptimize(sum);
    }
    perMember(pState, members);
}

}

// interleaved per size, so drift affects both alike
BENCHMARK(BM_NeighborWalk)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterAnalysis)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeighborWalk)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterAnalysis)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
