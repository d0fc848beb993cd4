// One SpaceManager::update() of agents spread uniformly in the unit cube, radius chosen so that
// about 20 agents lie within it, at most 10 neighbours, replace mode off and on. Each search
// algorithm of the table below is timed next to two references that compute the same lists
// into flat arrays: brute force over all pairs and a bare nanoflann build plus one radius query
// per agent (the floor for any search). The variants of one scenario run one after the other,
// so ratios are comparable within a run; they are printed at the end.
//
// To add an algorithm, add one line to algorithms() below.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_alg.h"
#include "zor_space_alg_kdtree.h"
#include "zor_space_manager.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_ntree_alg.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

using zor::math::Vector;
using namespace zor::space;

#include "zor_bench_allocations.h"

namespace
{

// ---------------------------------------------------------------- algorithms under test

struct AlgorithmFactory
{
    const char* name;
    std::function<SpaceAlg*(const Vector<float>& pMin, const Vector<float>& pMax)> make;
};

const std::vector<AlgorithmFactory>& algorithms()
{
    static const std::vector<AlgorithmFactory> table = {
        {"NTreeAlg", [](const Vector<float>& pMin, const Vector<float>& pMax) -> SpaceAlg* { return new NTreeAlg(pMin, pMax); }},
        {"KDTreeAlg", [](const Vector<float>& pMin, const Vector<float>& pMax) -> SpaceAlg* { return new KDTreeAlg(pMin, pMax); }},
    };
    return table;
}

// ---------------------------------------------------------------- shared scenario

const unsigned int sDim = 3;
const int sMaxCount = 10;
const double sAgentsInRadius = 20.0;

struct Scenario
{
    unsigned int count;
    float radius;
    std::vector<float> positions; // x, y, z per agent
};

const Scenario& scenario(unsigned int pCount)
{
    static std::map<unsigned int, Scenario> scenarios;
    auto found = scenarios.find(pCount);
    if (found != scenarios.end()) return found->second;
    Scenario& s = scenarios[pCount];
    s.count = pCount;
    // a ball holding about 20 of the other agents of the unit cube
    s.radius = static_cast<float>(std::cbrt(sAgentsInRadius * 3.0 / (4.0 * M_PI * (pCount - 1))));
    std::mt19937 random(pCount);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    s.positions.resize(std::size_t(pCount) * sDim);
    for (float& value : s.positions) value = uniform(random);
    return s;
}

// the policy's measure: single-precision differences, squares summed in order, square root
inline float distance(const float* pFrom, const float* pTo)
{
    float sum = 0.0f;
    for (unsigned int d = 0; d < sDim; ++d)
    {
        const float delta = pTo[d] - pFrom[d];
        sum += delta * delta;
    }
    return std::sqrt(sum);
}

// Up to sMaxCount neighbours per agent, nearest first, in flat arrays.
struct FlatLists
{
    std::vector<unsigned int> counts;
    std::vector<unsigned int> ids;
    std::vector<float> distances;

    void reset(unsigned int pCount)
    {
        counts.assign(pCount, 0);
        ids.resize(std::size_t(pCount) * sMaxCount);
        distances.resize(std::size_t(pCount) * sMaxCount);
    }
    // keeps the sMaxCount nearest, ties behind
    void offer(unsigned int pAgent, unsigned int pId, float pDistance)
    {
        unsigned int* id = &ids[std::size_t(pAgent) * sMaxCount];
        float* dist = &distances[std::size_t(pAgent) * sMaxCount];
        unsigned int& n = counts[pAgent];
        if (n == unsigned(sMaxCount) && pDistance >= dist[n - 1]) return;
        unsigned int k = n < unsigned(sMaxCount) ? n++ : n - 1;
        while (k > 0 && dist[k - 1] > pDistance)
        {
            dist[k] = dist[k - 1];
            id[k] = id[k - 1];
            --k;
        }
        dist[k] = pDistance;
        id[k] = pId;
    }
};

void bruteForce(const Scenario& pScenario, FlatLists& pLists)
{
    const float* p = pScenario.positions.data();
    const float radius = pScenario.radius;
    // the squared test only screens; the policy's own measure decides
    const float screen = radius * radius * 1.0001f;
    pLists.reset(pScenario.count);
    for (unsigned int i = 0; i < pScenario.count; ++i)
    {
        const float* a = p + std::size_t(i) * sDim;
        for (unsigned int j = 0; j < pScenario.count; ++j)
        {
            const float* b = p + std::size_t(j) * sDim;
            const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
            if (dx * dx + dy * dy + dz * dz > screen || j == i) continue;
            const float d = distance(a, b);
            if (d <= radius) pLists.offer(i, j, d);
        }
    }
}

struct Cloud
{
    const Scenario* scenario;
    std::size_t kdtree_get_point_count() const { return scenario->count; }
    float kdtree_get_pt(std::size_t pIndex, std::size_t pDim) const { return scenario->positions[pIndex * sDim + pDim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};
using KDTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, sDim, unsigned int>;

// Every neighbour within the radius, unsorted (pMaxCount < 0), or the nearest into flat lists.
void nanoflannSearch(const Scenario& pScenario, FlatLists& pLists, std::vector<std::pair<unsigned int, float>>& pMatches)
{
    Cloud cloud{&pScenario};
    KDTree tree(sDim, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    const float radius = pScenario.radius;
    // nanoflann takes squared radii and tests strictly; widen, then apply the policy's test
    const float searchRadius = radius * radius * 1.0001f;
    const nanoflann::SearchParams params(32, 0.0f, false);
    const float* p = pScenario.positions.data();
    pLists.reset(pScenario.count);
    for (unsigned int i = 0; i < pScenario.count; ++i)
    {
        const float* a = p + std::size_t(i) * sDim;
        tree.radiusSearch(a, searchRadius, pMatches, params);
        for (const auto& match : pMatches)
        {
            if (match.first == i) continue;
            const float d = distance(a, p + std::size_t(match.first) * sDim);
            if (d <= radius) pLists.offer(i, match.first, d);
        }
    }
}

// Every neighbour within the radius of every agent, sorted by distance, then id: the oracle
// that all lists are checked against.
struct RadiusSets
{
    std::vector<std::vector<std::pair<float, unsigned int>>> sets;
};

const RadiusSets& radiusSets(const Scenario& pScenario)
{
    static std::map<unsigned int, RadiusSets> cache;
    auto found = cache.find(pScenario.count);
    if (found != cache.end()) return found->second;
    RadiusSets& result = cache[pScenario.count];
    Cloud cloud{&pScenario};
    KDTree tree(sDim, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    std::vector<std::pair<unsigned int, float>> matches;
    const float* p = pScenario.positions.data();
    result.sets.resize(pScenario.count);
    for (unsigned int i = 0; i < pScenario.count; ++i)
    {
        const float* a = p + std::size_t(i) * sDim;
        tree.radiusSearch(a, pScenario.radius * pScenario.radius * 1.0001f, matches, nanoflann::SearchParams(32, 0.0f, false));
        for (const auto& match : matches)
        {
            const float d = distance(a, p + std::size_t(match.first) * sDim);
            if (match.first != i && d <= pScenario.radius) result.sets[i].emplace_back(d, match.first);
        }
        std::sort(result.sets[i].begin(), result.sets[i].end());
    }
    return result;
}

// A list is right when it holds min(10, k) of the k agents within the radius, sorted by
// distance, each once and at its true distance; with replace mode on (or k <= 10, where there
// is no choice) they must be the nearest ones. Without replace mode a search keeps the first
// ten it meets, so which ten is up to its order.
std::string checkList(const RadiusSets& pOracle, unsigned int pAgent, bool pNearest, std::vector<std::pair<float, unsigned int>>& pList)
{
    const auto& all = pOracle.sets[pAgent];
    const std::size_t expectedSize = std::min<std::size_t>(all.size(), sMaxCount);
    if (pList.size() != expectedSize) return "agent " + std::to_string(pAgent) + ": " + std::to_string(pList.size()) + " neighbours, expected " + std::to_string(expectedSize);
    for (std::size_t k = 1; k < pList.size(); ++k)
    {
        if (pList[k - 1].first > pList[k].first) return "agent " + std::to_string(pAgent) + ": list not sorted";
    }
    std::sort(pList.begin(), pList.end());
    if (std::adjacent_find(pList.begin(), pList.end()) != pList.end()) return "agent " + std::to_string(pAgent) + ": a neighbour twice";
    if (pNearest || all.size() <= std::size_t(sMaxCount))
    {
        if (!std::equal(pList.begin(), pList.end(), all.begin())) return "agent " + std::to_string(pAgent) + ": not the nearest neighbours";
    }
    else
    {
        for (const auto& entry : pList)
        {
            if (!std::binary_search(all.begin(), all.end(), entry)) return "agent " + std::to_string(pAgent) + ": neighbour outside the radius or at a wrong distance";
        }
    }
    return std::string();
}

std::string checkFlat(const Scenario& pScenario, const FlatLists& pLists)
{
    const RadiusSets& oracle = radiusSets(pScenario);
    std::vector<std::pair<float, unsigned int>> list;
    for (unsigned int i = 0; i < pScenario.count; ++i)
    {
        list.clear();
        for (unsigned int k = 0; k < pLists.counts[i]; ++k) list.emplace_back(pLists.distances[i * sMaxCount + k], pLists.ids[i * sMaxCount + k]);
        const std::string error = checkList(oracle, i, true, list);
        if (!error.empty()) return error;
    }
    return std::string();
}

// ---------------------------------------------------------------- benchmarks

const char* sSpaceName = "agents";

// The agents of a scenario in one space of the manager, with the algorithm of a factory.
class World
{
public:
    World(const AlgorithmFactory& pFactory, const Scenario& pScenario, bool pReplace)
    {
        SpaceManager* manager = SpaceManager::get();
        manager->addSpace(new Space(sSpaceName, pFactory.make(Vector<float>(sDim, 0.0f), Vector<float>(sDim, 1.0f))));
        mAgents.reserve(pScenario.count);
        for (unsigned int i = 0; i < pScenario.count; ++i)
        {
            mAgents.emplace_back(new SpaceObject(Vector<float>(sDim, &pScenario.positions[std::size_t(i) * sDim])));
            manager->addObject(sSpaceName, mAgents.back().get(), true, new NeighborGroupAlg(pScenario.radius, sMaxCount, pReplace));
        }
    }
    ~World()
    {
        // the space goes first: members leaving one by one would each search every other
        // member's relations for relations to it
        SpaceManager::destroy();
        mAgents.clear();
    }

    std::string check(const Scenario& pScenario, bool pReplace)
    {
        const RadiusSets& oracle = radiusSets(pScenario);
        const unsigned int firstId = mAgents.front()->id();
        std::vector<std::pair<float, unsigned int>> list;
        for (unsigned int i = 0; i < mAgents.size(); ++i)
        {
            NeighborGroup* group = mAgents[i]->neighborGroup(sSpaceName);
            list.clear();
            for (unsigned int k = 0; k < group->neighborCount(); ++k) list.emplace_back(group->distance(k), group->neighbor(k)->id() - firstId);
            const std::string error = checkList(oracle, i, pReplace, list);
            if (!error.empty()) return error;
        }
        return std::string();
    }

    // every member leaves the space by removeObject, one by one, in a shuffled order
    void removeAll(unsigned int pSeed)
    {
        std::vector<SpaceObject*> order;
        for (auto& agent : mAgents) order.push_back(agent.get());
        std::shuffle(order.begin(), order.end(), std::mt19937(pSeed));
        SpaceManager* manager = SpaceManager::get();
        for (SpaceObject* agent : order) manager->removeObject(sSpaceName, agent);
    }

    double meanListSize()
    {
        double sum = 0.0;
        for (auto& agent : mAgents) sum += agent->neighborCount(sSpaceName);
        return sum / mAgents.size();
    }

private:
    std::vector<std::unique_ptr<SpaceObject>> mAgents;
};

void setCounters(benchmark::State& pState, unsigned long long pAllocations, double pMeanListSize, const Scenario& pScenario)
{
    const double iterations = static_cast<double>(pState.iterations());
    pState.counters["allocs/update"] = iterations > 0 ? pAllocations / iterations : 0.0;
    pState.counters["neighbours"] = pMeanListSize;
    pState.counters["radius"] = pScenario.radius;
}

void runAlgorithm(benchmark::State& pState, const AlgorithmFactory* pFactory, unsigned int pCount, bool pReplace)
{
    const Scenario& s = scenario(pCount);
    World world(*pFactory, s, pReplace);
    SpaceManager* manager = SpaceManager::get();
    manager->update();
    // once per configuration, outside the timed loop
    static std::set<std::string> checked;
    const std::string key = std::string(pFactory->name) + std::to_string(pCount) + (pReplace ? "r" : "");
    if (checked.insert(key).second)
    {
        const std::string error = world.check(s, pReplace);
        if (!error.empty())
        {
            pState.SkipWithError(("lists differ from the references: " + error).c_str());
            return;
        }
    }
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState) manager->update();
    setCounters(pState, sAllocations.load() - before, world.meanListSize(), s);
}

// Removing every member one by one after an update, as a ratio to that update (a host ending a
// run by removing its agents); the removal is what is timed.
std::map<unsigned int, double> sRemovalInUpdates;

void runRemoval(benchmark::State& pState, const AlgorithmFactory* pFactory, unsigned int pCount)
{
    const Scenario& s = scenario(pCount);
    double best = 0.0;
    for (auto _ : pState)
    {
        World world(*pFactory, s, false);
        const auto start = std::chrono::steady_clock::now();
        SpaceManager::get()->update();
        const auto updated = std::chrono::steady_clock::now();
        world.removeAll(pCount);
        const auto removed = std::chrono::steady_clock::now();
        const double update = std::chrono::duration<double>(updated - start).count();
        const double removal = std::chrono::duration<double>(removed - updated).count();
        pState.SetIterationTime(removal);
        const double ratio = removal / update;
        if (best == 0.0 || ratio < best) best = ratio;
    }
    pState.counters["updates"] = best;
    double& kept = sRemovalInUpdates[pCount];
    if (kept == 0.0 || best < kept) kept = best;
}

void runBruteForce(benchmark::State& pState, unsigned int pCount, bool)
{
    const Scenario& s = scenario(pCount);
    FlatLists lists;
    bruteForce(s, lists);
    const std::string error = checkFlat(s, lists);
    if (!error.empty())
    {
        pState.SkipWithError(("brute force disagrees with the oracle: " + error).c_str());
        return;
    }
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState)
    {
        bruteForce(s, lists);
        benchmark::DoNotOptimize(lists.counts.data());
    }
    double sum = 0.0;
    for (unsigned int n : lists.counts) sum += n;
    setCounters(pState, sAllocations.load() - before, sum / s.count, s);
}

void runNanoflann(benchmark::State& pState, unsigned int pCount, bool)
{
    const Scenario& s = scenario(pCount);
    FlatLists lists;
    std::vector<std::pair<unsigned int, float>> matches;
    nanoflannSearch(s, lists, matches);
    const std::string error = checkFlat(s, lists);
    if (!error.empty())
    {
        pState.SkipWithError(("nanoflann disagrees with the oracle: " + error).c_str());
        return;
    }
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState)
    {
        nanoflannSearch(s, lists, matches);
        benchmark::DoNotOptimize(lists.counts.data());
    }
    double sum = 0.0;
    for (unsigned int n : lists.counts) sum += n;
    setCounters(pState, sAllocations.load() - before, sum / s.count, s);
}

// ---------------------------------------------------------------- approximate searches

// Searches whose lists may differ from the exact ones: each list is checked for what they
// promise (at most ten, sorted, each once, never the agent itself, within the radius at the
// true distance), not against the oracle's choice.
const std::vector<AlgorithmFactory>& approximateAlgorithms()
{
    static const std::vector<AlgorithmFactory> table = {
        {"ANNAlg", [](const Vector<float>& pMin, const Vector<float>& pMax) -> SpaceAlg* { return new ANNAlg(pMin, pMax); }},
    };
    return table;
}

std::string checkApproximate(const Scenario& pScenario)
{
    QVector<SpaceProxyObject*>& members = SpaceManager::get()->space(sSpaceName)->objects();
    const unsigned int firstId = members.front()->spaceObject()->id();
    for (unsigned int i = 0; i < unsigned(members.size()); ++i)
    {
        NeighborGroup* group = members[i]->neighborGroup();
        const std::string agent = "agent " + std::to_string(i);
        if (group->neighborCount() > unsigned(sMaxCount)) return agent + ": too many neighbours";
        std::vector<unsigned int> ids;
        for (unsigned int k = 0; k < group->neighborCount(); ++k)
        {
            const unsigned int id = group->neighbor(k)->id() - firstId;
            if (id == i) return agent + ": its own neighbour";
            const float* a = &pScenario.positions[std::size_t(i) * sDim];
            const float* b = &pScenario.positions[std::size_t(id) * sDim];
            double sum = 0.0;
            for (unsigned int d = 0; d < sDim; ++d) sum += (double(b[d]) - a[d]) * (double(b[d]) - a[d]);
            const double exact = std::sqrt(sum);
            if (std::fabs(group->distance(k) - exact) > 1e-6 * (1.0 + exact) || exact > pScenario.radius * 1.000001) return agent + ": neighbour outside the radius or at a wrong distance";
            if (k > 0 && group->distance(k - 1) > group->distance(k)) return agent + ": list not sorted";
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());
        if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return agent + ": a neighbour twice";
    }
    return std::string();
}

void runApproximate(benchmark::State& pState, const AlgorithmFactory* pFactory, unsigned int pCount, bool pReplace)
{
    const Scenario& s = scenario(pCount);
    World world(*pFactory, s, pReplace);
    SpaceManager* manager = SpaceManager::get();
    manager->update();
    const std::string error = checkApproximate(s);
    if (!error.empty())
    {
        pState.SkipWithError(("lists break the search's promises: " + error).c_str());
        return;
    }
    const unsigned long long before = sAllocations.load();
    for (auto _ : pState) manager->update();
    setCounters(pState, sAllocations.load() - before, world.meanListSize(), s);
}

// ---------------------------------------------------------------- ratios

std::string runName(const std::string& pVariant, unsigned int pCount, bool pReplace)
{
    return "update/" + pVariant + "/agents:" + std::to_string(pCount) + "/replace:" + (pReplace ? "1" : "0");
}

// The registered name of a run: the library appends settings such as "/repeats:5",
// "/min_time:0.050" or "/iterations:3" to it, which runName() does not know.
std::string variantName(const std::string& pRunName)
{
    std::string name = pRunName;
    for (const char* setting : {"/repeats:", "/min_time:", "/min_warmup_time:", "/iterations:", "/real_time", "/manual_time", "/threads:"})
    {
        const std::size_t at = name.find(setting);
        if (at != std::string::npos) name.erase(at);
    }
    return name;
}

// Passes everything to the console and keeps each run's real time for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& pRuns) override
    {
        for (const Run& run : pRuns)
        {
            if (run.error_occurred) continue;
            // the fastest of repeated runs: the one least disturbed by other load on the machine
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = variantName(run.benchmark_name());
            auto found = mTimes.find(name);
            if (found == mTimes.end() || run.GetAdjustedRealTime() < found->second) mTimes[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(pRuns);
    }
    double time(const std::string& pName) const
    {
        auto found = mTimes.find(pName);
        return found == mTimes.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> mTimes;
};

const unsigned int sCounts[] = {1000, 10000, 100000};
const unsigned int sBruteForceLimit = 10000;

// Milliseconds; five runs of each variant (three at 100 000 agents, where one update alone
// takes about a second), unless the repetitions are given.
bool sRepetitionsGiven = false;

void configure(benchmark::internal::Benchmark* pBenchmark, unsigned int pCount)
{
    pBenchmark->Unit(benchmark::kMillisecond);
    if (!sRepetitionsGiven) pBenchmark->Repetitions(pCount >= 100000 ? 3 : 5);
}

}

int main(int argc, char** argv)
{
    // Unless told otherwise: runs in random order, so that a change of machine load during the
    // run touches every variant alike; the ratios use the fastest run of each.
    std::vector<char*> arguments(argv, argv + argc);
    bool orderGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument(argv[i]);
        orderGiven = orderGiven || argument.rfind("--benchmark_enable_random_interleaving", 0) == 0;
        sRepetitionsGiven = sRepetitionsGiven || argument.rfind("--benchmark_repetitions", 0) == 0;
    }
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (!orderGiven) arguments.push_back(interleaving);
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    argc = argumentCount;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // scenario by scenario; the runs themselves come in random order (see above)
    for (unsigned int count : sCounts)
    {
        for (bool replace : {false, true})
        {
            for (const AlgorithmFactory& factory : algorithms())
            {
                configure(benchmark::RegisterBenchmark(runName(factory.name, count, replace).c_str(), runAlgorithm, &factory, count, replace), count);
            }
            for (const AlgorithmFactory& factory : approximateAlgorithms())
            {
                configure(benchmark::RegisterBenchmark(runName(factory.name, count, replace).c_str(), runApproximate, &factory, count, replace), count);
            }
            if (count <= sBruteForceLimit) configure(benchmark::RegisterBenchmark(runName("BruteForce", count, replace).c_str(), runBruteForce, count, replace), count);
            configure(benchmark::RegisterBenchmark(runName("nanoflann", count, replace).c_str(), runNanoflann, count, replace), count);
        }
    }

    for (unsigned int count : {10000u, 100000u})
    {
        benchmark::RegisterBenchmark(("remove/NTreeAlg/agents:" + std::to_string(count)).c_str(), runRemoval, &algorithms().front(), count)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(count >= 100000 ? 2 : 5);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratios (real time, fastest run of each): brute force / algorithm (speed-up), algorithm / nanoflann (distance to the floor)\n");
    std::printf("%-10s %8s %8s %12s %12s\n", "algorithm", "agents", "replace", "brute/alg", "alg/nanofl");
    std::vector<AlgorithmFactory> printed = algorithms();
    printed.insert(printed.end(), approximateAlgorithms().begin(), approximateAlgorithms().end());
    for (const AlgorithmFactory& factory : printed)
    {
        for (unsigned int count : sCounts)
        {
            for (bool replace : {false, true})
            {
                const double alg = reporter.time(runName(factory.name, count, replace));
                const double brute = reporter.time(runName("BruteForce", count, replace));
                const double floor = reporter.time(runName("nanoflann", count, replace));
                if (alg <= 0.0) continue;
                char bruteText[32] = "-";
                char floorText[32] = "-";
                if (brute > 0.0) std::snprintf(bruteText, sizeof bruteText, "%.1f", brute / alg);
                if (floor > 0.0) std::snprintf(floorText, sizeof floorText, "%.2f", alg / floor);
                std::printf("%-10s %8u %8d %12s %12s\n", factory.name, count, replace ? 1 : 0, bruteText, floorText);
            }
        }
    }
    std::printf("\nremoving every member one by one (NTreeAlg, shuffled order), in updates of the same space\n");
    for (const auto& entry : sRemovalInUpdates) std::printf("%8u agents %10.2f\n", entry.first, entry.second);
    benchmark::Shutdown();
    return 0;
}
