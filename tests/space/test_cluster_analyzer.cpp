// Cluster analysis: clusters along neighbour relations, the labels neighbours take, members and
// neighbours outside the rules, the one group, and two blobs of an n-tree space.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analyzer_test_support.h"
#include "zor_space_cluster_analyzer.h"
#include "zor_space_ntree_alg.h"

using namespace zor::space;

namespace
{

// One row holds a plane to build, the order in which its objects enter the group, and the clusters
// that must come out. Two numberings are in play: links and members use the object's index in the
// plane, the expected sets use the place in the group, and they part as soon as members are out of
// index order.
struct ClusterCase
{
    const char* name;
    // objects of the plane, by index: members in this order, neighbour links (from, to)
    size_t objectCount;
    std::vector<size_t> members;
    // A link runs one way, so the from object lists the to object and not the reverse; mutual
    // neighbours need both (0, 1) and (1, 0).
    std::vector<std::pair<size_t, size_t>> links;
    // With members {0, 2, 1} object 1 stands at position 2, so the link (0, 1) is expected as the
    // cluster {0, 2}.
    Clusters expected;
};

// Clusters depend on member order and are not plain connected components. With links (0, 1) and
// (2, 0) all three objects hang together, yet {1} and {0, 2} are expected: member 0 hands its
// label to 1, later member 2 hands its own to 0, and 1 keeps the label it had.
TEST(SpaceClusterAnalyzer, ClustersFollowNeighborRelations)
{
    // a, b, c, ... are objects 0, 1, 2, ...; the expected sets hold positions in the group
    const std::vector<ClusterCase> cases = {
        {"distinct members with empty lists", 5, {0, 1, 2, 3, 4}, {}, {{0}, {1}, {2}, {3}, {4}}},
        {"mutual neighbours", 2, {0, 1}, {{0, 1}, {1, 0}}, {{0, 1}}},
        {"a, c, b where a lists b", 3, {0, 2, 1}, {{0, 1}}, {{0, 2}, {1}}},
        {"a chain keeps the label of its first member", 4, {0, 3, 1, 2}, {{0, 1}, {1, 2}}, {{0, 2, 3}, {1}}},
        {"a member relabelled late leaves its old neighbour behind", 3, {0, 1, 2}, {{0, 1}, {2, 0}}, {{1}, {0, 2}}},
        {"a cluster that loses every object leaves no gap in the names", 3, {0, 1, 2}, {{1, 0}}, {{0, 1}, {2}}},
        {"a neighbour outside the group takes no place", 3, {0, 1}, {{0, 2}, {1, 2}}, {{0}, {1}}},
        {"a member added twice has its last position", 2, {0, 1, 0}, {{0, 1}}, {{1, 2}}},
        {"an empty group", 1, {}, {}, {}},
    };
    for (const ClusterCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Declared ahead of the analyzer and so destroyed after it, which keeps the groups alive
        // for as long as the analyzer may point to them.
        LinkedPlane plane;
        for (size_t i = 0; i < entry.objectCount; ++i) plane.add(static_cast<float>(i));
        for (const auto& link : entry.links) plane.link(link.first, link.second);
        SpaceClusterAnalyzer analyzer("analyzerA");
        analyzer.addObjectGroup("groupA");
        // Positions count every call, repeats included. Members {0, 1, 0} put object 0 at
        // positions 0 and 2; the last one counts, so the link (0, 1) gives {1, 2} and position 0
        // is in no cluster.
        for (size_t member : entry.members) analyzer.addObject("groupA", plane.group(member));

        analyzer.analyze();
        EXPECT_EQ(clusters(analyzer), entry.expected);
    }
}

// One analyzer goes through four analyses, so each step starts from the results of the one before;
// the order of the steps matters.
TEST(SpaceClusterAnalyzer, EachAnalysisReplacesTheResultsAndNoGroupKeepsThem)
{
    LinkedPlane plane;
    for (int i = 0; i < 3; ++i) plane.add(static_cast<float>(i));
    SpaceClusterAnalyzer analyzer("analyzerA");
    analyzer.analyze();
    EXPECT_EQ(analyzer.results().size(), 0u);

    analyzer.addObjectGroup("groupA");
    for (int i = 0; i < 3; ++i) analyzer.addObject(0u, plane.group(i));
    analyzer.analyze();
    EXPECT_EQ(clusters(analyzer), (Clusters{{0}, {1}, {2}}));

    // Links added after the members joined still count, as the relations are read during the
    // analysis. Three clusters shrink to one here, so a leftover from the previous run would show.
    plane.link(0, 1);
    plane.link(1, 2);
    analyzer.analyze();
    EXPECT_EQ(clusters(analyzer), (Clusters{{0, 1, 2}}));
    EXPECT_EQ(analyzer.result("cluster0").dim(), 3u);

    // With no group left the analysis has nothing to replace the results with, and the last
    // clusters stay readable.
    analyzer.removeObjectGroup(0u);
    analyzer.analyze();
    EXPECT_EQ(clusters(analyzer), (Clusters{{0, 1, 2}}));
}

TEST(SpaceClusterAnalyzer, PlainObjectsDoNotEnterTheGroup)
{
    LinkedPlane plane;
    SpaceObject* a = plane.add();
    SpaceObject* b = plane.add();
    OpenAnalyzer<SpaceClusterAnalyzer> analyzer("analyzerA");
    analyzer.addObjectGroup("groupA");
    analyzer.addObject(0u, a);
    analyzer.addObject("groupA", a);
    analyzer.addObjects(0u, QVector<const SpaceObject*>{a, b});
    analyzer.addObjects("groupA", QVector<const SpaceObject*>{a, b});
    // also without a group of that name or position: nothing happens at all
    analyzer.addObject(3u, a);
    analyzer.addObject("groupB", a);
    // None of the six calls above may add a member: four pass plain objects to an existing group,
    // two name a group that does not exist.
    EXPECT_EQ(analyzer.group("groupA").objectCount(), 0u);

    // Passing the neighbour group is what makes a member; the object it belongs to is stored
    // beside it, as the pairs below show.
    analyzer.addObject(0u, plane.group(a));
    analyzer.addObjects("groupA", QVector<const NeighborGroup*>{plane.group(b)});
    EXPECT_EQ(members(analyzer.group("groupA")),
              (std::vector<std::pair<const SpaceObject*, const NeighborGroup*>>{{a, plane.group(a)}, {b, plane.group(b)}}));
}

TEST(SpaceClusterAnalyzer, TakesOneGroupEvenWhenGroupsCannotBeChanged)
{
    OpenAnalyzer<SpaceClusterAnalyzer> analyzer("analyzerA");
    // The ban on changes must not block the first group, since without one there would be nothing
    // to analyse.
    analyzer.forbidChanges();
    analyzer.addObjectGroup("groupA");
    EXPECT_TRUE(analyzer.checkObjectGroup("groupA"));
}

TEST(SpaceClusterAnalyzerDeathTest, SecondGroupStops)
{
    SpaceClusterAnalyzer analyzer("analyzerA");
    analyzer.addObjectGroup("groupA");
    // The statement runs in a child process, so the analyzer of this process still has its one
    // group afterwards.
    EXPECT_DEATH(analyzer.addObjectGroup("groupB"), "only one space object group is allowed for this type of analyzer");
}

// Two blobs of an n-tree space, farther apart than the search radius: the neighbour lists the
// search leaves never tie them, so no cluster holds members of both.
TEST(SpaceClusterAnalyzer, BlobsOfAnNTreeSpaceNeverShareACluster)
{
    const int blobSize = 150;
    const float radius = 1.0f;
    std::mt19937 random(17);
    std::uniform_real_distribution<float> spread(0.0f, 2.0f);
    // Owns the objects and is declared before the space, so the space goes first and never
    // outlives the objects it refers to.
    std::vector<std::unique_ptr<SpaceObject>> objects;
    Space space("blobs", new NTreeAlg(3u));
    for (int i = 0; i < 2 * blobSize; ++i)
    {
        // The second blob is shifted by 10 along the first axis while each spreads over 2, which
        // leaves a gap of about 8 against a search radius of 1.
        const float offset = i < blobSize ? 0.0f : 10.0f;
        objects.emplace_back(new SpaceObject(vec({spread(random) + offset, spread(random), spread(random)})));
        space.addObject(objects.back().get(), true, new NeighborGroupAlg(radius, 10, false));
    }
    // The search fills the neighbour lists the analysis reads, so it has to run first.
    space.update();

    SpaceClusterAnalyzer analyzer("analyzerA");
    analyzer.addObjectGroup("groupA");
    // Added in index order, so a position below blobSize means the first blob.
    for (auto& object : objects) analyzer.addObject(0u, object->neighborGroup("blobs"));
    analyzer.analyze();

    std::vector<int> seen(2 * blobSize, 0);
    size_t largest = 0;
    for (const std::multiset<int>& cluster : clusters(analyzer))
    {
        // The set is sorted, so its first entry is the lowest position; its blob is the one all
        // others must share.
        const bool firstBlob = *cluster.begin() < blobSize;
        for (int position : cluster)
        {
            EXPECT_EQ(position < blobSize, firstBlob) << "position " << position;
            ++seen[position];
        }
        largest = std::max(largest, cluster.size());
    }
    // Every position turns up exactly once: no member is lost and none is in two clusters.
    EXPECT_EQ(seen, std::vector<int>(2 * blobSize, 1));
    // the search did tie members together
    EXPECT_GT(largest, 10u);
}

}
