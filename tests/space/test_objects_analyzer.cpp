// Object groups and the analyzer base: members and their removal, groups by name and position,
// the trace of analyze() and the misuse assertions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyzer_test_support.h"
#include "zor_space_objects_analyzer.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;

namespace
{

// One pair per member, in list order. A nullptr second half marks a plain member, added as an
// object and not through its neighbour group.
typedef std::vector<std::pair<const SpaceObject*, const NeighborGroup*>> Members;

// Adding the same object twice makes two members, and plain members and those from neighbour
// groups share one list in the order they were added.
TEST(SpaceProxyObjectGroup, KeepsMembersInOrderWithDuplicates)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceObject* b = plane.add();
    SpaceProxyObjectGroup group;
    EXPECT_EQ(group.objectCount(), 0u);

    group.addObject(a);
    group.addObject(plane.group(b));
    group.addObject(a);

    EXPECT_EQ(members(group), (Members{{a, nullptr}, {b, plane.group(b)}, {a, nullptr}}));
    // Only b's neighbour group was passed in, yet the member also gives b itself: the object is
    // taken from the group.
    EXPECT_EQ(group.proxyObject(1)->spaceObject(), b);
    EXPECT_EQ(group.proxyObject(1)->neighborGroup(), plane.group(b));
    // Both members stand for a but are separate proxies, so a member is identified by its position
    // and not by its object.
    EXPECT_NE(group.proxyObject(0), group.proxyObject(2));
}

TEST(SpaceProxyObjectGroup, RemoveObjectTellsPlainMembersFromNeighborGroupMembers)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceObject* b = plane.add();
    SpaceProxyObjectGroup group;
    group.addObject(a);
    group.addObject(plane.group(a));
    group.addObject(b);
    group.addObject(a);
    group.addObject(plane.group(a));

    // every plain member of a goes, the members made from a's neighbour group stay
    group.removeObject(a);
    // The list was a, a's group, b, a, a's group. Positions 0 and 3 go, and the other three keep
    // their order.
    EXPECT_EQ(members(group), (Members{{a, plane.group(a)}, {b, nullptr}, {a, plane.group(a)}}));

    // a group that is in no member, and an object that is in none, change nothing
    group.removeObject(plane.group(b));
    // Removing something absent is ignored here only because the group still has members; on an
    // empty group the same call aborts, as the death test below shows.
    group.removeObject(a);
    EXPECT_EQ(group.objectCount(), 3u);

    // every member made from the group goes, the plain member of the same object stays
    group.addObject(a);
    group.removeObject(plane.group(a));
    // Before this removal the list was a's group, b, a's group, a. Both group members go, which
    // leaves b and the plain a just added.
    EXPECT_EQ(members(group), (Members{{b, nullptr}, {a, nullptr}}));

    // Emptying does not retire the group: it takes new members afterwards, starting from a clean
    // list.
    group.removeObjects();
    EXPECT_EQ(group.objectCount(), 0u);
    group.addObject(b);
    EXPECT_EQ(members(group), (Members{{b, nullptr}}));
}

// With one member, index 1 is the first that is out of range. Removing from an empty group stops
// the program instead of doing nothing, so a caller that may hold an empty group has to check
// objectCount() first.
TEST(SpaceProxyObjectGroupDeathTest, MisuseStopsWithItsMessage)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceProxyObjectGroup one;
    one.addObject(a);
    SpaceProxyObjectGroup empty;
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { one.proxyObject(1); }, "index out of range!"},
        {[&] { one.spaceObject(1); }, "index out of range!"},
        {[&] { one.neighborGroup(1); }, "index out of range!"},
        {[&] { empty.removeObject(a); }, "space data group is empty!"},
        {[&] { empty.removeObject(plane.group(a)); }, "space data group is empty!"},
    };
    for (const auto& entry : cases) EXPECT_DEATH(entry.first(), entry.second) << entry.second;
}

TEST(SpaceObjectsAnalyzer, StartsWithoutGroupsOrResults)
{
    SpaceObjectsAnalyzer named("analyzerA");
    SpaceObjectsAnalyzer unnamed;
    EXPECT_EQ(named.name(), QString("analyzerA"));
    EXPECT_TRUE(unnamed.name().isEmpty());
    // Both constructors must give the same starting state: open to changes, no results, no groups.
    // Asking for an unknown group answers false, whereas most other calls with an unknown group
    // name abort.
    for (SpaceObjectsAnalyzer* analyzer : {&named, &unnamed})
    {
        EXPECT_TRUE(analyzer->modifiable());
        EXPECT_EQ(analyzer->results().size(), 0u);
        EXPECT_FALSE(analyzer->checkObjectGroup("groupA"));
    }
}

TEST(SpaceObjectsAnalyzer, AddsObjectsByGroupNameAndPositionInListOrder)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceObject* b = plane.add();
    SpaceObject* c = plane.add();
    // The base analyzer is wrapped in OpenAnalyzer so that the test can read a group's members
    // through group().
    OpenAnalyzer<SpaceObjectsAnalyzer> analyzer("analyzerA");
    analyzer.addObjectGroup("groupA");
    analyzer.addObjectGroup("groupB");
    EXPECT_TRUE(analyzer.checkObjectGroup("groupA"));
    EXPECT_TRUE(analyzer.checkObjectGroup("groupB"));

    // Position 1 is groupB because it was added second; that it is filled first makes no
    // difference. The vector overloads append in vector order, so c comes before b.
    analyzer.addObject(1u, a);
    analyzer.addObjects(1u, QVector<const SpaceObject*>{c, b});
    analyzer.addObject(1u, plane.group(a));
    analyzer.addObjects(1u, QVector<const NeighborGroup*>{plane.group(c), plane.group(b)});
    analyzer.addObject("groupA", b);
    analyzer.addObjects("groupA", QVector<const SpaceObject*>{a});
    analyzer.addObject("groupA", plane.group(c));
    // The same neighbour group given twice in one call makes two members, as duplicates are kept
    // here too.
    analyzer.addObjects("groupA", QVector<const NeighborGroup*>{plane.group(a), plane.group(a)});

    EXPECT_EQ(members(analyzer.group("groupB")), (Members{{a, nullptr}, {c, nullptr}, {b, nullptr}, {a, plane.group(a)}, {c, plane.group(c)}, {b, plane.group(b)}}));
    EXPECT_EQ(members(analyzer.group("groupA")),
              (Members{{b, nullptr}, {a, nullptr}, {c, plane.group(c)}, {a, plane.group(a)}, {a, plane.group(a)}}));
}

TEST(SpaceObjectsAnalyzer, RemovesObjectsAndGroupsByNameAndPosition)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceObject* b = plane.add();
    OpenAnalyzer<SpaceObjectsAnalyzer> analyzer("analyzerA");
    // Every group starts with the same four members: a, b, a's group, b's group. Differences seen
    // later therefore come from the removals alone.
    for (const char* name : {"groupA", "groupB", "groupC"})
    {
        analyzer.addObjectGroup(name);
        analyzer.addObjects(name, QVector<const SpaceObject*>{a, b});
        analyzer.addObjects(name, QVector<const NeighborGroup*>{plane.group(a), plane.group(b)});
    }

    // groupA loses plain a and b's group, which leaves b and a's group. groupB loses plain b and
    // a's group, which leaves a and b's group. groupC is not touched yet.
    analyzer.removeObject(0u, a);
    analyzer.removeObject(0u, plane.group(b));
    analyzer.removeObject("groupB", b);
    analyzer.removeObject("groupB", plane.group(a));
    EXPECT_EQ(members(analyzer.group("groupA")), (Members{{b, nullptr}, {a, plane.group(a)}}));
    EXPECT_EQ(members(analyzer.group("groupB")), (Members{{a, nullptr}, {b, plane.group(b)}}));

    // emptied groups stay
    analyzer.removeObjects(0u);
    analyzer.removeObjects("groupC");
    EXPECT_EQ(analyzer.group("groupA").objectCount(), 0u);
    EXPECT_EQ(analyzer.group("groupC").objectCount(), 0u);
    // groupB still has its two members, so emptying the groups on either side of it stayed within
    // those groups.
    EXPECT_EQ(analyzer.group("groupB").objectCount(), 2u);

    // Position 1 is groupB, since emptying groupA did not change the positions. A group can be
    // removed while it still has members.
    analyzer.removeObjectGroup(1u);
    EXPECT_FALSE(analyzer.checkObjectGroup("groupB"));
    analyzer.removeObjectGroup("groupA");
    EXPECT_FALSE(analyzer.checkObjectGroup("groupA"));
    EXPECT_EQ(analyzer.groupCount(), 1u);
    EXPECT_TRUE(analyzer.checkObjectGroup("groupC"));
    // the name is free again
    analyzer.addObjectGroup("groupA");
    // groupC and the new groupA make two.
    EXPECT_EQ(analyzer.groupCount(), 2u);
}

TEST(SpaceObjectsAnalyzer, AnalyzeTracesGroupsAndMembers)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add(1.5f);
    SpaceObject* b = plane.add(-2.0f);
    SpaceObjectsAnalyzer analyzer("analyzerA");
    analyzer.addObjectGroup("groupA");
    analyzer.addObjectGroup("groupB");
    analyzer.addObject("groupB", a);
    analyzer.addObject("groupB", plane.group(b));
    analyzer.addObject("groupB", b);

    // The trace goes to standard output, so the capture has to start before analyze() and be read
    // right after it. GoogleTest allows one such capture at a time.
    testing::internal::CaptureStdout();
    analyzer.analyze();
    const std::string trace = testing::internal::GetCapturedStdout();

    // The text must match exactly, including the space before the first line break and the
    // spelling of the labels. Groups are numbered from 0, and members start again from 0 under
    // their group. The empty groupA gets its own line and no member lines. A plain member shows
    // its object's position, while one made from a neighbour group shows the word plane.
    const std::string expected = "SpaceDataAnalyzer analyzerA analyze \n"
                                 "0. objectGroup groupA\n"
                                 "1. objectGroup groupB\n"
                                 "0. spaceObject " +
        a->position().info().toStdString() + "\n" + "1. neigborGroup plane\n" + "2. spaceObject " + b->position().info().toStdString() + "\n";
    EXPECT_EQ(trace, expected);
    // The base analyze() only traces: even with filled groups it produces no results.
    EXPECT_EQ(analyzer.results().size(), 0u);
}

// Every call that takes a group is tried with an unknown name and with a bad position, in its
// object and neighbour group forms, since each overload has to make the check itself or pass it
// on.
TEST(SpaceObjectsAnalyzerDeathTest, MisuseStopsWithItsMessage)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    const NeighborGroup* g = plane.group(a);
    const QVector<const SpaceObject*> objects{a};
    const QVector<const NeighborGroup*> groups{g};
    OpenAnalyzer<SpaceObjectsAnalyzer> analyzer("analyzerA");
    // One group is enough: it takes position 0, so 1 is the first position out of bounds, and
    // groupB is a name that is not there.
    analyzer.addObjectGroup("groupA");
    OpenAnalyzer<SpaceObjectsAnalyzer> fixed("analyzerB");
    fixed.addObjectGroup("groupA");
    // The group has to be added before this call, because adding is refused from here on.
    fixed.forbidChanges();

    const char* unknownName = "object group name not found!";
    const char* badIndex = "object group index out of bounds!";
    // The cases on fixed use a new name for adding and an existing group for removing, so the
    // refusal can only come from the ban on changes. analyze() has not run, so there are no
    // results and even index 0 is out of bounds.
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { fixed.addObjectGroup("groupB"); }, "this analyzer doesn't permit to manually add object groups"},
        {[&] { fixed.removeObjectGroup(0u); }, "this analyzer doesn't permit to manually remove object groups"},
        {[&] { fixed.removeObjectGroup("groupA"); }, "this analyzer doesn't permit to manually remove object groups"},
        {[&] { analyzer.addObjectGroup("groupA"); }, "object group name already exists!"},
        {[&] { analyzer.removeObjectGroup("groupB"); }, unknownName},
        {[&] { analyzer.addObject("groupB", a); }, unknownName},
        {[&] { analyzer.addObjects("groupB", objects); }, unknownName},
        {[&] { analyzer.addObject("groupB", g); }, unknownName},
        {[&] { analyzer.addObjects("groupB", groups); }, unknownName},
        {[&] { analyzer.removeObject("groupB", a); }, unknownName},
        {[&] { analyzer.removeObject("groupB", g); }, unknownName},
        {[&] { analyzer.removeObjects("groupB"); }, unknownName},
        {[&] { analyzer.removeObjectGroup(1u); }, badIndex},
        {[&] { analyzer.addObject(1u, a); }, badIndex},
        {[&] { analyzer.addObjects(1u, objects); }, badIndex},
        {[&] { analyzer.addObject(1u, g); }, badIndex},
        {[&] { analyzer.addObjects(1u, groups); }, badIndex},
        {[&] { analyzer.removeObject(1u, a); }, badIndex},
        {[&] { analyzer.removeObject(1u, g); }, badIndex},
        {[&] { analyzer.removeObjects(1u); }, badIndex},
        {[&] { analyzer.result(0u); }, "analyzer result index out of bounds!"},
        {[&] { analyzer.result("cluster0"); }, "analyzer result name not found!"},
    };
    // Each call aborts in a child process, so one case cannot affect the next and their order does
    // not matter.
    for (const auto& entry : cases) EXPECT_DEATH(entry.first(), entry.second) << entry.second;
}

}
