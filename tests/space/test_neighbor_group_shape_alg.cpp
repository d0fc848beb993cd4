// Shape neighbour policy: candidates measured to the nearest point of the shape's world box,
// the radius, full and zero-count lists (where the candidate's kind is not looked at),
// replacement and ties, the text form, the kind assertion, and shapes found through the policy
// by the n-tree and k-d tree searches.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "space_test_support.h"

#include "zor_geom_cuboid.h"
#include "zor_geom_line.h"
#include "zor_math_rectangle.h"
#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_alg_kdtree.h"
#include "zor_space_exception.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_group_shape_alg.h"
#include "zor_space_ntree_alg.h"
#include "zor_space_object.h"
#include "zor_space_shape.h"
#include "zor_test_exceptions.h"

using zor::geom::Cuboid;
using zor::geom::Line;
using zor::math::Rectangle;
using zor::math::Vector;
using namespace zor::space;

namespace
{

// A two-dimensional space whose members the test owns, with cuboid shapes placed by their box.
class ShapePolicyTest : public SearchedSpaceTest
{
protected:
    ShapePolicyTest()
        : SearchedSpaceTest("shapes")
    {
        makeSpace(new NTreeAlg(2));
    }
    // a shape over a cuboid of this box, at the origin (its world box is the cuboid's)
    SpaceShape* shape(const Vector<float>& pMin, const Vector<float>& pMax, bool pInSpace = true)
    {
        mCuboids.emplace_back(new Cuboid(Rectangle<float>(pMin, pMax)));
        SpaceShape* result = new SpaceShape(mCuboids.back().get());
        mObjects.emplace_back(result);
        if (pInSpace) mSpace->addObject(result, true, nullptr);
        return result;
    }
    // the member at pPosition with a shape policy of these settings
    SpaceObject* member(const Vector<float>& pPosition, float pRadius, int pMaxCount, bool pReplace)
    {
        mPolicy = new NeighborGroupShapeAlg(pRadius, pMaxCount, pReplace);
        return add(pPosition, true, mPolicy);
    }

    std::vector<std::unique_ptr<Cuboid>> mCuboids;
    NeighborGroupShapeAlg* mPolicy = nullptr;
};

}

TEST_F(ShapePolicyTest, MeasuresToTheNearestPointOfTheWorldBox)
{
    SpaceShape* far = shape(vec({8, -1}), vec({12, 1}));
    struct Case
    {
        float radius;
        bool accepted;
    };
    for (const Case c : {Case{5, false}, Case{9, true}, Case{8, true}, Case{-1, true}})
    {
        SpaceObject* object = member(vec({0, 0}), c.radius, 10, false);
        EXPECT_EQ(object->addNeighbor(mName, far), c.accepted) << "radius " << c.radius;
        ASSERT_EQ(group(object)->neighborCount(), c.accepted ? 1u : 0u);
        if (!c.accepted) continue;
        EXPECT_EQ(group(object)->neighbor(0), far);
        EXPECT_EQ(group(object)->distance(0), 8.0f);
        EXPECT_EQ(group(object)->direction(0), vec({8, 0}));
        EXPECT_EQ(group(object)->value(0), vec({8, 0}));
    }

    // inside the box the distance is 0; a corner is measured diagonally
    SpaceObject* inside = member(vec({9, 0.5f}), 5, 10, false);
    SpaceShape* corner = shape(vec({12, 4.5f}), vec({13, 5}));
    EXPECT_TRUE(inside->addNeighbor(mName, far));
    EXPECT_TRUE(inside->addNeighbor(mName, corner));
    EXPECT_EQ(distances(inside), (std::vector<float>{0.0f, 5.0f}));
    EXPECT_EQ(group(inside)->direction(1), vec({3, 4}));
}

TEST_F(ShapePolicyTest, MeasuresTheTurnedBoxNotThePosition)
{
    // a segment of length 4 along x, turned a quarter about its start and moved to (10, 0):
    // its world box reaches from y = 0 to y = 4, its position stays at (10, 0)
    Line segment(vec({0, 0}), vec({4, 0}));
    LineShape* line = new LineShape(&segment);
    mObjects.emplace_back(line);
    mSpace->addObject(line, true, nullptr);
    line->setPosition(vec({10, 0}));
    line->setOrientation(float(M_PI / 2), vec({0, 0}));
    SpaceObject* object = member(vec({10, 7}), 5, 10, false);
    EXPECT_TRUE(object->addNeighbor(mName, line));
    EXPECT_NEAR(group(object)->distance(0), 3.0f, 1e-5f);
}

TEST_F(ShapePolicyTest, FullAndZeroCountListsDoNotLookAtTheCandidate)
{
    SpaceShape* near = shape(vec({1, 0}), vec({2, 1}));
    SpaceObject* plain = add(vec({50, 50}));

    // a full list that does not replace: false for a candidate that is not even a shape
    SpaceObject* full = member(vec({0, 0}), 10, 1, false);
    EXPECT_TRUE(full->addNeighbor(mName, near));
    EXPECT_FALSE(mPolicy->createNeighbor(full, plain));
    EXPECT_EQ(neighbors(full), std::vector<SpaceObject*>{near});

    // maximum count 0, not replacing: the same
    SpaceObject* none = member(vec({0, 0}), 10, 0, false);
    EXPECT_FALSE(mPolicy->createNeighbor(none, plain));
    EXPECT_FALSE(mPolicy->createNeighbor(none, near));
    EXPECT_EQ(group(none)->neighborCount(), 0u);
}

TEST_F(ShapePolicyTest, ZeroCountReplacingMeasuresAndRefuses)
{
    SpaceShape* near = shape(vec({1, 0}), vec({2, 1}));
    SpaceObject* object = member(vec({0, 0}), 10, 0, true);
    EXPECT_FALSE(mPolicy->createNeighbor(object, near));
    EXPECT_EQ(group(object)->neighborCount(), 0u);
    // measured: a shape without geometry cannot be, and says so
    SpaceShape placeholder;
    const zortest::Caught caught = zortest::catchThrown<SpaceException>([&] { mPolicy->createNeighbor(object, &placeholder); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(caught.message, QString("shape has no geometry"));
}

TEST_F(ShapePolicyTest, ReplacingListKeepsTheNearestWithItsTies)
{
    SpaceShape* at2 = shape(vec({2, 0}), vec({3, 1}));
    SpaceShape* at4 = shape(vec({4, 0}), vec({5, 1}));
    SpaceShape* at3 = shape(vec({3, -1}), vec({3.5f, 1}));
    SpaceShape* alsoAt4 = shape(vec({0, 4}), vec({1, 5}));

    SpaceObject* object = member(vec({0, 0}), 10, 2, true);
    EXPECT_TRUE(object->addNeighbor(mName, at2));
    EXPECT_TRUE(object->addNeighbor(mName, at4));
    // a nearer box replaces the farthest relation
    EXPECT_TRUE(object->addNeighbor(mName, at3));
    EXPECT_EQ(neighbors(object), (std::vector<SpaceObject*>{at2, at3}));
    // one exactly as far as the farthest is not kept
    SpaceShape* alsoAt3 = shape(vec({0, 3}), vec({1, 4}));
    EXPECT_FALSE(object->addNeighbor(mName, alsoAt3));
    EXPECT_EQ(neighbors(object), (std::vector<SpaceObject*>{at2, at3}));

    // unless the nearest lies at that distance too: it enters in front and the last one goes
    SpaceObject* tied = member(vec({0, 0}), 10, 2, true);
    SpaceShape* first4 = shape(vec({-5, 0}), vec({-4, 1}));
    EXPECT_TRUE(tied->addNeighbor(mName, first4));
    EXPECT_TRUE(tied->addNeighbor(mName, at4));
    EXPECT_EQ(neighbors(tied), (std::vector<SpaceObject*>{at4, first4}));
    EXPECT_TRUE(tied->addNeighbor(mName, alsoAt4));
    EXPECT_EQ(neighbors(tied), (std::vector<SpaceObject*>{alsoAt4, at4}));
    EXPECT_EQ(distances(tied), (std::vector<float>{4.0f, 4.0f}));
}

TEST_F(ShapePolicyTest, TextAndDefaultsAreThePlainPolicys)
{
    const NeighborGroupShapeAlg shaped(2.5f, 7, true);
    const NeighborGroupAlg plain(2.5f, 7, true);
    EXPECT_EQ(shaped.info(0), plain.info(0));
    EXPECT_EQ(shaped.info(3), QString("neighborRadius: 2.5 maxNeighborCount: 7 replaceNeighborMode: 1"));

    const NeighborGroupShapeAlg defaults;
    EXPECT_EQ(defaults.neighborRadius(), NeighborGroupAlg::sNeighborRadius);
    EXPECT_EQ(defaults.maxNeighborCount(), NeighborGroupAlg::sMaxNeighborCount);
    EXPECT_EQ(defaults.replaceNeighborMode(), NeighborGroupAlg::sReplaceNeighborMode);
    EXPECT_FALSE(defaults.plainMeasure());
}

TEST_F(ShapePolicyTest, CopiedMemberGetsAPlainPolicy)
{
    SpaceObject* object = member(vec({0, 0}), 3, 4, true);
    SpaceObject copy(*object);
    NeighborGroupAlg* policy = copy.neighborGroup(mName)->neighborGroupAlg();
    EXPECT_EQ(typeid(*policy), typeid(NeighborGroupAlg));
    EXPECT_EQ(policy->neighborRadius(), 3.0f);
    EXPECT_EQ(policy->maxNeighborCount(), 4);
    EXPECT_TRUE(policy->replaceNeighborMode());
}

TEST_F(ShapePolicyTest, CandidateThatIsNotAShapeStops)
{
    SpaceObject* plain = add(vec({1, 1}));
    SpaceObject* object = member(vec({0, 0}), 10, 5, false);
    EXPECT_DEATH(object->addNeighbor(mName, plain), "object 2 is not a space shape");
    // also when the count is 0 but the list replaces: the kind is looked at before the count
    SpaceObject* zero = member(vec({0, 0}), 10, 0, true);
    NeighborGroupShapeAlg* policy = mPolicy;
    EXPECT_DEATH(policy->createNeighbor(zero, plain), "object 2 is not a space shape");
}

namespace
{

// A member looking for shapes among shapes, searched by the algorithm a test hands it: the shapes
// are visible and look for nothing themselves.
class ShapeSearchTest : public SearchedSpaceTest
{
protected:
    ShapeSearchTest()
        : SearchedSpaceTest("search")
    {}
    LineShape* line(const Vector<float>& pFrom, const Vector<float>& pTo, const Vector<float>& pPosition)
    {
        mLines.emplace_back(new Line(pFrom, pTo));
        LineShape* result = new LineShape(mLines.back().get());
        result->setPosition(pPosition);
        mObjects.emplace_back(result);
        mSpace->addObject(result, true, nullptr);
        return result;
    }
    // Shapes beside the member at the origin: a long bar whose position is 4 away but whose box
    // comes to 1, a short one at 3, one beyond the radius and one turned towards the member.
    void scenario(SpaceAlg* pAlg)
    {
        makeSpace(pAlg);
        mMember = add(vec({0, 0, 0}), false, new NeighborGroupShapeAlg(5, 3, false));
        mBar = line(vec({-3, 0, 0}), vec({3, 0, 0}), vec({4, 0, 0}));
        mShort = line(vec({0, 0, 0}), vec({0, 1, 0}), vec({0, -4, 0}));
        mFar = line(vec({0, 0, 0}), vec({1, 0, 0}), vec({0, 0, 9}));
        mTurned = line(vec({0, 0, 0}), vec({2, 0, 0}), vec({0, 4.5f, 0}));
        mTurned->setOrientation(float(-M_PI / 2), vec({0, 0, 1}));
        mSpace->update();
    }
    void expectFound()
    {
        // nearest first, each measured to its world box
        ASSERT_EQ(neighbors(mMember), (std::vector<SpaceObject*>{mBar, mTurned, mShort}));
        const std::vector<float> found = distances(mMember);
        EXPECT_EQ(found[0], 1.0f);
        EXPECT_NEAR(found[1], 2.5f, 1e-5f);
        EXPECT_EQ(found[2], 3.0f);
        EXPECT_EQ(group(mMember)->direction(0), vec({1, 0, 0}));
        EXPECT_EQ(group(mMember)->direction(2), vec({0, -3, 0}));
        // the shapes themselves look for nothing
        EXPECT_EQ(group(mBar)->neighborCount(), 0u);
    }

    std::vector<std::unique_ptr<Line>> mLines;
    SpaceObject* mMember = nullptr;
    LineShape* mBar = nullptr;
    LineShape* mShort = nullptr;
    LineShape* mFar = nullptr;
    LineShape* mTurned = nullptr;
};

}

TEST_F(ShapeSearchTest, NTreeOffersShapesToThePolicy)
{
    scenario(new NTreeAlg(3));
    expectFound();
    // moving a shape moves its box: the next update measures it anew
    mShort->changePosition(vec({0, 2.5f, 0}));
    mSpace->update();
    EXPECT_EQ(neighbors(mMember), (std::vector<SpaceObject*>{mShort, mBar, mTurned}));
    EXPECT_EQ(distances(mMember)[0], 0.5f);
}

TEST_F(ShapeSearchTest, KDTreeOffersShapesToThePolicy)
{
    scenario(new KDTreeAlg(3));
    expectFound();
}
