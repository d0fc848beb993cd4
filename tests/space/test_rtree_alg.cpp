// Shape-neighbour search: construction and its dimension limit, which members go into the tree,
// boxes that touch, shapes as the only neighbours (never themselves), the two ways of measuring,
// members without a radius limit, and a math error inside the search.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QVector>

#include "space_test_support.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

#include "zor_geom_line.h"
#include "zor_math_exception.h"
#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_exception.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"
#include "zor_space_rtree.h"
#include "zor_space_shape.h"

using zor::math::Vector;
using namespace zor::space;

namespace
{

const float sInf = std::numeric_limits<float>::infinity();
const float sNaN = std::numeric_limits<float>::quiet_NaN();

// the number of entries in the algorithm's tree
class OpenRTreeAlg : public RTreeAlg
{
public:
    using RTreeAlg::RTreeAlg;
    int entries()
    {
        const std::vector<float> low(dim(), -sInf), high(dim(), sInf);
        QVector<SpaceProxyObject*> found;
        mTree.Search(low.data(), high.data(), found);
        return found.size();
    }
};

// A two-dimensional growing space searched by RTreeAlg, with plain members and line shapes.
class RTreeAlgTest : public SearchedSpaceTest
{
protected:
    RTreeAlgTest()
        : SearchedSpaceTest("rtree")
    {
        mAlg = new OpenRTreeAlg(2);
        makeSpace(mAlg);
    }
    // a line from pFrom to pTo in object coordinates, placed at pPosition
    LineShape* line(const Vector<float>& pFrom, const Vector<float>& pTo, const Vector<float>& pPosition,
                    bool pVisible = true, NeighborGroupAlg* pPolicy = nullptr)
    {
        mLines.emplace_back(new zor::geom::Line(pFrom, pTo));
        mShapes.emplace_back(new LineShape(mLines.back().get()));
        mShapes.back()->setPosition(pPosition);
        mSpace->addObject(mShapes.back().get(), pVisible, pPolicy);
        return mShapes.back().get();
    }
    // a unit square's diagonal placed with its lower corner at pCorner: world box [corner, corner + 1]
    LineShape* square(float pX, float pY, bool pVisible = true, NeighborGroupAlg* pPolicy = nullptr)
    {
        return line(vec({0, 0}), vec({1, 1}), vec({pX, pY}), pVisible, pPolicy);
    }
    static NeighborGroupAlg* policy(float pRadius, int pCount = 10, bool pReplace = false) { return new NeighborGroupAlg(pRadius, pCount, pReplace); }

    OpenRTreeAlg* mAlg = nullptr;
    // lines outlive the shapes over them
    std::vector<std::unique_ptr<zor::geom::Line>> mLines;
    std::vector<std::unique_ptr<LineShape>> mShapes;
};

}

// ---------------------------------------------------------------- construction

TEST(RTreeAlgConstruction, DimensionsBoxesAndTheMeasure)
{
    struct Case
    {
        const char* mWhat;
        std::function<RTreeAlg*()> mMake;
        unsigned int mDim;
        bool mFixed;
    };
    const Case cases[] = {
        {"default", [] { return new RTreeAlg(); }, 2, false},
        {"growing", [] { return new RTreeAlg(5); }, 5, false},
        {"growing at the limit", [] { return new RTreeAlg(20); }, 20, false},
        {"fixed", [] { return new RTreeAlg(vec({0, 0, 0}), vec({1, 2, 3})); }, 3, true},
        {"growing of dimension 0", [] { return new RTreeAlg(0u); }, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        std::unique_ptr<RTreeAlg> alg(c.mMake());
        EXPECT_EQ(alg->dim(), c.mDim);
        EXPECT_EQ(alg->fixedSize(), c.mFixed);
        EXPECT_EQ(alg->closestShapePointType(), ClosestAABBPoint);
        alg->setClosestPointType(ClosestShapePoint);
        EXPECT_EQ(alg->closestShapePointType(), ClosestShapePoint);
    }
}

TEST(RTreeAlgConstruction, DimensionAboveTwentyIsRefused)
{
    const std::vector<float> corner(21, 0.0f);
    const zortest::ErrorCase cases[] = {
        {"growing", [] { RTreeAlg alg(21); }, "ERR_SPACE_DIM", "r-tree dimension (21) exceeds the limit of 20", "RTreeAlg"},
        {"far above", [] { RTreeAlg alg(1000); }, "ERR_SPACE_DIM", "r-tree dimension (1000) exceeds the limit of 20", "RTreeAlg"},
        {"fixed", [&] { RTreeAlg alg(Vector<float>(21, corner.data()), Vector<float>(21, corner.data())); }, "ERR_SPACE_DIM", "r-tree dimension (21) exceeds the limit of 20", "RTreeAlg"},
    };
    zortest::expectErrorCases<SpaceException>(cases, "zor_space_rtree.cpp");
}

TEST(RTreeAlgConstruction, Info)
{
    RTreeAlg alg;
    EXPECT_EQ(alg.info().toStdString(), "RTreeAlg\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\n");
    RTreeAlg fixed(vec({-1, 0, 1}), vec({2, 3, 4.5f}));
    EXPECT_EQ(fixed.info(), "RTreeAlg\n" + fixed.SpaceAlg::info());
}

// ---------------------------------------------------------------- the search

TEST_F(RTreeAlgTest, TouchingBoxesMakeAShapeANeighbour)
{
    SpaceObject* member = add(vec({0, 0}), true, policy(2));
    // world box [3, 4] x [-1, 1]: apart from the member's box [-2, 2] x [-2, 2]
    LineShape* shape = line(vec({0, -1}), vec({1, 1}), vec({3, 0}));
    mSpace->update();
    EXPECT_TRUE(neighbors(member).empty());

    // [2, 3] x [-1, 1] touches it
    shape->setPosition(vec({2, 0}));
    mSpace->update();
    ASSERT_EQ(neighbors(member), (std::vector<SpaceObject*>{shape}));
    EXPECT_EQ(group(member)->distance(0), 2.0f);
    EXPECT_EQ(group(member)->direction(0)[0], 2.0f);
    EXPECT_EQ(group(member)->direction(0)[1], 0.0f);
}

TEST_F(RTreeAlgTest, OnlyShapesAreNeighboursSortedAndLimited)
{
    SpaceObject* member = add(vec({0, 0}), true, policy(10, 2, true));
    SpaceObject* other = add(vec({0.5f, 0}), true, policy(10, 2, true));
    LineShape* far = square(6, 0);
    LineShape* near = square(1, 0);
    LineShape* middle = square(-4, 0); // [-4, -3]: 3 away
    square(50, 50);
    mSpace->update();
    // the other plain member is close, but only shapes are offered
    EXPECT_EQ(neighbors(member), (std::vector<SpaceObject*>{near, middle}));
    EXPECT_EQ(distances(member), (std::vector<float>{1.0f, 3.0f}));
    EXPECT_EQ(neighbors(other), (std::vector<SpaceObject*>{near, middle}));
    EXPECT_EQ(distances(other), (std::vector<float>{0.5f, 3.5f}));
    (void)far;
}

TEST_F(RTreeAlgTest, AShapeIsNeverItsOwnNeighbour)
{
    LineShape* searching = line(vec({0, 0}), vec({2, 2}), vec({0, 0}), true, policy(5));
    LineShape* overlapping = square(1.5f, 1.5f);
    square(20, 20);
    mSpace->update();
    // the search box of a shape is its own world box [0, 2] x [0, 2]
    ASSERT_EQ(neighbors(searching), (std::vector<SpaceObject*>{overlapping}));
    // measured from the searching shape's position, the origin
    EXPECT_FLOAT_EQ(distances(searching)[0], std::sqrt(4.5f));
}

TEST_F(RTreeAlgTest, MeasuredToTheBoxOrToTheShape)
{
    struct Case
    {
        ClosestShapePointType mType;
        std::vector<float> mDistances;
    };
    // the segment from (1, 5) to (5, 1): its box's nearest point (1, 1) lies within the radius,
    // the segment itself (the line x + y = 6) 4.24 away does not
    const Case cases[] = {{ClosestAABBPoint, {std::sqrt(2.0f)}}, {ClosestShapePoint, {}}};
    SpaceObject* member = add(vec({0, 0}), true, policy(2));
    line(vec({1, 5}), vec({5, 1}), vec({0, 0}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        mAlg->setClosestPointType(c.mType);
        mSpace->update();
        EXPECT_EQ(distances(member), c.mDistances);
    }

    // at a larger radius the shape's own point is found, on the segment
    mSpace->setObject(member, true, policy(5));
    mSpace->update();
    ASSERT_EQ(distances(member).size(), 1u);
    EXPECT_NEAR(distances(member)[0], 6.0f / std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(group(member)->direction(0)[0], 3.0f, 1e-5f);
    EXPECT_NEAR(group(member)->direction(0)[1], 3.0f, 1e-5f);
}

TEST_F(RTreeAlgTest, AnUnknownMeasureOffersNothing)
{
    SpaceObject* member = add(vec({0, 0}), true, policy(5));
    square(1, 1);
    mSpace->update();
    ASSERT_EQ(neighbors(member).size(), 1u);
    mAlg->setClosestPointType(static_cast<ClosestShapePointType>(2));
    mSpace->update();
    EXPECT_TRUE(neighbors(member).empty());
}

TEST_F(RTreeAlgTest, EmptyStructureListClearsEverySearchedMember)
{
    SpaceObject* member = add(vec({0, 0}), true, policy(5));
    square(1, 1);
    mSpace->update();
    ASSERT_EQ(neighbors(member).size(), 1u);

    QVector<SpaceProxyObject*> none;
    QVector<SpaceProxyObject*> searched{mSpace->object(member)};
    mAlg->updateStructure(none);
    EXPECT_EQ(mAlg->entries(), 0);
    mAlg->updateNeighbors(searched);
    EXPECT_TRUE(neighbors(member).empty());
}

TEST(RTreeAlgDimensions, EveryDimensionUpToTwentyFindsItsShapes)
{
    for (unsigned int dim : {1u, 3u, 4u, 7u, 20u})
    {
        SCOPED_TRACE(dim);
        Space space("dims", new RTreeAlg(dim));
        // a diagonal of the unit cube, placed 1.5 along the first axis: 1.5 from the origin
        zor::geom::Line diagonal(Vector<float>(dim, 0.0f), Vector<float>(dim, 1.0f));
        LineShape near(&diagonal), far(&diagonal);
        Vector<float> position(dim, 0.0f);
        position[0] = 1.5f;
        near.setPosition(position);
        position[0] = 2.5f;
        far.setPosition(position);
        SpaceObject member{Vector<float>(dim, 0.0f)};
        space.addObject(&near, true, nullptr);
        space.addObject(&far, true, nullptr);
        space.addObject(&member, true, new NeighborGroupAlg(2, 10, false));
        space.update();
        NeighborGroup* group = member.neighborGroup("dims");
        ASSERT_EQ(group->neighborCount(), 1u);
        EXPECT_EQ(group->neighbor(0), &near);
        EXPECT_EQ(group->distance(0), 1.5f);
        space.removeObject(&member);
        space.removeObject(&near);
        space.removeObject(&far);
    }
}

// ---------------------------------------------------------------- members without a box

TEST_F(RTreeAlgTest, MembersWithoutABoxStayOutOfTheTree)
{
    add(vec({0, 0}), true, nullptr);
    add(vec({0.5f, 0}), true, policy(-1, 0)); // no radius limit, never searched
    SpaceObject* searching = add(vec({0, 1}), true, policy(3));
    LineShape* shape = square(1, 1);
    mSpace->update();
    // the searching member's box and the shape's
    EXPECT_EQ(mAlg->entries(), 2);
    EXPECT_EQ(neighbors(searching), (std::vector<SpaceObject*>{shape}));
}

TEST_F(RTreeAlgTest, NoRadiusLimitSearchesTheWholeTree)
{
    SpaceObject* visible = add(vec({0, 0}), true, policy(-1, -1));
    SpaceObject* invisible = add(vec({0, 0}), false, policy(-1, -1));
    LineShape* far = square(500, 0);
    LineShape* near = square(5, 0);
    LineShape* middle = square(0, -51); // [-51, -50]: 50 away
    mSpace->update();
    for (SpaceObject* member : {visible, invisible})
    {
        EXPECT_EQ(neighbors(member), (std::vector<SpaceObject*>{near, middle, far}));
        EXPECT_EQ(distances(member), (std::vector<float>{5.0f, 50.0f, 500.0f}));
    }
}

TEST_F(RTreeAlgTest, PositionsThatAreNotFiniteTakeNoPart)
{
    SpaceObject* member = add(vec({0, 0}), true, policy(5));
    LineShape* shape = square(1, 1);
    for (float bad : {sNaN, sInf, -sInf})
    {
        SCOPED_TRACE(bad);
        SpaceObject* lost = add(vec({bad, 0}), true, policy(5));
        square(0, bad);
        mSpace->update();
        EXPECT_EQ(neighbors(member), (std::vector<SpaceObject*>{shape}));
        EXPECT_TRUE(neighbors(lost).empty());
    }
}

// ---------------------------------------------------------------- math errors

TEST_F(RTreeAlgTest, AMathErrorEndsTheUpdateAsASpaceException)
{
    SpaceObject* first = add(vec({0, 0}), true, policy(10));
    SpaceObject* last = add(vec({0, 3}), true, policy(10));
    LineShape* shape = square(1, 0);
    // a two-dimensional shape over a three-dimensional geometry: its box is the geometry's first
    // two components, its own closest point raises the geometry's dimension error
    zor::geom::Line cube(vec({0, 0, 0}), vec({1, 1, 1}));
    SpaceShape mismatched(&cube, 2);
    mismatched.setPosition(vec({-20, 3}));
    mSpace->addObject(&mismatched, true, nullptr);
    mSpace->update();
    ASSERT_EQ(distances(first), (std::vector<float>{1.0f}));
    ASSERT_EQ(distances(last), (std::vector<float>{std::sqrt(5.0f)}));

    // the second member alone reaches the mismatched shape
    mSpace->setObject(last, true, policy(20));
    shape->setPosition(vec({2, 0}));
    mAlg->setClosestPointType(ClosestShapePoint);
    testing::internal::CaptureStdout();
    const zortest::Caught caught = zortest::catchThrown<SpaceException>([&] { mSpace->update(); });
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(caught.type, zortest::typeOf<zor::math::MathException>("ERR_DIMENSION_MISMATCH"));
    EXPECT_FALSE(caught.message.isEmpty());
    EXPECT_NE(printed.find(caught.message.toStdString()), std::string::npos) << printed;
    EXPECT_EQ(printed.back(), '\n');
    // the member before the failure has this update's relations
    EXPECT_EQ(distances(first), (std::vector<float>{2.0f}));
    mSpace->removeObject(&mismatched);
}
