// The analyze manager: its life cycle, analyzers by name, forwarding to them (their own
// overrides included), the runs of all analyzers, info and the misuse assertions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyzer_test_support.h"
#include "zor_space_cluster_analyzer.h"
#include "zor_space_objects_analyze_manager.h"

using namespace zor::space;

namespace
{

// Expected contents of a group in list order: the member's object, then the neighbour group it was
// made from, or nullptr when the object was added directly.
typedef std::vector<std::pair<const SpaceObject*, const NeighborGroup*>> Members;

// An analyzer that logs its runs and its destruction.
class LoggingAnalyzer : public OpenAnalyzer<SpaceObjectsAnalyzer>
{
public:
    // The log is held by reference and the destructor writes to it as well, so it must outlive the
    // analyzer.
    LoggingAnalyzer(const QString& pName, std::vector<std::string>& pLog)
        : OpenAnalyzer<SpaceObjectsAnalyzer>(pName)
        , mLog(pLog)
    {}
    // The body runs before the base class is destroyed, so name() can still be read here.
    ~LoggingAnalyzer() override { mLog.push_back("deleted " + name().toStdString()); }
    void analyze() override { mLog.push_back("analyze " + name().toStdString()); }

    std::vector<std::string>& mLog;
};

class SpaceObjectsAnalyzeManagerTest : public ::testing::Test
{
protected:
    // The manager is reached through a static get(), so analyzers left by one test would show up
    // in the next unless it is destroyed here. TearDown also runs before the fixture's members go,
    // so analyzers deleted by destroy() still find mLog alive.
    void TearDown() override { SpaceObjectsAnalyzeManager::destroy(); }
    // Fetches the instance on each call instead of keeping a pointer, because destroy() inside a
    // test ends the old one.
    SpaceObjectsAnalyzeManager* manager() { return SpaceObjectsAnalyzeManager::get(); }

    std::vector<std::string> mLog;
};

TEST_F(SpaceObjectsAnalyzeManagerTest, LivesFromGetToDestroy)
{
    // Destroying before this test has asked for a manager must do no harm. The same holds for the
    // second destroy() in a row further down.
    SpaceObjectsAnalyzeManager::destroy();
    SpaceObjectsAnalyzeManager* first = manager();
    EXPECT_EQ(manager(), first);
    EXPECT_EQ(SpaceObjectsAnalyzeManager::sClassName, QString("SpaceObjectsAnalyzeManager"));
    first->addAnalyzer(new LoggingAnalyzer("analyzerA", mLog));

    // The manager owns the analyzers added to it: destroying it deletes the one still registered,
    // which logs exactly one entry.
    SpaceObjectsAnalyzeManager::destroy();
    EXPECT_EQ(mLog, (std::vector<std::string>{"deleted analyzerA"}));
    SpaceObjectsAnalyzeManager::destroy();

    // The next get() starts afresh, so analyzerA is unknown and info() has no lines to give. The
    // contents are checked, not the address, since a new instance may land where the old one was.
    EXPECT_FALSE(manager()->checkAnalyzer("analyzerA"));
    EXPECT_EQ(manager()->info(1), QString());
}

TEST_F(SpaceObjectsAnalyzeManagerTest, KeepsAnalyzersByNameInOrder)
{
    LoggingAnalyzer* a = new LoggingAnalyzer("analyzerA", mLog);
    manager()->addAnalyzer(a);
    manager()->addAnalyzer(new LoggingAnalyzer("analyzerB", mLog));
    manager()->addAnalyzer(new LoggingAnalyzer("analyzerC", mLog));
    EXPECT_TRUE(manager()->checkAnalyzer("analyzerB"));
    EXPECT_FALSE(manager()->checkAnalyzer("analyzerD"));
    EXPECT_EQ(manager()->analyzer("analyzerA"), a);
    EXPECT_EQ(manager()->info(0), QString("SpaceObjectsAnalyzer: analyzerA\n"
                                          "SpaceObjectsAnalyzer: analyzerB\n"
                                          "SpaceObjectsAnalyzer: analyzerC\n"));

    // Removal deletes the analyzer at once, so its pointer must not be used afterwards. The log is
    // then cleared so that the next comparison sees runs only.
    manager()->removeAnalyzer("analyzerB");
    EXPECT_EQ(mLog, (std::vector<std::string>{"deleted analyzerB"}));
    EXPECT_FALSE(manager()->checkAnalyzer("analyzerB"));
    mLog.clear();

    // Both calls run every remaining analyzer in the order added: two calls over A and C give four
    // entries, A, C, A, C.
    manager()->analyze();
    manager()->update();
    EXPECT_EQ(mLog, (std::vector<std::string>{"analyze analyzerA", "analyze analyzerC", "analyze analyzerA", "analyze analyzerC"}));
}

TEST_F(SpaceObjectsAnalyzeManagerTest, ForwardsGroupAndObjectOperations)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceObject* b = plane.add();
    LoggingAnalyzer* analyzer = new LoggingAnalyzer("analyzerA", mLog);
    manager()->addAnalyzer(analyzer);
    manager()->addObjectGroup("analyzerA", "groupA");
    manager()->addObjectGroup("analyzerA", "groupB");
    manager()->addObjectGroup("analyzerA", "groupC");

    // Each pair names one group by position and by name, so both ways of addressing are mixed on
    // the same group. After the loop groupA and groupB each hold a, a's group, b, b's group, in
    // that order.
    const std::vector<std::pair<unsigned int, QString>> filled = {{0u, "groupA"}, {1u, "groupB"}};
    for (const auto& group : filled)
    {
        manager()->addObject("analyzerA", group.first, a);
        manager()->addObject("analyzerA", group.first, plane.group(a));
        manager()->addObject("analyzerA", group.second, b);
        manager()->addObject("analyzerA", group.second, plane.group(b));
    }
    // groupA loses plain a and the member from b's group, which leaves a's group and plain b.
    // groupB loses the opposite two, which leaves plain a and b's group.
    manager()->removeObject("analyzerA", 0u, a);
    manager()->removeObject("analyzerA", 0u, plane.group(b));
    manager()->removeObject("analyzerA", "groupB", b);
    manager()->removeObject("analyzerA", "groupB", plane.group(a));
    EXPECT_EQ(members(analyzer->group("groupA")), (Members{{a, plane.group(a)}, {b, nullptr}}));
    EXPECT_EQ(members(analyzer->group("groupB")), (Members{{a, nullptr}, {b, plane.group(b)}}));

    manager()->removeObjects("analyzerA", 0u);
    manager()->removeObjects("analyzerA", "groupB");
    EXPECT_EQ(analyzer->group("groupA").objectCount(), 0u);
    EXPECT_EQ(analyzer->group("groupB").objectCount(), 0u);

    // Position 2 is groupC, the last one added. With groupA then removed by name, only groupB is
    // left.
    manager()->removeObjectGroup("analyzerA", 2u);
    manager()->removeObjectGroup("analyzerA", "groupA");
    EXPECT_EQ(analyzer->groupCount(), 1u);
    EXPECT_TRUE(analyzer->checkObjectGroup("groupB"));
}

TEST_F(SpaceObjectsAnalyzeManagerTest, ForwardingReachesTheAnalyzersOwnOperations)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceObject* b = plane.add();
    // The indices follow the order of add(), so this links a and b. c comes later and stays
    // unlinked, which is why the expected clusters are {0, 1} and {2}.
    plane.link(0, 1);
    SpaceObject* c = plane.add();
    OpenAnalyzer<SpaceClusterAnalyzer>* analyzer = new OpenAnalyzer<SpaceClusterAnalyzer>("clustersA");
    manager()->addAnalyzer(analyzer);
    manager()->addObjectGroup("clustersA", "groupA");
    // This analyzer takes no plain objects: both calls leave the group at zero members, where the
    // base analyzer would have stored them. That shows the manager reaches the override, by
    // position and by name.
    manager()->addObject("clustersA", 0u, a);
    manager()->addObject("clustersA", "groupA", b);
    EXPECT_EQ(analyzer->group("groupA").objectCount(), 0u);
    for (SpaceObject* object : {a, b, c}) manager()->addObject("clustersA", "groupA", plane.group(object));

    manager()->update();
    EXPECT_EQ(clusters(*analyzer), (Clusters{{0, 1}, {2}}));
    // Addresses are compared, so the manager has to hand out the analyzer's own results and not
    // copies.
    EXPECT_EQ(&manager()->results("clustersA"), &analyzer->results());
    EXPECT_EQ(&manager()->result("clustersA", 1u), &analyzer->result(1u));
    EXPECT_EQ(&manager()->result("clustersA", "cluster0"), &analyzer->result("cluster0"));

    // groupA already fills the single place. EXPECT_DEATH runs the call in a child process, so the
    // abort does not touch the state of this one.
    EXPECT_DEATH(manager()->addObjectGroup("clustersA", "groupB"), "only one space object group is allowed for this type of analyzer");
}

using SpaceObjectsAnalyzeManagerDeathTest = SpaceObjectsAnalyzeManagerTest;

// GoogleTest runs suites whose names end in DeathTest before the others; the alias gives that name
// while keeping the same fixture.
TEST_F(SpaceObjectsAnalyzeManagerDeathTest, MisuseStopsWithItsMessage)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    const NeighborGroup* g = plane.group(a);
    manager()->addAnalyzer(new SpaceObjectsAnalyzer("analyzerA"));
    manager()->addObjectGroup("analyzerA", "groupA");

    const char* notFound = "space objects analyzer not found";
    // The lambdas capture by reference and run only inside EXPECT_DEATH, each in its own child
    // process, so every case starts from the same state: analyzerA with groupA. Looking up a
    // missing analyzer through analyzer() has its own message, unlike the forwarding calls.
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { manager()->addAnalyzer(new SpaceObjectsAnalyzer("analyzerA")); }, "space objects analyzer already exists"},
        {[&] { manager()->analyzer("analyzerB"); }, "space objects analyzer does not exist"},
        {[&] { manager()->removeAnalyzer("analyzerB"); }, notFound},
        {[&] { manager()->addObjectGroup("analyzerB", "groupA"); }, notFound},
        {[&] { manager()->removeObjectGroup("analyzerB", "groupA"); }, notFound},
        {[&] { manager()->removeObjectGroup("analyzerB", 0u); }, notFound},
        {[&] { manager()->addObject("analyzerB", "groupA", a); }, notFound},
        {[&] { manager()->addObject("analyzerB", 0u, a); }, notFound},
        {[&] { manager()->addObject("analyzerB", "groupA", g); }, notFound},
        {[&] { manager()->addObject("analyzerB", 0u, g); }, notFound},
        {[&] { manager()->removeObject("analyzerB", "groupA", a); }, notFound},
        {[&] { manager()->removeObject("analyzerB", 0u, a); }, notFound},
        {[&] { manager()->removeObject("analyzerB", "groupA", g); }, notFound},
        {[&] { manager()->removeObject("analyzerB", 0u, g); }, notFound},
        {[&] { manager()->removeObjects("analyzerB", "groupA"); }, notFound},
        {[&] { manager()->removeObjects("analyzerB", 0u); }, notFound},
        {[&] { manager()->results("analyzerB"); }, notFound},
        {[&] { manager()->result("analyzerB", "cluster0"); }, notFound},
        {[&] { manager()->result("analyzerB", 0u); }, notFound},
        // the analyzer's own checks still hold behind the manager
        {[&] { manager()->addObject("analyzerA", "groupB", a); }, "object group name not found!"},
    };
    // The message is matched as a pattern against the child's error output, and is streamed again
    // to help identify the failing case.
    for (const auto& entry : cases) EXPECT_DEATH(entry.first(), entry.second) << entry.second;
}

}
