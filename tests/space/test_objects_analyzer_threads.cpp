// Analyses and group changes from two threads at once: each side sees whole operations, and
// what the group holds at the end is what the changes left.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "analyzer_test_support.h"
#include "zor_space_cluster_analyzer.h"
#include "zor_space_objects_analyze_manager.h"
#include "zor_test_exceptions.h"

using namespace zor::space;

namespace
{

const int sRounds = 200;

// A plane of chains of four linked members each.
class Chains : public LinkedPlane
{
public:
    explicit Chains(int pChains)
    {
        for (int i = 0; i < 4 * pChains; ++i) add(static_cast<float>(i));
        for (int i = 0; i < 4 * pChains; ++i)
            if (i % 4 != 3) link(static_cast<size_t>(i), static_cast<size_t>(i + 1));
    }
};

// Every position from 0 below the member count lies in exactly one result.
void expectEveryMemberOnce(const SpaceObjectsAnalyzer& pAnalyzer, unsigned int pMemberCount)
{
    std::multiset<int> positions;
    for (const std::multiset<int>& cluster : clusters(pAnalyzer)) positions.insert(cluster.begin(), cluster.end());
    std::multiset<int> expected;
    for (unsigned int i = 0; i < pMemberCount; ++i) expected.insert(static_cast<int>(i));
    EXPECT_EQ(positions, expected);
}

TEST(SpaceObjectsAnalyzerThreads, ClusterAnalysesWhileAnotherThreadChangesTheGroup)
{
    Chains plane(25);
    OpenAnalyzer<SpaceClusterAnalyzer> analyzer("analyzerA");
    analyzer.addObjectGroup("groupA");
    for (size_t i = 0; i < 80; ++i) analyzer.addObject("groupA", plane.group(i));

    std::atomic<bool> broken{false};
    zortest::runAtOnce(2, [&](int pThread) {
        for (int round = 0; round < sRounds; ++round)
        {
            if (pThread == 0)
            {
                analyzer.analyze();
                // this thread alone analyzes, so it may read the results between its runs
                unsigned int total = 0;
                for (unsigned int k = 0; k < analyzer.results().size(); ++k) total += analyzer.result(k).dim();
                if (total < 80 || total > 100) broken = true;
            }
            else
            {
                const size_t extra = 80 + static_cast<size_t>(round % 20);
                analyzer.addObject(0u, plane.group(extra));
                analyzer.addObjects("groupA", QVector<const NeighborGroup*>{plane.group(extra)});
                analyzer.removeObject("groupA", plane.group(extra));
                if (round % 2 == 0) analyzer.addObject("groupA", plane.group(extra));
            }
        }
    });
    EXPECT_FALSE(broken);

    // the 80 fixed members and the extra ones of the even rounds, once each
    EXPECT_EQ(analyzer.group("groupA").objectCount(), 90u);
    analyzer.analyze();
    expectEveryMemberOnce(analyzer, 90u);
}

TEST(SpaceObjectsAnalyzerThreads, TraceWhileAnotherThreadChangesGroups)
{
    Chains plane(4);
    OpenAnalyzer<SpaceObjectsAnalyzer> analyzer("analyzerA");
    analyzer.addObjectGroup("groupA");
    for (size_t i = 0; i < 8; ++i) analyzer.addObject("groupA", plane.objects[i].get());

    testing::internal::CaptureStdout();
    zortest::runAtOnce(2, [&](int pThread) {
        for (int round = 0; round < sRounds; ++round)
        {
            if (pThread == 0)
            {
                analyzer.analyze();
            }
            else
            {
                analyzer.addObjectGroup("groupB");
                analyzer.addObject("groupB", plane.group(8 + round % 8));
                analyzer.addObject(0u, plane.objects[8 + round % 8].get());
                analyzer.removeObject(0u, plane.objects[8 + round % 8].get());
                analyzer.removeObjectGroup("groupB");
            }
        }
    });
    const std::string trace = testing::internal::GetCapturedStdout();

    // each trace saw whole operations: groupA with its 8 members (a 9th between adding and
    // removing it), then groupB either not yet made or with no member or its one member
    std::vector<std::string> traces;
    for (size_t start = 0; start < trace.size();)
    {
        const size_t end = std::min(trace.find("SpaceDataAnalyzer", start + 1), trace.size());
        traces.push_back(trace.substr(start, end - start));
        start = end;
    }
    EXPECT_EQ(traces.size(), static_cast<size_t>(sRounds));
    for (const std::string& text : traces)
    {
        const size_t groupB = std::min(text.find("1. objectGroup groupB\n"), text.size());
        EXPECT_EQ(text.rfind("SpaceDataAnalyzer analyzerA analyze \n0. objectGroup groupA\n", 0), 0u) << text;
        const std::string tail = text.substr(groupB);
        EXPECT_TRUE(tail.empty() || tail == "1. objectGroup groupB\n" || tail == "1. objectGroup groupB\n0. neigborGroup plane\n") << text;
        // the header and the group's own line are no members
        const long groupALines = std::count(text.begin(), text.begin() + static_cast<long>(groupB), '\n') - 2;
        EXPECT_TRUE(groupALines == 8 || groupALines == 9) << text;
    }
    EXPECT_EQ(analyzer.groupCount(), 1u);
    EXPECT_EQ(analyzer.group("groupA").objectCount(), 8u);
}

TEST(SpaceObjectsAnalyzerThreads, GroupTakesChangesFromTwoThreads)
{
    Chains plane(2);
    SpaceProxyObjectGroup group;
    zortest::runAtOnce(2, [&](int pThread) {
        SpaceObject* own = plane.objects[static_cast<size_t>(pThread)].get();
        for (int round = 0; round < sRounds; ++round)
        {
            group.addObject(own);
            group.addObject(plane.group(own));
            if (round % 2 == 1) group.removeObject(own);
            group.objectCount();
        }
    });
    // one neighbour-group member per round and thread stays; the odd rounds, the last one
    // among them, took the plain members out
    EXPECT_EQ(group.objectCount(), static_cast<unsigned int>(2 * sRounds));
    group.removeObject(plane.group(size_t(0)));
    group.removeObject(plane.group(size_t(1)));
    EXPECT_EQ(group.objectCount(), 0u);
}

TEST(SpaceObjectsAnalyzerThreads, ManagerRunsWhileAnotherThreadForwardsChanges)
{
    Chains plane(10);
    SpaceObjectsAnalyzeManager* manager = SpaceObjectsAnalyzeManager::get();
    manager->addAnalyzer(new SpaceClusterAnalyzer("clustersA"));
    manager->addAnalyzer(new SpaceClusterAnalyzer("clustersB"));
    for (const char* name : {"clustersA", "clustersB"})
    {
        manager->addObjectGroup(name, "groupA");
        for (size_t i = 0; i < 20; ++i) manager->addObject(name, "groupA", plane.group(i));
    }

    zortest::runAtOnce(2, [&](int pThread) {
        for (int round = 0; round < sRounds; ++round)
        {
            if (pThread == 0)
            {
                manager->update();
            }
            else
            {
                const size_t extra = 20 + static_cast<size_t>(round % 20);
                const QString name = round % 2 == 0 ? "clustersA" : "clustersB";
                manager->addObject(name, 0u, plane.group(extra));
                manager->removeObject(name, "groupA", plane.group(extra));
            }
        }
    });

    manager->analyze();
    expectEveryMemberOnce(*manager->analyzer("clustersA"), 20u);
    expectEveryMemberOnce(*manager->analyzer("clustersB"), 20u);
    EXPECT_EQ(clusters(*manager->analyzer("clustersA")), (Clusters{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}, {16, 17, 18, 19}}));
    SpaceObjectsAnalyzeManager::destroy();
}

}
