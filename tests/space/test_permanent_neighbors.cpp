// The permanent-neighbours algorithm: relations made by the host are refreshed, never re-sorted.
#include <gtest/gtest.h>

#include <cmath>

#include "zor_space.h"
#include "zor_space_alg.h"
#include "zor_space_manager.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "space_test_support.h"

using namespace zor::space;
using zor::math::Vector;

namespace
{

// Puts three members in space "p", whose algorithm only refreshes relations that addNeighbor made.
// a at the origin has no radius or count limit, b at (3, 4) takes up to 3 neighbours within radius
// 2, and c at (1, 0) has no policy, so it serves only as a neighbour of others.
class PermanentNeighbors : public ::testing::Test
{
protected:
    PermanentNeighbors()
        : a(vec({0.0f, 0.0f}))
        , b(vec({3.0f, 4.0f}))
        , c(vec({1.0f, 0.0f}))
    {
        SpaceManager::get()->addSpace(new Space("p", new PermanentNeighborsAlg()));
        SpaceManager::get()->addObject("p", &a, true, new NeighborGroupAlg(-1.0f, -1, false));
        SpaceManager::get()->addObject("p", &b, true, new NeighborGroupAlg(2.0f, 3, false));
        SpaceManager::get()->addObject("p", &c, false, nullptr);
    }
    // The body runs before a, b and c are destroyed, so the manager goes while its members still
    // exist.
    ~PermanentNeighbors() override { SpaceManager::destroy(); }

    SpaceObject a;
    SpaceObject b;
    SpaceObject c;
};

TEST_F(PermanentNeighbors, RefreshesDirectionAndDistanceInPlace)
{
    // c at distance 1 goes in before b at distance 5, which puts b in slot 1.
    ASSERT_TRUE(a.addNeighbor("p", &c));
    ASSERT_TRUE(a.addNeighbor("p", &b));
    // A marker no update would compute; it is read back after the second update to show that the
    // relation object was kept.
    a.neighborRelation("p", 1)->setValue(vec({9.0f, 9.0f}));

    SpaceManager::get()->update();
    ASSERT_EQ(a.neighborCount("p"), 2u);
    EXPECT_EQ(a.neighbor("p", 1), &b);
    EXPECT_FLOAT_EQ(a.neighborRelation("p", 1)->distance(), 5.0f);
    EXPECT_FLOAT_EQ(a.neighborRelation("p", 1)->direction()[0], 3.0f);
    EXPECT_FLOAT_EQ(a.neighborRelation("p", 1)->direction()[1], 4.0f);

    // b is now 0.5 from a and c still 1, so a sorting search would swap the two slots.
    b.setPosition(vec({0.0f, 0.5f}));
    SpaceManager::get()->update();
    // still behind c although nearer now; the value stays
    ASSERT_EQ(a.neighborCount("p"), 2u);
    EXPECT_EQ(a.neighbor("p", 0), &c);
    EXPECT_EQ(a.neighbor("p", 1), &b);
    EXPECT_FLOAT_EQ(a.neighborRelation("p", 1)->distance(), 0.5f);
    EXPECT_FLOAT_EQ(a.neighborRelation("p", 1)->direction()[0], 0.0f);
    EXPECT_FLOAT_EQ(a.neighborRelation("p", 1)->value()[0], 9.0f);
}

TEST_F(PermanentNeighbors, DistanceMayExceedTheRadiusAfterMoving)
{
    ASSERT_FALSE(b.addNeighbor("p", &c));  // b's radius is 2; c lies about 4.5 away
    ASSERT_EQ(b.neighborCount("p"), 0u);
    // One unit from b, inside its radius of 2, so the same call now succeeds.
    c.setPosition(vec({3.0f, 3.0f}));
    ASSERT_TRUE(b.addNeighbor("p", &c));
    // 27 along the first axis: the radius limits adding, while an update keeps the relation and
    // measures it anew.
    c.setPosition(vec({30.0f, 4.0f}));
    SpaceManager::get()->update();
    ASSERT_EQ(b.neighborCount("p"), 1u);
    EXPECT_FLOAT_EQ(b.neighborRelation("p", 0)->distance(), 27.0f);
}

TEST_F(PermanentNeighbors, MembersOutsideTheSearchKeepTheirRelationsAsTheyAre)
{
    // a member whose policy takes no neighbours is not refreshed
    SpaceObject d(vec({5.0f, 0.0f}));
    SpaceManager::get()->addObject("p", &d, true, new NeighborGroupAlg(-1.0f, 0, false));
    // Appended straight to the list because the policy's count is 0. The true distance from d to a
    // is 5, so a refresh would overwrite the 42.
    d.neighborGroup("p")->neighborRelations().append(new SpaceNeighborRelation(&d, &a, 42.0f, vec({1.0f, 1.0f})));
    SpaceManager::get()->update();
    EXPECT_FLOAT_EQ(d.neighborRelation("p", 0)->distance(), 42.0f);
    EXPECT_FLOAT_EQ(d.neighborRelation("p", 0)->direction()[0], 1.0f);
}

TEST(PermanentNeighborsAlgBox, FixedBoxLimitsWhoIsRefreshed)
{
    Space space("box", new PermanentNeighborsAlg(vec({0.0f, 0.0f}), vec({1.0f, 1.0f})));
    SpaceObject inside(vec({0.5f, 0.5f}));
    SpaceObject outside(vec({2.0f, 2.0f}));
    space.addObject(&inside, true, new NeighborGroupAlg(-1.0f, -1, false));
    space.addObject(&outside, true, new NeighborGroupAlg(-1.0f, -1, false));
    ASSERT_TRUE(inside.addNeighbor("box", &outside));
    ASSERT_TRUE(outside.addNeighbor("box", &inside));
    // Still counts as inside, with its second coordinate on the box's upper edge.
    inside.setPosition(vec({0.5f, 1.0f}));
    space.update();
    // Both relations span the same pair, now (1.5, 1) apart. Only the inside member's shows it,
    // about 1.80; the outside one keeps the (1.5, 1.5) from when it was added, about 2.12.
    EXPECT_FLOAT_EQ(inside.neighborRelation("box", 0)->distance(), std::sqrt(1.5f * 1.5f + 1.0f));
    EXPECT_FLOAT_EQ(outside.neighborRelation("box", 0)->distance(), std::sqrt(1.5f * 1.5f + 1.5f * 1.5f));
}

}
