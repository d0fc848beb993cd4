// Space objects and their registry of neighbour groups: ids, positions, by-name lookups and
// their diagnostics, copies joining the same spaces, leaving every space, text forms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "zor_base_exception.h"
#include "zor_space.h"
#include "zor_space_alg.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbors.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"
#include "space_test_support.h"

using namespace zor::space;
using zor::math::Vector;

namespace
{

// First in this file: ids start at 0 when the library is loaded.
TEST(SpaceObject, IdsCountFromZeroAndCopiesTakeTheNext)
{
    // Ids come from one counter shared by the whole process, so these absolute values hold only
    // while no earlier test has built a SpaceObject. A test placed above this one, or a shuffled
    // run, would shift them.
    SpaceObject first;
    SpaceObject second(2u);
    SpaceObject copy(second);
    EXPECT_EQ(first.id(), 0u);
    EXPECT_EQ(second.id(), 1u);
    EXPECT_EQ(copy.id(), 2u);
    // Three constructions have taken ids 0, 1 and 2, so the counter now reads 3, which is also the
    // next free id. The copy did not reuse id 1 of its source.
    EXPECT_EQ(SpaceObject::sObjectCount, 3u);
    EXPECT_EQ(SpaceObject::sClassName, "SpaceObject");
}

// The constructor fixes the dimension: none gives 0, a count gives that many zeros, a vector gives
// its own size. Later moves must match it or the process aborts.
TEST(SpaceObject, PositionAndDimension)
{
    SpaceObject none;
    EXPECT_EQ(none.dim(), 0u);
    EXPECT_EQ(none.position().dim(), 0u);
    EXPECT_EQ(none.info(0), "[  ]");
    // A death test runs its statement in a child process, so the object here stays unchanged and
    // usable after the expected abort.
    EXPECT_DEATH(none.setPosition(vec({1.0f})), "position has wrong dimension");

    // The unsigned argument is a dimension, not a coordinate, hence three zeros in the text.
    SpaceObject zero(3u);
    EXPECT_EQ(zero.info(0), "[     0     0     0  ]");

    SpaceObject object(vec({1.0f, 1.0f}));
    // changePosition adds an offset, (1, 1) + (2, -1) = (3, 0), while setPosition below replaces
    // the coordinates outright.
    object.changePosition(vec({2.0f, -1.0f}));
    EXPECT_EQ(object.position()[0], 3.0f);
    EXPECT_EQ(object.position()[1], 0.0f);
    object.setPosition(vec({-0.5f, 7.0f}));
    EXPECT_EQ(object.info(0), "[     -0.5     7  ]");
    EXPECT_DEATH(object.changePosition(vec({1.0f, 2.0f, 3.0f})), "position has wrong dimension");
    EXPECT_DEATH(object.setPosition(vec({1.0f})), "position has wrong dimension");
}

// A relation keeps the distance measured when the neighbour was added. Moving b from 2 to 3 leaves
// the stored 2 in place until space.update() measures again and gives 3, so code reading relations
// after a move sees old values before that call.
TEST(SpaceObject, MovingChangesNoListUntilTheNextUpdate)
{
    Space space("s", new PermanentNeighborsAlg(1u));
    SpaceObject a(vec({0.0f}));
    SpaceObject b(vec({2.0f}));
    space.addObject(&a, true, new NeighborGroupAlg());
    space.addObject(&b, true, nullptr);
    ASSERT_TRUE(a.addNeighbor("s", &b));
    b.changePosition(vec({1.0f}));
    EXPECT_FLOAT_EQ(a.neighborRelation("s", 0)->distance(), 2.0f);
    space.update();
    EXPECT_FLOAT_EQ(a.neighborRelation("s", 0)->distance(), 3.0f);
}

// An object in two spaces, with a neighbour in the first.
class Registry : public ::testing::Test
{
protected:
    // The two memberships differ on purpose: in first the object is visible and has a policy with
    // radius 6, at most 2 neighbours and replace mode on; in second it is hidden and has no
    // policy. The order of the addObject calls decides the group indexes, first at 0 and second at
    // 1.
    Registry()
        : first("first", new SpaceAlg(2u))
        , second("second", new SpaceAlg(2u))
        , object(vec({0.0f, 0.0f}))
        , neighbor(vec({3.0f, 4.0f}))
    {
        first.addObject(&object, true, new NeighborGroupAlg(6.0f, 2, true));
        second.addObject(&object, false, nullptr);
        first.addObject(&neighbor, true, nullptr);
        object.addNeighbor("first", &neighbor);
    }

    // Members are built in this order and destroyed in reverse, so both spaces exist before the
    // objects join them and still exist when the objects leave.
    Space first;
    Space second;
    SpaceObject object;
    SpaceObject neighbor;
};

TEST_F(Registry, AnswersBySpaceName)
{
    EXPECT_EQ(object.neighbors()->neighborGroupCount(), 2u);
    EXPECT_EQ(object.neighborGroup("first"), object.neighborGroup(0u));
    EXPECT_EQ(object.neighborSpace("second"), &second);
    EXPECT_TRUE(object.checkNeighborGroup("second"));
    EXPECT_EQ(object.neighborGroupIndex("first"), 0);
    EXPECT_EQ(object.neighborGroupIndex("second"), 1);

    EXPECT_EQ(object.neighborCount("first"), 1u);
    EXPECT_EQ(object.neighbor("first", 0), &neighbor);
    // The neighbour sits at (3, 4) from the origin, so the distance is sqrt(9 + 16) = 5. The
    // direction is the plain difference of positions, not a unit vector, which is why its second
    // component is 4.
    EXPECT_FLOAT_EQ(object.neighborRelation("first", 0)->distance(), 5.0f);
    EXPECT_FLOAT_EQ(object.neighbors()->distance("first", 0), 5.0f);
    EXPECT_FLOAT_EQ(object.neighbors()->direction("first", 0)[1], 4.0f);
    EXPECT_EQ(object.neighbors()->neighborRelations("first").size(), 1);
    EXPECT_EQ(object.maxNeighborCount("first"), 2);
    EXPECT_FLOAT_EQ(object.neighborRadius("first"), 6.0f);
    EXPECT_TRUE(object.replaceNeighborMode("first"));
    EXPECT_TRUE(object.canHaveNeighbors("first"));
    // Without a policy a membership cannot hold neighbours, whatever its visibility.
    EXPECT_FALSE(object.canHaveNeighbors("second"));
    EXPECT_FALSE(object.neighborListFull("first"));
    EXPECT_TRUE(object.visible("first"));
    EXPECT_FALSE(object.visible("second"));

    // This overload takes distance and direction from the caller instead of the positions. The
    // same neighbour is accepted a second time, and the new entry with distance 1 comes before the
    // old one with distance 5, since the list is ordered by distance.
    EXPECT_TRUE(object.addNeighbor("first", &neighbor, 1.0f, vec({1.0f, 0.0f})));
    EXPECT_EQ(object.neighborCount("first"), 2u);
    EXPECT_FLOAT_EQ(object.neighborRelation("first", 0)->distance(), 1.0f);
    object.removeNeighbors("first");
    EXPECT_EQ(object.neighborCount("first"), 0u);
    object.addNeighbor("first", &neighbor);
    object.removeNeighbors();
    EXPECT_EQ(object.neighborCount("first"), 0u);

    // Both flags are made true first, so the call without a name can be seen to clear each of
    // them.
    object.setVisible("second", true);
    EXPECT_TRUE(object.visible("second"));
    object.setVisible(false);
    EXPECT_FALSE(object.visible("first"));
    EXPECT_FALSE(object.visible("second"));
}

TEST_F(Registry, UnknownSpaceNameWritesALineAndRaises)
{
    // Each row is one lookup by name that must fail in the same way; the name only labels the
    // trace when a row fails.
    struct Case { const char* name; std::function<void()> call; };
    const Case cases[] = {
        {"neighborCount", [&] { object.neighborCount("nowhere"); }},
        {"neighborGroup", [&] { object.neighborGroup("nowhere"); }},
        {"neighborSpace", [&] { object.neighborSpace("nowhere"); }},
        {"neighbor", [&] { object.neighbor("nowhere", 0); }},
        {"addNeighbor", [&] { object.addNeighbor("nowhere", &neighbor); }},
        {"neighborListFull", [&] { object.neighborListFull("nowhere"); }},
        {"visible", [&] { object.visible("nowhere"); }},
        {"setVisible", [&] { object.setVisible("nowhere", true); }},
        {"removeNeighbors", [&] { object.removeNeighbors("nowhere"); }},
        {"direction", [&] { object.neighbors()->direction("nowhere", 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        try
        {
            c.call();
            // ADD_FAILURE does not leave the test, so control still reaches the line that ends the
            // stdout capture, and the next row can start its own.
            ADD_FAILURE() << "no exception";
        }
        catch (const zor::base::Exception& exception)
        {
            EXPECT_EQ(exception.type(), "Name Unknown");
            EXPECT_EQ(exception.message(), "hash key not found nowhere");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "space nowhere not found\n");
    }
    // The failed addNeighbor and removeNeighbors calls must not have touched the real group, which
    // still holds the neighbour from the fixture.
    EXPECT_EQ(object.neighborCount("first"), 1u);

    // checkNeighborGroup is the way to ask whether a name is known without an exception or any
    // output.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(object.checkNeighborGroup("nowhere"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Registry, IndexOfUnknownNameWritesTheErrorAndGivesMinusOne)
{
    testing::internal::CaptureStdout();
    // Unlike the other lookups, this one lets no exception out: it prints the exception text and
    // returns -1, so callers must test the sign before using the index.
    EXPECT_EQ(object.neighborGroupIndex("nowhere"), -1);
    const std::string text = testing::internal::GetCapturedStdout();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // path and line number that follow are left open because they change with the build and the
    // source.
    EXPECT_EQ(text.rfind("type: Name Unknown\nmessage: hash key not found nowhere\nsourcefile: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nlinenumber: "), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(Registry, GuardsOfTheRegistry)
{
    // Two groups exist, so 0 and 1 are valid and 2 is the first index past the end.
    EXPECT_DEATH(object.neighborGroup(2u), "index out of bounds");
    // The twin is a separate group for a space the object has already joined, and it is refused
    // although its address is new.
    NeighborGroup twin(&object, &first, true);
    EXPECT_DEATH(object.addNeighborGroup(&twin), "neighborgroup already exists");
    Space third("third", new SpaceAlg(2u));
    // Constructing a group does not register it with the object, so removing this one finds
    // nothing.
    NeighborGroup stranger(&object, &third, true);
    EXPECT_DEATH(object.removeNeighborGroup(&stranger), "neighborgroup does not exist");
    // a member without a policy
    EXPECT_DEATH(object.neighborListFull("second"), "neighbor collection alg is nullptr");
    // The bound is the current number of neighbours, 1, not the limit of 2 in the policy.
    EXPECT_DEATH(object.neighbor("first", 1), "space neighbor index out of bounds");
}

TEST_F(Registry, CopyJoinsTheSameSpacesWithBasePolicies)
{
    // a policy of a derived kind is copied as a base policy with the same settings
    class Derived : public NeighborGroupAlg
    {
    public:
        Derived() : NeighborGroupAlg(2.5f, -1, false) {}
    };
    Space third("third", new SpaceAlg(2u));
    Space fourth("fourth", new SpaceAlg(2u));
    // A limit of 0 neighbours is the special case: the copy ends up with no policy in this space,
    // as checked below, while the limit of -1 in fourth is carried over.
    third.addObject(&object, true, new NeighborGroupAlg(1.0f, 0, true));
    fourth.addObject(&object, false, new Derived());

    SpaceObject copy(object);
    EXPECT_NE(copy.id(), object.id());
    EXPECT_EQ(copy.position()[1], 0.0f);
    ASSERT_EQ(copy.neighbors()->neighborGroupCount(), 4u);
    EXPECT_EQ(copy.neighborGroupIndex("first"), 0);
    EXPECT_EQ(copy.neighborGroupIndex("second"), 1);
    EXPECT_EQ(copy.neighborGroupIndex("third"), 2);
    EXPECT_EQ(copy.neighborGroupIndex("fourth"), 3);

    NeighborGroupAlg* policy = copy.neighborGroup("first")->neighborGroupAlg();
    ASSERT_NE(policy, nullptr);
    // The copy gets a policy object of its own with equal settings. Visibility is carried over
    // too, but the neighbour list starts empty.
    EXPECT_NE(policy, object.neighborGroup("first")->neighborGroupAlg());
    EXPECT_FLOAT_EQ(policy->neighborRadius(), 6.0f);
    EXPECT_EQ(policy->maxNeighborCount(), 2);
    EXPECT_TRUE(policy->replaceNeighborMode());
    EXPECT_EQ(copy.neighborCount("first"), 0u);
    EXPECT_TRUE(copy.visible("first"));
    EXPECT_FALSE(copy.visible("second"));
    EXPECT_EQ(copy.neighborGroup("second")->neighborGroupAlg(), nullptr);
    EXPECT_EQ(copy.neighborGroup("third")->neighborGroupAlg(), nullptr);
    NeighborGroupAlg* fromDerived = copy.neighborGroup("fourth")->neighborGroupAlg();
    ASSERT_NE(fromDerived, nullptr);
    // For a polymorphic class, typeid on the dereferenced pointer gives the runtime type, so this
    // shows that the derived part is gone and not merely hidden behind a base pointer.
    EXPECT_EQ(typeid(*fromDerived), typeid(NeighborGroupAlg));
    EXPECT_EQ(fromDerived->info(0), "neighborRadius: 2.5 maxNeighborCount: -1 replaceNeighborMode: 0");
    EXPECT_FALSE(copy.visible("fourth"));

    // appended at the end of each member list
    EXPECT_EQ(first.objects().last()->spaceObject(), &copy);
    EXPECT_EQ(second.objects().last()->spaceObject(), &copy);
    EXPECT_EQ(third.objects().last()->spaceObject(), &copy);
    EXPECT_EQ(fourth.objects().last()->spaceObject(), &copy);
}

TEST(SpaceObjectLifetime, DestructionLeavesEverySpace)
{
    Space a("a", new SpaceAlg(1u));
    Space b("b", new SpaceAlg(1u));
    Space c("c", new SpaceAlg(1u));
    SpaceObject stay(vec({0.0f}));
    for (Space* space : {&a, &b, &c}) space->addObject(&stay, true, new NeighborGroupAlg());
    {
        SpaceObject leave(vec({1.0f}));
        // The joining order differs from that of stay, so the group indexes of the two objects do
        // not line up. Leaving must still take the right entry out of each space when the inner
        // scope ends.
        for (Space* space : {&c, &a, &b}) space->addObject(&leave, true, new NeighborGroupAlg());
        EXPECT_EQ(a.objects().size(), 2);
    }
    for (Space* space : {&a, &b, &c})
    {
        // ASSERT stops the test on a wrong size, so first() is not dereferenced on an empty list.
        ASSERT_EQ(space->objects().size(), 1);
        EXPECT_EQ(space->objects().first()->spaceObject(), &stay);
    }
}

TEST(SpaceObjectText, DepthsOfTheObjectForm)
{
    Space space("s", new SpaceAlg(2u));
    SpaceObject object(vec({0.0f, 0.0f}));
    SpaceObject near(vec({1.0f, 0.0f}));
    SpaceObject far(vec({0.0f, 2.0f}));
    space.addObject(&object, true, new NeighborGroupAlg());
    space.addObject(&near, true, nullptr);
    space.addObject(&far, true, nullptr);
    // The farther object is added first, yet the text at depth 2 lists the nearer one first.
    object.addNeighbor("s", &far);
    object.addNeighbor("s", &near);

    EXPECT_EQ(object.info(0), "[     0     0  ]");
    EXPECT_EQ(object.info(1), "[     0     0  ]\nNeighbors\nneighbor collection for space : s\nneighborCount: 2\n");
    // Each depth extends the one before: 0 gives the position, 1 adds the space and neighbour
    // count, 2 adds the policy and one line per relation. The policy line also shows the default
    // settings: radius 5, limit 10, no replacing.
    EXPECT_EQ(object.info(2),
              "[     0     0  ]\nNeighbors\nneighbor collection for space : s\nneighborCount: 2\n"
              "NeighborListAlg: neighborRadius: 5 maxNeighborCount: 10 replaceNeighborMode: 0\n"
              "Neighbors\n"
              "object [     0     0  ] neighbor [     1     0  ] value [1 0  ] dir [ 1 0  ] distance 1\n"
              "object [     0     0  ] neighbor [     0     2  ] value [0 2  ] dir [ 0 2  ] distance 2\n");
    // A member without a policy prints a fixed phrase instead of a count, with no newline at the
    // end.
    EXPECT_EQ(near.info(1), "[     1     0  ]\nNeighbors\nneighbor collection for space : s\nempty NeighborGroup");

    Neighbors empty;
    EXPECT_EQ(empty.info(3), "");
    EXPECT_EQ(empty.neighborGroupCount(), 0u);
}

}
