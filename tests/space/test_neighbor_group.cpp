// Neighbour groups, relations and the neighbour-list policy: acceptance, sorted insertion,
// ties, trimming, removal and the text forms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zor_space.h"
#include "zor_space_alg.h"
#include "zor_space_alg_kdtree.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_ntree_alg.h"
#include "zor_space_object.h"
#include "space_test_support.h"

using namespace zor::space;
using zor::math::Vector;

namespace
{

// A member at the origin of a plane and candidates placed on the x axis at their distance.
class PolicyBench
{
public:
    // The policy reaches the group through addObject, and the group is then looked up by the
    // space's name, so this lookup must come after addObject. The tests call the group or its
    // policy directly and never run an update on this space, so the plain SpaceAlg does no
    // searching here.
    PolicyBench(float pRadius, int pMaxCount, bool pReplace)
        : space("plane", new SpaceAlg(2u))
        , center(2u)
    {
        space.addObject(&center, true, new NeighborGroupAlg(pRadius, pMaxCount, pReplace));
        group = center.neighborGroup("plane");
    }

    // The candidate is owned by the bench but not added to the space; it exists just to be offered
    // by hand. Since it lies at (pDistance, 0) and the center at the origin, the distance measured
    // from the positions equals pDistance and the direction is (pDistance, 0).
    SpaceObject* candidate(float pDistance)
    {
        objects.emplace_back(new SpaceObject(vec({pDistance, 0.0f})));
        return objects.back().get();
    }

    // relations appended as they are, bypassing the policy
    void preset(const std::vector<float>& pDistances)
    {
        // Nothing sorts these relations or checks them against radius and count, so a case must
        // list its distances in ascending order to start from a list the policy itself could have
        // built.
        for (float distance : pDistances)
        {
            SpaceObject* neighbor = candidate(distance);
            labels.push_back(neighbor);
            group->neighborRelations().append(new SpaceNeighborRelation(&center, neighbor));
        }
    }

    // the list as labels: a, b, c ... for the preset relations, n for any other
    std::string order() const
    {
        std::string text;
        for (SpaceNeighborRelation* relation : group->neighborRelations())
        {
            char label = 'n';
            for (size_t i = 0; i < labels.size(); ++i)
            {
                // Matching is by neighbor pointer, so two relations to one preset neighbor show
                // the same letter twice. With presets at 1, 2 and 3, the neighbor at 2 has index 1
                // and reads as b.
                if (labels[i] == relation->neighbor()) label = static_cast<char>('a' + i);
            }
            text += label;
        }
        return text;
    }

    std::vector<std::unique_ptr<SpaceObject>> objects;
    // Borrowed pointers into objects, filled by preset() alone. The index decides the letter in
    // order(), so a neighbor made with candidate() stays unlabelled and shows as n.
    std::vector<SpaceObject*> labels;
    Space space;
    SpaceObject center;
    // Borrowed from center, valid as long as center is a member of the space.
    NeighborGroup* group;
};

// The three overloads of createNeighbor: from the pair alone, with distance and direction given,
// and with a separate value as well. The numeric values index the name table in policyCaseName, so
// both must keep the same order.
enum class Form { Pair, Measured, Valued };

// One offer to a prepared list: the policy's settings, the distances already present, the distance
// offered, and the expected return value and final order in the letters of PolicyBench::order().
struct PolicyCase
{
    const char* name;
    float radius;
    int maxCount;
    bool replace;
    std::vector<float> preset;
    float candidate;
    bool accepted;
    const char* order;
};

// A candidate at the first relation's distance goes in front of it; at the distance of a later
// relation it goes behind the last equal one. A full replacing list then drops its last relation.
// Offering 2 to {1, 2, 3} with room for three gives a b n c, and c is dropped, leaving abn.
// Offering 3 gives a b c n, where the candidate itself is the one dropped, so the call returns
// false and the list stays abc.
const PolicyCase kPolicyCases[] = {
    // the outcome table for L = 1, 2, 3 and M = 3
    {"full_off_nearer", -1.0f, 3, false, {1, 2, 3}, 0.5f, false, "abc"},
    {"full_off_tie_first", -1.0f, 3, false, {1, 2, 3}, 1.0f, false, "abc"},
    {"full_off_tie_middle", -1.0f, 3, false, {1, 2, 3}, 2.0f, false, "abc"},
    {"full_off_tie_last", -1.0f, 3, false, {1, 2, 3}, 3.0f, false, "abc"},
    {"full_off_farther", -1.0f, 3, false, {1, 2, 3}, 4.0f, false, "abc"},
    {"full_on_nearer", -1.0f, 3, true, {1, 2, 3}, 0.5f, true, "nab"},
    {"full_on_tie_first_goes_in_front", -1.0f, 3, true, {1, 2, 3}, 1.0f, true, "nab"},
    {"full_on_tie_middle_goes_behind", -1.0f, 3, true, {1, 2, 3}, 2.0f, true, "abn"},
    {"full_on_tie_last_is_trimmed", -1.0f, 3, true, {1, 2, 3}, 3.0f, false, "abc"},
    {"full_on_farther", -1.0f, 3, true, {1, 2, 3}, 4.0f, false, "abc"},
    // ties of a full replacing list whose first relation lies at the candidate's distance
    {"one_slot_tie_replaces", -1.0f, 1, true, {2}, 2.0f, true, "n"},
    {"all_equal_tie_in_front", -1.0f, 3, true, {3, 3, 3}, 3.0f, true, "nab"},
    // ties in a list with room
    {"room_tie_behind_equal_ones", -1.0f, 5, false, {1, 2, 2, 3}, 2.0f, true, "abcnd"},
    {"room_tie_with_first_in_front", -1.0f, 5, false, {2, 3}, 2.0f, true, "nab"},
    {"room_farthest_appended", -1.0f, 5, false, {1, 2}, 7.0f, true, "abn"},
    {"empty_list", -1.0f, 5, false, {}, 1.0f, true, "n"},
    // no count limit
    {"unlimited_inserts", -1.0f, -1, false, {1, 2, 3}, 2.5f, true, "abnc"},
    {"unlimited_never_trims", -1.0f, -1, true, {1, 2, 3}, 9.0f, true, "abcn"},
    // a count below -1 means no limit as well
    {"below_minus_one_off", -1.0f, -2, false, {1, 2, 3}, 0.5f, true, "nabc"},
    {"below_minus_one_on_empty", -1.0f, -5, true, {}, 1.0f, true, "n"},
    // no neighbours at all
    {"zero_count_off", -1.0f, 0, false, {}, 1.0f, false, ""},
    {"zero_count_on", -1.0f, 0, true, {}, 1.0f, false, ""},
    // radius
    {"radius_exactly_met", 5.0f, 10, false, {}, 5.0f, true, "n"},
    {"radius_exceeded", 5.0f, 10, false, {}, 6.0f, false, ""},
    {"radius_exceeded_replace", 5.0f, 3, true, {1, 2, 3}, 6.0f, false, "abc"},
    {"no_radius", -1.0f, 10, false, {}, 1.0e6f, true, "n"},
};

class PolicyOutcome : public ::testing::TestWithParam<std::tuple<PolicyCase, Form>>
{};

// Each row runs once for each form, and the expectations do not depend on the form, so the three
// overloads are held to the same rules on radius, count, ties and trimming.
TEST_P(PolicyOutcome, AcceptsRejectsAndOrders)
{
    const PolicyCase& c = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());

    PolicyBench bench(c.radius, c.maxCount, c.replace);
    bench.preset(c.preset);
    // Made after preset(), so it has no label and order() shows it as n.
    SpaceObject* candidate = bench.candidate(c.candidate);
    NeighborGroupAlg* policy = bench.group->neighborGroupAlg();

    bool accepted = false;
    switch (form)
    {
    case Form::Pair: accepted = policy->createNeighbor(&bench.center, candidate); break;
    case Form::Measured: accepted = policy->createNeighbor(&bench.center, candidate, c.candidate, vec({c.candidate, 0.0f})); break;
    // The value 7 has one dimension and differs from the direction, so a value and direction mixed
    // up inside the call would show in the checks below.
    case Form::Valued: accepted = policy->createNeighbor(&bench.center, candidate, vec({7.0f}), vec({c.candidate, 0.0f}), c.candidate); break;
    }

    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(bench.order(), c.order);

    // the new relation carries the candidate's measures
    for (SpaceNeighborRelation* relation : bench.group->neighborRelations())
    {
        // For a rejected candidate no relation matches, and the measures are not checked at all.
        if (relation->neighbor() != candidate) continue;
        EXPECT_FLOAT_EQ(relation->distance(), c.candidate);
        EXPECT_FLOAT_EQ(relation->direction()[0], c.candidate);
        EXPECT_FLOAT_EQ(relation->direction()[1], 0.0f);
        if (form == Form::Valued)
        {
            ASSERT_EQ(relation->value().dim(), 1u);
            EXPECT_FLOAT_EQ(relation->value()[0], 7.0f);
        }
        else
        {
            // Without a separate value, the relation's value is the same vector as its direction.
            EXPECT_FLOAT_EQ(relation->value()[0], c.candidate);
        }
    }
}

std::string policyCaseName(const ::testing::TestParamInfo<std::tuple<PolicyCase, Form>>& pInfo)
{
    static const char* const forms[] = {"pair", "measured", "valued"};
    // The form's number picks the suffix, for example empty_list_pair. The suffix is needed
    // because test names within a suite must be unique and each row appears three times.
    return std::string(std::get<0>(pInfo.param).name) + "_" + forms[static_cast<int>(std::get<1>(pInfo.param))];
}

INSTANTIATE_TEST_SUITE_P(Table, PolicyOutcome,
                         ::testing::Combine(::testing::ValuesIn(kPolicyCases), ::testing::Values(Form::Pair, Form::Measured, Form::Valued)),
                         policyCaseName);

// Offers at 4, 1 and 0.5 to a replacing list of two leave 0.5 and 1, since the third offer pushes
// out the relation at 4. Repeating this after removeNeighbors() shows that measures left from an
// earlier round or from the dropped relation do not leak into the new ones.
TEST(NeighborGroupAlg, RelationsTakenOutAreReusedWithFreshMeasures)
{
    PolicyBench bench(-1.0f, 2, true);
    NeighborGroupAlg* policy = bench.group->neighborGroupAlg();
    SpaceObject* far = bench.candidate(4.0f);
    SpaceObject* near = bench.candidate(1.0f);
    SpaceObject* nearest = bench.candidate(0.5f);

    for (int round = 0; round < 3; ++round)
    {
        policy->removeNeighbors();
        EXPECT_EQ(bench.group->neighborCount(), 0u);
        EXPECT_TRUE(policy->createNeighbor(&bench.center, far));
        EXPECT_TRUE(policy->createNeighbor(&bench.center, near));
        EXPECT_TRUE(policy->createNeighbor(&bench.center, nearest));
        ASSERT_EQ(bench.group->neighborCount(), 2u);
        EXPECT_EQ(bench.group->neighbor(0), nearest);
        EXPECT_EQ(bench.group->neighbor(1), near);
        EXPECT_FLOAT_EQ(bench.group->distance(0), 0.5f);
        EXPECT_FLOAT_EQ(bench.group->direction(1)[0], 1.0f);
        EXPECT_FLOAT_EQ(bench.group->value(1)[0], 1.0f);
    }
    // a relation reused by the valued form takes the value's own dimension
    policy->removeNeighbors();
    EXPECT_TRUE(policy->createNeighbor(&bench.center, far, vec({1.0f, 2.0f, 3.0f}), vec({4.0f, 0.0f}), 4.0f));
    EXPECT_EQ(bench.group->value(0).dim(), 3u);
    EXPECT_EQ(bench.group->direction(0).dim(), 2u);
    // The candidate at 1 goes in front of the one at 4, so index 0 now names the new relation. Its
    // value must have the plane's two dimensions again, not the three given to the valued form
    // before.
    EXPECT_TRUE(policy->createNeighbor(&bench.center, near));
    EXPECT_EQ(bench.group->value(0).dim(), 2u);
}

// A list counts as full when it does not replace, its limit is not negative and it holds at least
// that many relations. A replacing list is not full even with a limit of 0, because a nearer
// candidate may still push one out; the refusal for a zero limit has to come from elsewhere.
TEST(NeighborGroupAlg, FullDependsOnCountAndReplaceMode)
{
    struct Case { int maxCount; bool replace; int relations; bool full; };
    const Case cases[] = {
        {0, false, 0, true}, {0, true, 0, false}, {2, false, 1, false}, {2, false, 2, true},
        {2, true, 2, false}, {-1, false, 5, false}, {-3, false, 5, false},
    };
    for (const Case& c : cases)
    {
        PolicyBench bench(-1.0f, c.maxCount, c.replace);
        // The distances are all 1 because full() depends on the number of relations, not on where
        // they lie.
        std::vector<float> distances(static_cast<size_t>(c.relations), 1.0f);
        bench.preset(distances);
        EXPECT_EQ(bench.group->full(), c.full) << c.maxCount << " " << c.replace << " " << c.relations;
    }
}

TEST(NeighborGroupAlg, DefaultsComeFromTheStatics)
{
    EXPECT_FLOAT_EQ(NeighborGroupAlg::sNeighborRadius, 5.0f);
    EXPECT_EQ(NeighborGroupAlg::sMaxNeighborCount, 10);
    EXPECT_FALSE(NeighborGroupAlg::sReplaceNeighborMode);

    // The static is read when a policy is constructed, so changed keeps 4 after the static is put
    // back. Restoring 10 matters because the statics are shared by the whole process, and later
    // tests that build default policies would otherwise see 4.
    NeighborGroupAlg::sMaxNeighborCount = 4;
    NeighborGroupAlg changed;
    NeighborGroupAlg::sMaxNeighborCount = 10;
    EXPECT_EQ(changed.maxNeighborCount(), 4);
    EXPECT_FLOAT_EQ(changed.neighborRadius(), 5.0f);

    NeighborGroupAlg source(2.5f, 7, true);
    NeighborGroupAlg copy(source);
    EXPECT_FLOAT_EQ(copy.neighborRadius(), 2.5f);
    EXPECT_EQ(copy.maxNeighborCount(), 7);
    EXPECT_TRUE(copy.replaceNeighborMode());
    EXPECT_EQ(copy.info(0), "neighborRadius: 2.5 maxNeighborCount: 7 replaceNeighborMode: 1");
}

TEST(NeighborGroupAlg, RemovalTakesOutEveryRelationToANeighbor)
{
    PolicyBench bench(-1.0f, -1, false);
    bench.preset({1, 2, 3});
    // A second relation to the same neighbor makes the list a b c b. Removal by pointer has to
    // take out both, not stop at the first match, which leaves ac.
    SpaceObject* twice = bench.labels[1];
    bench.group->neighborRelations().append(new SpaceNeighborRelation(&bench.center, twice));

    bench.group->removeNeighbor(twice);
    EXPECT_EQ(bench.order(), "ac");

    bench.group->removeNeighbor(2u);  // index equal to the size: nothing
    EXPECT_EQ(bench.order(), "ac");
    // The unsigned suffix selects removal by index rather than by pointer, for which a plain 0
    // could also be read as null.
    bench.group->removeNeighbor(0u);
    EXPECT_EQ(bench.order(), "c");
    bench.group->removeNeighbors();
    EXPECT_EQ(bench.group->neighborCount(), 0u);
}

// The measured forms compare the two objects before anything else, so they stop the program even
// on a full list. The pair form tests for a full list first and just returns false there.
// EXPECT_DEATH runs its statement in a child process, so the bench stays usable afterwards.
TEST(NeighborGroupAlg, SelfOfferStopsTheMeasuredFormsEvenWhenRejected)
{
    PolicyBench bench(-1.0f, 1, false);
    bench.preset({1});
    NeighborGroupAlg* policy = bench.group->neighborGroupAlg();
    // the pair-only form refuses a full list before it looks at the candidate
    EXPECT_FALSE(policy->createNeighbor(&bench.center, &bench.center));
    EXPECT_DEATH(policy->createNeighbor(&bench.center, &bench.center, 1.0f, vec({1.0f, 0.0f})), "space object and neighbor can't refer to one and the same object");
    EXPECT_DEATH(policy->createNeighbor(&bench.center, &bench.center, vec({1.0f}), vec({1.0f, 0.0f}), 1.0f), "space object and neighbor can't refer to one and the same object");

    // With room in the list the pair form gets past its early refusal and reaches the same check
    // as the others.
    PolicyBench open(-1.0f, 5, false);
    EXPECT_DEATH(open.group->neighborGroupAlg()->createNeighbor(&open.center, &open.center), "space object and neighbor can't refer to one and the same object");
}

// A group added with a null policy still answers queries, with zeros and false for the policy's
// settings. Calls that need the policy to decide something stop the program instead.
TEST(NeighborGroup, WithoutPolicy)
{
    Space space("plane", new SpaceAlg(2u));
    SpaceObject object(2u);
    SpaceObject other(vec({1.0f, 0.0f}));
    space.addObject(&object, true, nullptr);
    NeighborGroup* group = object.neighborGroup("plane");

    EXPECT_EQ(group->info(3), "empty NeighborGroup");
    EXPECT_EQ(group->maxNeighborCount(), 0);
    EXPECT_FLOAT_EQ(group->neighborRadius(), 0.0f);
    EXPECT_FALSE(group->replaceNeighborMode());
    EXPECT_FALSE(group->canHaveNeighbors());
    EXPECT_EQ(group->name(), "plane");
    EXPECT_EQ(group->space(), &space);
    EXPECT_EQ(group->spaceObject(), &object);

    // The relation list can be filled directly even without a policy, but the three removal calls
    // below do nothing then, so the count stays at 1. The text form also calls the group empty
    // although it holds a relation.
    group->neighborRelations().append(new SpaceNeighborRelation(&object, &other));
    group->removeNeighbors();
    group->removeNeighbor(0u);
    group->removeNeighbor(&other);
    EXPECT_EQ(group->neighborCount(), 1u);
    EXPECT_EQ(group->info(1), "empty NeighborGroup");

    EXPECT_DEATH(group->full(), "neighbor collection alg is nullptr");
    EXPECT_DEATH(group->addNeighbor(&other), "neighbor collection alg is nullptr");
    EXPECT_DEATH(group->addNeighbor(&other, 1.0f, vec({1.0f, 0.0f})), "neighbor collection alg is nullptr");
    EXPECT_DEATH(group->setNeighborRadius(1.0f), "neighbor collection alg is nullptr");
}

TEST(NeighborGroup, ReplacingThePolicyKeepsTheRelations)
{
    PolicyBench bench(-1.0f, 5, false);
    bench.preset({1, 2});

    NeighborGroupAlg* held = bench.group->neighborGroupAlg();
    // Setting the policy already held must leave it alive: if the setter deleted the old policy
    // first, the reads through held below would touch freed memory.
    bench.group->setNeighborGroupAlg(held);  // the policy held already: no change
    EXPECT_EQ(bench.group->neighborGroupAlg(), held);
    EXPECT_EQ(held->maxNeighborCount(), 5);

    NeighborGroupAlg* replacement = new NeighborGroupAlg(1.5f, 1, false);
    bench.group->setNeighborGroupAlg(replacement);
    EXPECT_EQ(bench.group->neighborGroupAlg(), replacement);
    // A smaller limit does not trim what is already there. Two relations stay under a limit of 1,
    // and the group reports itself full because two is not below one.
    EXPECT_EQ(bench.order(), "ab");
    EXPECT_TRUE(bench.group->full());
    bench.group->setNeighborRadius(3.0f);
    EXPECT_FLOAT_EQ(replacement->neighborRadius(), 3.0f);

    bench.group->setNeighborGroupAlg(nullptr);
    EXPECT_EQ(bench.order(), "ab");
    EXPECT_EQ(bench.group->info(0), "empty NeighborGroup");
}

// The limit of 0 is combined with replace mode on purpose: full() is false for that pair, so the
// refusal cannot rest on full() and must hold for both forms of addNeighbor.
TEST(NeighborGroup, AddNeighborRefusesAZeroCount)
{
    PolicyBench none(-1.0f, 0, true);
    EXPECT_FALSE(none.group->addNeighbor(none.candidate(1.0f)));
    EXPECT_FALSE(none.group->addNeighbor(none.candidate(1.0f), 1.0f, vec({1.0f, 0.0f})));
    EXPECT_EQ(none.group->neighborCount(), 0u);

    PolicyBench some(-1.0f, 2, false);
    EXPECT_TRUE(some.group->addNeighbor(some.candidate(2.0f)));
    // The candidate lies at 9 on the x axis, but the given distance 1 and direction (0, 1) are
    // taken as they are. It therefore sorts in front of the neighbor measured at 2.
    EXPECT_TRUE(some.group->addNeighbor(some.candidate(9.0f), 1.0f, vec({0.0f, 1.0f})));
    ASSERT_EQ(some.group->neighborCount(), 2u);
    EXPECT_FLOAT_EQ(some.group->distance(0), 1.0f);
    EXPECT_FLOAT_EQ(some.group->direction(0)[1], 1.0f);
}

// Index 1 equals the size of the list, the first invalid one, so an off-by-one in the bounds check
// would be caught. The const and non-const overloads are separate functions and are tested
// separately.
TEST(NeighborGroup, IndexedReadsAreBoundsChecked)
{
    PolicyBench bench(-1.0f, 5, false);
    bench.preset({1});
    const NeighborGroup* constGroup = bench.group;
    EXPECT_EQ((*bench.group)[0], bench.group->neighborRelation(0));
    EXPECT_EQ(constGroup->neighbor(0), bench.labels[0]);
    EXPECT_DEATH((*bench.group)[1], "space neighbor index out of bounds");
    EXPECT_DEATH(bench.group->neighborRelation(1), "space neighbor index out of bounds");
    EXPECT_DEATH(constGroup->neighborRelation(1), "space neighbor index out of bounds");
    EXPECT_DEATH(bench.group->distance(1), "space neighbor index out of bounds");
    EXPECT_DEATH(bench.group->direction(1), "space neighbor index out of bounds");
    EXPECT_DEATH(bench.group->value(1), "space neighbor index out of bounds");
    EXPECT_DEATH(bench.group->neighbor(1), "space neighbor index out of bounds");
    EXPECT_DEATH(constGroup->neighbor(1), "space neighbor index out of bounds");
}

TEST(NeighborGroup, TextForms)
{
    PolicyBench bench(5.0f, 10, false);
    SpaceObject* a = bench.candidate(0.0f);
    // The move must come before addNeighbor, which measures from the current positions: (3, 4)
    // lies at distance 5, exactly the radius, and is accepted. It is added first but listed
    // second, since 1.5 is nearer.
    a->setPosition(vec({3.0f, 4.0f}));
    SpaceObject* b = bench.candidate(1.5f);
    ASSERT_TRUE(bench.group->addNeighbor(a));
    ASSERT_TRUE(bench.group->addNeighbor(b));

    EXPECT_EQ(bench.group->info(0), "neighborCount: 2\n");
    const QString full =
        "neighborCount: 2\n"
        "NeighborListAlg: neighborRadius: 5 maxNeighborCount: 10 replaceNeighborMode: 0\n"
        "Neighbors\n"
        "object [     0     0  ] neighbor [     1.5     0  ] value [1.5 0  ] dir [ 1.5 0  ] distance 1.5\n"
        "object [     0     0  ] neighbor [     3     4  ] value [3 4  ] dir [ 3 4  ] distance 5\n";
    EXPECT_EQ(bench.group->info(1), full);
    // An argument of 0 gives the count alone, while 1 and -1 both give the full text. The spacing
    // inside the brackets is part of the expected output.
    EXPECT_EQ(bench.group->info(-1), full);

    PolicyBench empty(5.0f, 10, false);
    // With no relations the Neighbors heading is left out as well.
    EXPECT_EQ(empty.group->info(1), "neighborCount: 0\nNeighborListAlg: neighborRadius: 5 maxNeighborCount: 10 replaceNeighborMode: 0\n");
}

// Direction runs from the object to the neighbor: (4, 5) minus (1, 1) is (3, 4), with length 5.
// Constructors that are given measures store them unchanged, even where they disagree with the
// positions, and without a separate value the direction serves as value.
TEST(SpaceNeighborRelation, ConstructorsAndSetters)
{
    SpaceObject object(vec({1.0f, 1.0f}));
    SpaceObject neighbor(vec({4.0f, 5.0f}));

    SpaceNeighborRelation measured(&object, &neighbor);
    EXPECT_FLOAT_EQ(measured.distance(), 5.0f);
    EXPECT_FLOAT_EQ(measured.direction()[0], 3.0f);
    EXPECT_FLOAT_EQ(measured.value()[1], 4.0f);
    EXPECT_EQ(measured.neighbor(), &neighbor);

    SpaceNeighborRelation given(&object, &neighbor, 2.0f, vec({0.0f, 2.0f}));
    EXPECT_FLOAT_EQ(given.distance(), 2.0f);
    EXPECT_FLOAT_EQ(given.value()[1], 2.0f);
    EXPECT_FLOAT_EQ(given.direction()[1], 2.0f);

    SpaceNeighborRelation valued(&object, &neighbor, vec({9.0f}), vec({0.0f, 2.0f}), 3.0f);
    EXPECT_EQ(valued.value().dim(), 1u);
    EXPECT_FLOAT_EQ(valued.distance(), 3.0f);

    SpaceNeighborRelation sized(3u);
    EXPECT_EQ(sized.value().dim(), 3u);
    EXPECT_EQ(sized.direction().dim(), 3u);
    EXPECT_FLOAT_EQ(sized.distance(), 0.0f);
    EXPECT_EQ(sized.neighbor(), nullptr);
    SpaceNeighborRelation plain;
    EXPECT_EQ(plain.value().dim(), 1u);

    SpaceNeighborRelation reused(2u);
    // With the two roles swapped the direction changes sign, to (-3, -4), and the distance stays
    // 5.
    reused.set(&neighbor, &object);
    EXPECT_FLOAT_EQ(reused.direction()[0], -3.0f);
    EXPECT_FLOAT_EQ(reused.distance(), 5.0f);

    SpaceObject other(vec({0.0f, 0.0f}));
    // This changes the pointer and nothing else. The new neighbor is about 1.41 away, yet the
    // distance stays 5 until it is set explicitly.
    measured.setNeighbor(&other);
    EXPECT_EQ(measured.neighbor(), &other);
    EXPECT_FLOAT_EQ(measured.distance(), 5.0f);
    measured.setValue(vec({1.0f, 2.0f}));
    measured.setDirection(vec({2.0f, 1.0f}));
    measured.setDistance(7.0f);
    EXPECT_FLOAT_EQ(measured.value()[1], 2.0f);
    EXPECT_FLOAT_EQ(measured.direction()[0], 2.0f);
    EXPECT_FLOAT_EQ(measured.distance(), 7.0f);
}

TEST(SpaceNeighborRelation, ProgrammingErrorsStop)
{
    SpaceObject object(vec({1.0f, 1.0f}));
    SpaceObject flat(vec({1.0f}));
    SpaceObject neighbor(vec({4.0f, 5.0f}));
    SpaceNeighborRelation relation(&object, &neighbor);
    SpaceNeighborRelation cube(3u);

    EXPECT_DEATH(SpaceNeighborRelation(&object, &object), "space object and neighbor can't refer to one and the same object");
    EXPECT_DEATH(SpaceNeighborRelation(&object, &object, 1.0f, vec({1.0f, 0.0f})), "space object and neighbor can't refer to one and the same object");
    EXPECT_DEATH(SpaceNeighborRelation(&object, &object, vec({1.0f}), vec({1.0f, 0.0f}), 1.0f), "space object and neighbor can't refer to one and the same object");
    EXPECT_DEATH(relation.set(&object, &object), "space object and neighbor can't refer to one and the same object");
    EXPECT_DEATH(relation.set(&object, &flat), "space object and neighbor must have identical dimension");
    // set() writes into vectors that keep the size they were built with, so a relation of three
    // dimensions cannot take objects of a plane.
    EXPECT_DEATH(cube.set(&object, &neighbor), "space object and value must have identical dimension");
    // The valued constructor accepts a direction whose dimension differs from that of the objects.
    // The value has the right two dimensions here, so set() passes its check of the value and
    // stops at the check of the direction.
    SpaceNeighborRelation skewed(&object, &neighbor, vec({1.0f, 1.0f}), vec({1.0f, 1.0f, 1.0f}), 1.0f);
    EXPECT_DEATH(skewed.set(&object, &neighbor), "space object and direction must have identical dimension");
    EXPECT_DEATH(relation.setNeighbor(&flat), "space object and neighbor must have identical dimension");
    EXPECT_DEATH(relation.setValue(vec({1.0f})), "wrong dimension of value");
    EXPECT_DEATH(relation.setDirection(vec({1.0f})), "wrong dimension of direction");
}

// The constructor measures the pair with vector arithmetic, which throws on unequal dimensions.
// For the same mismatch set() stops the program instead, so callers can catch one and not the
// other.
TEST(SpaceNeighborRelation, ObjectsOfUnequalDimensionRaiseTheVectorError)
{
    SpaceObject object(vec({1.0f, 1.0f}));
    SpaceObject flat(vec({1.0f}));
    EXPECT_THROW(SpaceNeighborRelation(&object, &flat), zor::base::Exception);
}

// A policy of its own kind: it overrides every form of createNeighbor and logs which one each
// search calls, and for which candidate.
class LoggingAlg : public NeighborGroupAlg
{
public:
    using NeighborGroupAlg::NeighborGroupAlg;
    bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighbor) override
    {
        // Logged before the base class decides, so offers that end up rejected are recorded too.
        mPairOffers.push_back(pNeighbor);
        return NeighborGroupAlg::createNeighbor(pObject, pNeighbor);
    }
    bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighbor, float pDistance, const Vector<float>& pDirection) override
    {
        ++mOtherOffers;
        return NeighborGroupAlg::createNeighbor(pObject, pNeighbor, pDistance, pDirection);
    }
    bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighbor, const Vector<float>& pValue, const Vector<float>& pDirection, float pDistance) override
    {
        ++mOtherOffers;
        return NeighborGroupAlg::createNeighbor(pObject, pNeighbor, pValue, pDirection, pDistance);
    }
    std::vector<SpaceObject*> mPairOffers;
    // Counts offers through the two measured forms. It would also rise if the base pair form
    // passed its work on to one of these virtual overloads.
    int mOtherOffers = 0;
};

// Each search hands such a policy every candidate, in its own order, through the pair-only form,
// also where it screens the candidates of a plain policy (radius, full replacing list), and the
// list ends as a plain policy's would.
TEST(PolicySubclass, EverySearchOffersEveryCandidateInOrder)
{
    struct Case
    {
        const char* name;
        // A factory rather than an object, because each case needs two separate search algorithms,
        // one for each space.
        std::function<SpaceAlg*()> makeAlg;
        int maxCount;
        bool replace;
        const char* offers;
    };
    // the n-tree offers its leaves' objects in their order; the k-d tree its hits nearest first,
    // ties in the order of the visible list, and stops a non-replacing list once it is full
    const Case cases[] = {
        {"n-tree, replace", [] { return new NTreeAlg(vec({0, 0}), vec({8, 8})); }, 2, true, "A A2 C B B2 E"},
        {"n-tree, no replace", [] { return new NTreeAlg(vec({0, 0}), vec({8, 8})); }, 3, false, "A A2 C B"},
        {"k-d tree, replace", [] { return new KDTreeAlg(2u); }, 2, true, "A A2 B B2"},
        {"k-d tree, no replace", [] { return new KDTreeAlg(2u); }, 3, false, "A A2 B"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* names[] = {"P", "A", "A2", "B", "B2", "C", "E", "F"};
        // From P the distances are about 0.35 for A and A2, 0.75 for B and B2, 1.25 for C, 2.83
        // for E and 4.95 for F. With radius 1 the n-tree still offers C and E and leaves the
        // rejection to the policy, while the k-d tree offers hits within the radius. The
        // coordinates are exact binary fractions, so the ties are exact.
        const float positions[][2] = {{1.5f, 1.5f}, {1.25f, 1.75f}, {1.75f, 1.25f}, {2.25f, 1.5f}, {1.5f, 2.25f}, {0.75f, 0.5f}, {3.5f, 3.5f}, {5, 5}};
        std::vector<std::unique_ptr<SpaceObject>> objects;
        Space logged("logged", c.makeAlg());
        Space plain("plain", c.makeAlg());
        LoggingAlg* policy = new LoggingAlg(1.0f, c.maxCount, c.replace);
        for (unsigned int i = 0; i < 8; ++i)
        {
            objects.emplace_back(new SpaceObject(vec({positions[i][0], positions[i][1]})));
            // P alone gets a policy, so the log holds offers for a single object. The same objects
            // join both spaces, and P has a separate group in each, told apart by the space's
            // name.
            logged.addObject(objects.back().get(), true, i == 0 ? policy : nullptr);
            plain.addObject(objects.back().get(), true, i == 0 ? new NeighborGroupAlg(1.0f, c.maxCount, c.replace) : nullptr);
        }
        auto nameOf = [&](SpaceObject* pObject) {
            for (unsigned int i = 0; i < 8; ++i)
            {
                if (objects[i].get() == pObject) return std::string(names[i]);
            }
            return std::string("?");
        };
        auto text = [&](const std::vector<SpaceObject*>& pObjects) {
            std::string result;
            for (SpaceObject* object : pObjects) result += (result.empty() ? "" : " ") + nameOf(object);
            return result;
        };
        auto list = [&](const char* pSpace) {
            std::vector<SpaceObject*> result;
            for (unsigned int k = 0; k < objects[0]->neighborCount(pSpace); ++k) result.push_back(objects[0]->neighbor(pSpace, k));
            return result;
        };
        logged.update();
        plain.update();
        EXPECT_EQ(text(policy->mPairOffers), c.offers);
        EXPECT_EQ(policy->mOtherOffers, 0);
        // The plain policy's list is the reference: being offered candidates through the override
        // must not change which neighbors are kept or their order.
        EXPECT_EQ(text(list("logged")), text(list("plain")));
        logged.update();
        // The log is not cleared between updates, so a second identical run shows as the same
        // sequence twice.
        EXPECT_EQ(text(policy->mPairOffers), std::string(c.offers) + " " + c.offers) << "the next update offers the same again";
    }
}
// A list above its count (its policy was replaced by one of a smaller count) never grows: each
// form of createNeighbor lets an accepted candidate take the place of the last relation.
TEST(NeighborGroupAlg, AListAboveItsCountNeverGrows)
{
    for (int form = 0; form < 3; ++form)
    {
        SCOPED_TRACE("form " + std::to_string(form));
        PolicyBench bench(-1.0f, -1, false);
        for (float distance : {1.0f, 2.0f, 3.0f, 4.0f}) ASSERT_TRUE(bench.group->addNeighbor(bench.candidate(distance)));
        // The list is filled to four without a limit, and then a policy with a limit of 2 takes
        // over. The relations survive the change, which leaves the list two above its count.
        bench.space.setObject(&bench.center, true, new NeighborGroupAlg(-1.0f, 2, true));
        ASSERT_EQ(bench.group->neighborCount(), 4u);
        for (float distance : {0.5f, 2.5f, 5.0f, 1.5f})
        {
            SpaceObject* candidate = bench.candidate(distance);
            // Fetched after setObject, since the policy the bench was built with has been
            // replaced.
            NeighborGroupAlg* policy = bench.group->neighborGroupAlg();
            const Vector<float> direction = vec({distance, 0.0f});
            const bool taken = form == 0 ? policy->createNeighbor(&bench.center, candidate)
                : form == 1              ? policy->createNeighbor(&bench.center, candidate, distance, direction)
                                         : policy->createNeighbor(&bench.center, candidate, direction, direction, distance);
            // The offer at 0.5 pushes out 4, then 2.5 pushes out 3, 5 is farther than the last
            // relation and is refused, and 1.5 pushes out 2.5. That leaves 0.5, 1, 1.5 and 2. The
            // accepted offers here are exactly those below the original last distance of 4.
            EXPECT_EQ(taken, distance < 4.0f) << distance;
            EXPECT_EQ(bench.group->neighborCount(), 4u);
        }
        std::vector<float> kept;
        for (unsigned int k = 0; k < bench.group->neighborCount(); ++k) kept.push_back(bench.group->distance(k));
        EXPECT_EQ(kept, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    }
}
}
