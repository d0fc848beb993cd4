// Exact k-d tree search: the order of offers (nearest first, ties in the order of the visible
// list, early stop of a non-replacing list), the radius boundary under the policy's own measure,
// no radius limit, empty, single-member and invisible cases, and a brute-force oracle over
// random and lattice point sets.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "space_test_support.h"
#include "zor_test_space_oracle.h"

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_alg_kdtree.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

using zor::math::Vector;
using namespace zor::space;

namespace
{

// A space searched by a KDTreeAlg.
class KDTreeSpace : public SearchedSpaceTest
{
protected:
    KDTreeSpace()
        : SearchedSpaceTest("kdtree")
    {}
    using SearchedSpaceTest::makeSpace;
    void makeSpace() { makeSpace(new KDTreeAlg(2)); }
};

}

TEST(KDTreeAlgTest, ConstructionAndText)
{
    KDTreeAlg fixed(vec({0, 0, 0}), vec({1, 2, 3}));
    EXPECT_TRUE(fixed.fixedSize());
    EXPECT_EQ(fixed.dim(), 3u);
    EXPECT_EQ(fixed.info(), "KDTreeAlg\n" + fixed.SpaceAlg::info());

    KDTreeAlg growing(5);
    EXPECT_FALSE(growing.fixedSize());
    EXPECT_EQ(growing.dim(), 5u);

    KDTreeAlg plain;
    EXPECT_FALSE(plain.fixedSize());
    EXPECT_EQ(plain.dim(), 2u);
    EXPECT_EQ(plain.info(), "KDTreeAlg\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\n");
}

// Others at 4, 1, 3 and 2 from the member, added in that order.
TEST_F(KDTreeSpace, NearestFirstAndTheEarlyStop)
{
    struct Case
    {
        int maxCount;
        bool replace;
        std::vector<float> offered;
        std::vector<float> kept;
    };
    const Case cases[] = {
        {2, false, {1, 2}, {1, 2}},
        {2, true, {1, 2, 3, 4}, {1, 2}},
        {-1, false, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {10, false, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("maxCount " + std::to_string(c.maxCount) + " replace " + std::to_string(c.replace));
        mObjects.clear();
        makeSpace();
        RecordingAlg* policy = new RecordingAlg(10.0f, c.maxCount, c.replace);
        SpaceObject* member = add(vec({0, 0}), true, policy);
        for (float x : {4.0f, 1.0f, 3.0f, 2.0f}) add(vec({x, 0}));
        mSpace->update();

        std::vector<float> offered;
        for (SpaceObject* o : policy->mOffers) offered.push_back(o->position()[0]);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(distances(member), c.kept);
        mSpace.reset();
    }
}

// Four others at distance 1: ties are offered in the order of the visible list, so a
// non-replacing list of two takes the first two added.
TEST_F(KDTreeSpace, TiesFollowTheVisibleList)
{
    makeSpace();
    RecordingAlg* policy = new RecordingAlg(1.0f, 2, false);
    SpaceObject* member = add(vec({0, 0}), true, policy);
    SpaceObject* a = add(vec({0, -1}));
    add(vec({5, 5}), false);
    SpaceObject* b = add(vec({-1, 0}));
    SpaceObject* c = add(vec({1, 0}));
    SpaceObject* d = add(vec({0, 1}));
    mSpace->update();
    EXPECT_EQ(policy->mOffers, (std::vector<SpaceObject*>{a, b}));

    // moved to the front of the list, c is offered first in the next update
    mSpace->removeObject(c);
    mSpace->removeObject(a);
    mSpace->addObject(c, true, nullptr);
    mSpace->addObject(a, true, nullptr);
    policy->mOffers.clear();
    mSpace->update();
    EXPECT_EQ(policy->mOffers, (std::vector<SpaceObject*>{b, d}));
    std::vector<SpaceObject*> kept = neighbors(member);
    std::sort(kept.begin(), kept.end());
    std::vector<SpaceObject*> expected{b, d};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

// Members whose policy distance from the member is exactly the radius are neighbours, those
// farther are not: for a cloud of members close to a sphere of each scale, the radius is set to
// each member's distance in turn.
TEST_F(KDTreeSpace, RadiusBoundaryUnderThePolicysMeasure)
{
    const Vector<float> centre = vec({0.3f, -0.7f, 0.1f});
    const float scales[] = {5.0f, 0.1f, 0.7f, 1e-3f, 123.456f, 3e-6f};
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::uniform_real_distribution<float> jitter(0.999f, 1.001f);
    for (float scale : scales)
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        mObjects.clear();
        makeSpace(new KDTreeAlg(3));
        SpaceObject* member = add(centre, true, new NeighborGroupAlg(scale, -1, false));
        std::vector<SpaceObject*> cloud;
        for (int i = 0; i < 40; ++i)
        {
            Vector<float> p = vec({normal(random), normal(random), normal(random)});
            p *= scale * jitter(random) / p.length();
            cloud.push_back(add(vec({centre[0] + p[0], centre[1] + p[1], centre[2] + p[2]})));
        }
        // the exact case of integer coordinates
        cloud.push_back(add(vec({centre[0] + 3 * scale / 5, centre[1] + 4 * scale / 5, centre[2]})));
        for (SpaceObject* boundary : cloud)
        {
            const float radius = policyDistance(centre, boundary->position());
            member->neighborGroup("kdtree")->setNeighborRadius(radius);
            mSpace->update();
            std::vector<SpaceObject*> expected;
            for (SpaceObject* o : cloud)
            {
                if (policyDistance(centre, o->position()) <= radius) expected.push_back(o);
            }
            std::vector<SpaceObject*> found = neighbors(member);
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found, expected) << "radius " << radius;
        }
        mSpace.reset();
    }
}

TEST_F(KDTreeSpace, NegativeRadiusMeansNoRadiusLimit)
{
    makeSpace();
    SpaceObject* all = add(vec({0, 0}), true, new NeighborGroupAlg(-1.0f, -1, false));
    SpaceObject* nearest = add(vec({1e6f, 0}), true, new NeighborGroupAlg(-0.5f, 2, false));
    add(vec({-3e7f, 2e7f}));
    add(vec({1e6f, 4e5f}), false);
    mSpace->update();
    EXPECT_EQ(distances(all), (std::vector<float>{1e6f, policyDistance(vec({0, 0}), vec({-3e7f, 2e7f}))}));
    EXPECT_EQ(neighbors(nearest), (std::vector<SpaceObject*>{all, mObjects[2].get()}));
}

TEST_F(KDTreeSpace, EmptySingleAndInvisibleMembers)
{
    makeSpace();
    mSpace->update();

    // alone, and then only with itself visible: never its own neighbour
    SpaceObject* member = add(vec({1, 1}), true, new NeighborGroupAlg(5.0f, -1, false));
    mSpace->update();
    EXPECT_TRUE(neighbors(member).empty());

    SpaceObject* other = add(vec({2, 1}), true, new NeighborGroupAlg(5.0f, -1, false));
    SpaceObject* hidden = add(vec({1, 2}), false, new NeighborGroupAlg(5.0f, -1, false));
    SpaceObject* twin = add(vec({1, 1}));
    mSpace->update();
    // the invisible member finds every visible one, and nobody finds it (the policy puts a tie
    // with its nearest relation in front)
    EXPECT_EQ(neighbors(hidden), (std::vector<SpaceObject*>{twin, member, other}));
    EXPECT_EQ(neighbors(member), (std::vector<SpaceObject*>{twin, other}));
    EXPECT_EQ(neighbors(other), (std::vector<SpaceObject*>{twin, member}));
    EXPECT_EQ(distances(member)[0], 0.0f);

    // relations to members that left go with the next update, also when nothing is visible
    mSpace->removeObject(other);
    mSpace->removeObject(twin);
    mSpace->setObject(member, false, new NeighborGroupAlg(5.0f, -1, false));
    mSpace->update();
    EXPECT_TRUE(neighbors(member).empty());
    EXPECT_TRUE(neighbors(hidden).empty());
}

// ---------------------------------------------------------------- brute-force oracle

namespace
{

struct OracleCase
{
    const char* name;
    unsigned int dim;
    unsigned int count;
    float radius;
    int maxCount;
    bool replace;
    bool lattice; // integer positions: many ties
    bool growing;
};

class KDTreeOracle : public KDTreeSpace, public ::testing::WithParamInterface<OracleCase>
{
};

// every visible other within the radius, nearest first, ties in member order, cut to the count;
// in the order of the pairs, as the test compares them
std::vector<std::pair<float, SpaceObject*>> bruteForce(Space& pSpace, SpaceObject* pObject, float pRadius, int pMaxCount)
{
    std::vector<std::pair<float, SpaceObject*>> result = bruteForceNeighbours(pSpace, pObject, pRadius, pMaxCount, policyDistance);
    std::sort(result.begin(), result.end());
    return result;
}

}

TEST_P(KDTreeOracle, FindsTheBruteForceNeighbours)
{
    const OracleCase& c = GetParam();
    std::mt19937 random(c.count * 31 + c.dim);
    const float extent = c.lattice ? 6.0f : 1.0f;
    std::uniform_real_distribution<float> uniform(0.0f, extent);
    std::uniform_int_distribution<int> grid(0, 6);
    std::bernoulli_distribution invisible(0.25), noPolicy(0.1);
    auto position = [&]() {
        Vector<float> p(c.dim);
        for (unsigned int d = 0; d < c.dim; ++d) p[d] = c.lattice ? float(grid(random)) : uniform(random);
        return p;
    };

    if (c.growing) makeSpace(new KDTreeAlg(c.dim));
    else makeSpace(new KDTreeAlg(Vector<float>(c.dim, 0.0f), Vector<float>(c.dim, extent)));
    for (unsigned int i = 0; i < c.count; ++i)
    {
        add(position(), !invisible(random), noPolicy(random) ? nullptr : new NeighborGroupAlg(c.radius, c.maxCount, c.replace));
    }

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        mSpace->update();
        for (auto& object : mObjects)
        {
            NeighborGroup* group = object->neighborGroup("kdtree");
            if (!group->canHaveNeighbors()) continue;
            std::vector<std::pair<float, SpaceObject*>> found;
            for (unsigned int k = 0; k < group->neighborCount(); ++k)
            {
                if (k > 0)
                {
                    ASSERT_LE(group->distance(k - 1), group->distance(k));
                }
                found.push_back({group->distance(k), group->neighbor(k)});
            }
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, bruteForce(*mSpace, object.get(), c.radius, c.maxCount)) << "object " << object->id();
        }
        for (auto& object : mObjects) object->setPosition(position());
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSets, KDTreeOracle,
                         ::testing::Values(OracleCase{"plane", 2, 600, 0.06f, 10, false, false, false},
                                           OracleCase{"planeReplace", 2, 600, 0.06f, 4, true, false, true},
                                           OracleCase{"line", 1, 300, 0.01f, -1, false, false, false},
                                           OracleCase{"cube", 3, 1500, 0.1f, 10, false, false, true},
                                           OracleCase{"cubeNoLimit", 3, 400, 0.15f, -1, true, false, false},
                                           OracleCase{"fourD", 4, 800, 0.3f, 6, true, false, false},
                                           OracleCase{"sixD", 6, 500, 0.5f, 5, false, false, true},
                                           OracleCase{"noRadius", 3, 200, -1.0f, 7, false, false, false},
                                           OracleCase{"single", 3, 1, 0.5f, -1, false, false, false},
                                           OracleCase{"latticeTies", 2, 300, 1.5f, 3, false, true, false},
                                           OracleCase{"latticeCube", 3, 400, 1.0f, 5, false, true, true},
                                           // enough members to be served in spatial order
                                           OracleCase{"cubeMany", 3, 5000, 0.05f, 6, true, false, false}),
                         [](const ::testing::TestParamInfo<OracleCase>& pInfo) { return std::string(pInfo.param.name); });
