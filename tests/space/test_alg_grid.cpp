/*
 * Tests GridAlg, which turns the points or cells of a grid into neighbours for the members of a
 * space and writes the relations' values back into the grid. A test usually builds the grid, then
 * the algorithm and its space, then the members, and runs Space::update(), which writes the old
 * relations back before it makes new ones. A logging policy records what each member was offered,
 * so order, values and refused offers can be compared as well as the relations kept. The grid must
 * outlive the space that reads it, so loops drop the space at the end of a pass, before the next
 * grid replaces the old one. The last part covers members that leave, return, fail or are
 * destroyed between updates, where a stale relation would point to a deleted grid-point object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QString>

#include "space_test_support.h"
#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_alg.h"
#include "zor_space_alg_grid.h"
#include "zor_space_exception.h"
#include "zor_space_grid.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"
#include "zor_test_exceptions.h"
#include "zor_test_output.h"
#include "zor_test_vectors.h"

using zor::math::Vector;
using zor::space::GridAlg;
using zor::space::NeighborGroup;
using zor::space::NeighborGroupAlg;
using zor::space::SpaceAlg;
using zor::space::SpaceException;
using zor::space::SpaceGrid;
using zor::space::SpaceNeighborRelation;
using zor::space::SpaceObject;
using zortest::catchThrown;

namespace
{

using FVec = Vector<float>;
using UVec = Vector<unsigned int>;
using Mode = GridAlg::GridNeighborMode;
using Update = GridAlg::GridUpdateMode;

// Used as a position component to make a member's position not finite. NaN is unequal to itself,
// so it must not end up in anything compared with EXPECT_EQ.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies into a std::vector so that gtest compares and prints element by element, and so that the
// numbers outlive a grid-point object that the next update deletes.
std::vector<float> components(const FVec& pVector)
{
    return std::vector<float>(pVector.values(), pVector.values() + pVector.dim());
}

// What a member was offered, in the order of offering (grid-point ids rise with it).
struct Offer
{
    // The position of the neighbour object. In cell and interpolated mode this is the member's own
    // position, in corner mode the grid point, in strongest mode the cell centre.
    std::vector<float> position;
    std::vector<float> value;
    // Points from the member to the neighbour: a member at 2.5 offered a corner at 2 gets -0.5.
    std::vector<float> direction;
    float distance;
    unsigned int id;
};

// A plain policy that also logs what it is offered, in order, until its relations are cleared.
class LoggingPolicy : public NeighborGroupAlg
{
public:
    // A negative radius or count means no limit. The false flag makes the policy refuse a
    // neighbour beyond its count instead of replacing one it already holds.
    LoggingPolicy(float pRadius, int pCount)
        : NeighborGroupAlg(pRadius, pCount, false)
    {}
    using NeighborGroupAlg::createNeighbor;
    // Logs before the base class decides, so an offer refused for its distance or for the count is
    // in the log too. That is why the log can be longer than the group's list of neighbours.
    bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighbor, const FVec& pValue, const FVec& pDirection, float pDistance) override
    {
        mOffers.push_back(Offer{components(pNeighbor->position()), components(pValue), components(pDirection), pDistance, pNeighbor->id()});
        return NeighborGroupAlg::createNeighbor(pObject, pNeighbor, pValue, pDirection, pDistance);
    }
    // The log is emptied together with the relations. As an update clears a member before offering
    // anew, the log holds the last update's offers and does not grow from round to round.
    void removeNeighbors() override
    {
        mOffers.clear();
        NeighborGroupAlg::removeNeighbors();
    }
    std::vector<Offer> mOffers;
};

// Fixture for one grid, one space and its members. The grid belongs to the fixture and not to the
// algorithm, so a test can fill it beforehand and read it after the write-back.
class GridAlgTest : public SearchedSpaceTest
{
protected:
    GridAlgTest()
        : SearchedSpaceTest("spaceA")
    {}

    // a grid the test owns, so that its values can be set before the space exists
    SpaceGrid& makeGrid(unsigned int pValueDim, const UVec& pCounts, const FVec& pMin, const FVec& pMax)
    {
        // Deletes the grid of an earlier pass. A space whose algorithm still refers to that grid
        // has to be reset first, which is why the loops below end with mSpace.reset().
        mGrid.reset(new SpaceGrid(pValueDim, pCounts, pMin, pMax));
        return *mGrid;
    }
    // Needs makeGrid() first, since mGrid is dereferenced here. The returned pointer lets a test
    // call the algorithm's steps itself instead of going through the space.
    GridAlg* makeAlg(Mode pMode, Update pUpdate = GridAlg::GridUpdateNone)
    {
        GridAlg* alg = new GridAlg(*mGrid, pMode, pUpdate);
        makeSpace(alg);
        return alg;
    }
    // By default the member takes neighbours without a limit on radius or count. The policy is a
    // LoggingPolicy, which offers() relies on.
    SpaceObject* member(const FVec& pPosition, float pRadius = -1.0f, int pCount = -1)
    {
        return add(pPosition, true, new LoggingPolicy(pRadius, pCount));
    }
    // what the last neighbour update offered the member, in order
    const std::vector<Offer>& offers(SpaceObject* pObject)
    {
        // The cast is unchecked: it holds only for objects whose present policy is a
        // LoggingPolicy, not for those given a plain NeighborGroupAlg through add() or
        // setObject(). The reference is to the live log, which the next update changes.
        return static_cast<LoggingPolicy*>(group(pObject)->neighborGroupAlg())->mOffers;
    }
    // Keeps the order of offering, so one comparison checks both which points were offered and in
    // what sequence.
    std::vector<std::vector<float>> offeredPositions(SpaceObject* pObject)
    {
        std::vector<std::vector<float>> result;
        for (const Offer& offer : offers(pObject)) result.push_back(offer.position);
        return result;
    }
    // Takes one index per axis. The grid also accepts a running number, which other tests use to
    // fill it in one loop.
    void setCell(const UVec& pIndex, const FVec& pValue) { mGrid->setGridValue(pIndex, pValue); }
    std::vector<float> cell(const UVec& pIndex) { return components(mGrid->gridValue(pIndex)); }

    // declared before the fixture's space, which goes first
    std::unique_ptr<SpaceGrid> mGrid;
};

// ------------------------------------------------------------------------------- construction

TEST_F(GridAlgTest, ConstructorsSetBoxOwnershipAndModes)
{
    SpaceGrid& grid = makeGrid(2, uvec({4, 5}), vec({0, 0}), vec({10, 10}));
    GridAlg shared(grid, GridAlg::GridNeighborCorners, GridAlg::GridUpdateAddCells);
    EXPECT_TRUE(shared.fixedSize());
    // The box is taken over from the grid's corners; the constructor for a shared grid is given no
    // box of its own.
    EXPECT_EQ(components(shared.minPos()), components(vec({0, 0})));
    EXPECT_EQ(components(shared.maxPos()), components(vec({10, 10})));
    EXPECT_FALSE(shared.gridOwner());
    EXPECT_EQ(&shared.grid(), &grid);
    EXPECT_EQ(shared.neighborMode(), GridAlg::GridNeighborCorners);
    EXPECT_EQ(shared.updateMode(), GridAlg::GridUpdateAddCells);
    // the text is the name and the base's box lines
    EXPECT_EQ(shared.info(), QString("GridAlg\n") + SpaceAlg(vec({0, 0}), vec({10, 10})).info());
    // The comparison above would also hold if both texts lacked the corners, so their numbers are
    // looked for as well.
    EXPECT_TRUE(shared.info().contains("0 0") && shared.info().contains("10 10"));

    // This constructor builds its own grid from value dimension, counts and corners, hence the
    // ownership checked next. The three counts differ, so index 2 giving 4 shows that their order
    // is kept.
    GridAlg owning(3, uvec({2, 3, 4}), vec({-1, -1, -1}), vec({1, 2, 3}), GridAlg::GridNeighborStrongest, GridAlg::GridUpdateSetCells);
    EXPECT_TRUE(owning.gridOwner());
    EXPECT_EQ(owning.grid().valueDim(), 3u);
    EXPECT_EQ(owning.grid().subdivisionCount()[2], 4u);
    EXPECT_EQ(components(owning.maxPos()), components(vec({1, 2, 3})));

    // Default construction gives one axis with zero subdivisions and no fixed box. It makes no
    // neighbours, as the growing space near the end of the file shows.
    GridAlg placeholder;
    EXPECT_FALSE(placeholder.fixedSize());
    EXPECT_EQ(placeholder.dim(), 1u);
    EXPECT_TRUE(placeholder.gridOwner());
    EXPECT_EQ(placeholder.grid().subdivisionCount()[0], 0u);
    EXPECT_EQ(placeholder.neighborMode(), GridAlg::GridNeighborCell);
    EXPECT_EQ(placeholder.updateMode(), GridAlg::GridUpdateNone);

    // corners shorter than the counts: the grid's error, no algorithm
    EXPECT_THROW(GridAlg(1, uvec({2, 2}), vec({0}), vec({1}), GridAlg::GridNeighborCell, GridAlg::GridUpdateNone), zor::math::MathException);
}

TEST_F(GridAlgTest, SetGridOwnershipAndBox)
{
    GridAlg alg(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}), GridAlg::GridNeighborCell, GridAlg::GridUpdateNone);
    // the grid in use handed back changes nothing (and is not deleted)
    alg.setGrid(alg.grid());
    // Ownership must survive handing back the same grid: treating it as a foreign one would either
    // delete the grid in use or leave nobody to delete it.
    EXPECT_TRUE(alg.gridOwner());

    // Counts and corners may differ from the grid being replaced. Only the value dimension and the
    // number of axes have to match, as the death tests below show.
    SpaceGrid other(1, uvec({8, 2}), vec({0, 0}), vec({1, 1}));
    other.setValues(vec({6}));
    alg.setGrid(other);
    EXPECT_FALSE(alg.gridOwner());
    EXPECT_EQ(&alg.grid(), &other);
    // The box stays at (4, 4) although the new grid ends at (1, 1); setGrid() swaps the values,
    // not the limits.
    EXPECT_EQ(components(alg.maxPos()), components(vec({4, 4})));

    // read from the new grid from the next update on; the box test still uses the old box
    auto* algInSpace = new GridAlg(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}), GridAlg::GridNeighborCell, GridAlg::GridUpdateNone);
    algInSpace->setGrid(other);
    makeSpace(algInSpace);
    // (3, 3) lies inside the old box but outside the new grid's corners. It still gets its offer,
    // with the 6 that fills the new grid.
    SpaceObject* inside = member(vec({3, 3}));
    mSpace->update();
    ASSERT_EQ(offers(inside).size(), 1u);
    EXPECT_EQ(offers(inside)[0].value, components(vec({6})));
}

// EXPECT_DEATH runs its block in a child process and matches the text against what that process
// prints to stderr, so this process carries on. The suite name ends in DeathTest, which makes
// gtest run it ahead of the other suites.
TEST(GridAlgDeathTest, AssertionsStopTheProgram)
{
    // Same counts and corners, but values of two components against one, so only the value
    // dimension can trigger the stop.
    EXPECT_DEATH(
        {
            GridAlg alg(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}), GridAlg::GridNeighborCell, GridAlg::GridUpdateNone);
            SpaceGrid other(2, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
            alg.setGrid(other);
        },
        "value dimension mismatch");
    // Here the value dimension agrees and the number of axes differs, three against two.
    EXPECT_DEATH(
        {
            GridAlg alg(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}), GridAlg::GridNeighborCell, GridAlg::GridUpdateNone);
            SpaceGrid other(1, uvec({4, 4, 4}), vec({0, 0, 0}), vec({4, 4, 4}));
            alg.setGrid(other);
        },
        "grid dimension mismatch");
    // Building the algorithm and adding the object both pass. The stop comes in update(), once a
    // member inside the box needs a centroid on a grid of one axis.
    EXPECT_DEATH(
        {
            zor::space::Space space("spaceA", new GridAlg(1, uvec({10}), vec({0}), vec({10}), GridAlg::GridNeighborCentroid, GridAlg::GridUpdateNone));
            SpaceObject object(vec({3.5f}));
            space.addObject(&object, true, new NeighborGroupAlg(1.5f, 1, false));
            space.update();
        },
        "other grid dimensions not yet supported");
}

// The counterpart to the last death test. The member at 12 lies outside the box 0..10, so the
// search never reaches the part that handles the axes and the program goes on with no neighbour
// made.
TEST_F(GridAlgTest, CentroidOnOtherAxesStopsOnlyForAMemberInTheBox)
{
    makeGrid(1, uvec({10}), vec({0}), vec({10}));
    makeAlg(GridAlg::GridNeighborCentroid);
    SpaceObject* outside = member(vec({12.0f}), 1.5f, 1);
    mSpace->update();
    EXPECT_EQ(group(outside)->neighborCount(), 0u);
}

// ------------------------------------------------------------------------------- neighbour modes

TEST_F(GridAlgTest, CellOffersTheGridPointAtOrBelowTheMember)
{
    // grid points at 0, 2, 4, 6, 8 and 0, 3, 6; each value names its point
    makeGrid(2, uvec({5, 3}), vec({0, 0}), vec({8, 6}));
    for (unsigned int j = 0; j < 3; ++j)
        for (unsigned int i = 0; i < 5; ++i) setCell(uvec({i, j}), vec({float(i), float(j)}));
    makeAlg(GridAlg::GridNeighborCell);
    struct Case
    {
        FVec position;
        // Index of the expected grid point on each axis. As the cells were filled with their own
        // indices, it is also the expected value.
        std::vector<float> point;
    };
    // The spacing is the width over the count less one: 8 / 4 = 2 and 6 / 2 = 3. For (7.9, 5.9)
    // that gives 3.95 and 1.97, rounded down to point (3, 1). The upper corner (8, 6) belongs to
    // the box and gets the last point (4, 2).
    const std::vector<Case> cases = {
        {vec({0, 0}), {0, 0}},
        {vec({1.9f, 2.9f}), {0, 0}},
        {vec({2, 3}), {1, 1}},
        {vec({7.9f, 5.9f}), {3, 1}},
        {vec({8, 6}), {4, 2}},
        {vec({5, 6}), {2, 2}},
    };
    std::vector<SpaceObject*> objects;
    for (const Case& c : cases) objects.push_back(member(c.position, 0.5f, 3));
    SpaceObject* outside = member(vec({9, 1}));
    mSpace->update();
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        const std::vector<Offer> got = offers(objects[k]);
        ASSERT_EQ(got.size(), 1u) << k;
        // The neighbour is placed on the member itself, not on the grid point. Direction and
        // distance are therefore exactly zero and can be compared without a tolerance.
        EXPECT_EQ(got[0].position, components(cases[k].position)) << k;
        EXPECT_EQ(got[0].value, cases[k].point) << k;
        EXPECT_EQ(got[0].direction, std::vector<float>({0, 0})) << k;
        EXPECT_EQ(got[0].distance, 0.0f) << k;
    }
    EXPECT_EQ(group(outside)->neighborCount(), 0u);
}

TEST_F(GridAlgTest, InterpolatedOffersTheMultilinearValue)
{
    // a field linear in both axes is interpolated exactly
    makeGrid(1, uvec({5, 4}), vec({0, 0}), vec({4, 3}));
    // Grid points lie on whole numbers, since 4 / 4 = 1 and 3 / 3 = 1. The field at (x, y) is
    // therefore 2x + 10y, and (3.25, 2.75) must give 6.5 + 27.5 = 34.
    for (unsigned int j = 0; j < 4; ++j)
        for (unsigned int i = 0; i < 5; ++i) setCell(uvec({i, j}), vec({2.0f * i + 10.0f * j}));
    makeAlg(GridAlg::GridNeighborInterpolated);
    // Covers the middle of a cell, an uneven place, the upper corner of the box, where there is no
    // further point to interpolate towards, and a place on the lower face.
    const std::vector<FVec> positions = {vec({0.5f, 0.5f}), vec({3.25f, 2.75f}), vec({4, 3}), vec({0, 1.5f})};
    std::vector<SpaceObject*> objects;
    for (const FVec& p : positions) objects.push_back(member(p));
    mSpace->update();
    for (std::size_t k = 0; k < positions.size(); ++k)
    {
        const std::vector<Offer> got = offers(objects[k]);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].position, components(positions[k]));
        // The interpolated value is a sum of weighted floats, so a small tolerance is allowed.
        EXPECT_NEAR(got[0].value[0], 2.0f * positions[k][0] + 10.0f * positions[k][1], 1e-4f) << k;
        EXPECT_EQ(got[0].distance, 0.0f);
    }
}

TEST_F(GridAlgTest, CornersInOrderDoubledAndClampedAtTheLastCell)
{
    // Corner mode spaces the points by width over count, here 10 / 10 = 1, so the last point is at
    // 9 and not on the upper face at 10.
    makeGrid(1, uvec({10, 10}), vec({0, 0}), vec({10, 10}));
    for (unsigned int j = 0; j < 10; ++j)
        for (unsigned int i = 0; i < 10; ++i) setCell(uvec({i, j}), vec({float(10 * j + i)}));
    makeAlg(GridAlg::GridNeighborCorners);
    struct Case
    {
        FVec position;
        std::vector<std::vector<float>> corners; // in offer order; each corner's value is 10 j + i
    };
    // The first axis runs fastest. Each index is rounded down and up, so a member exactly on a
    // grid line gets the same point from both: x = 2 gives 2 and 2, and four offers are made all
    // the same. For 9.5 the upper index 10 is pulled back to 9.
    const std::vector<Case> cases = {
        {vec({2.5f, 3.5f}), {{2, 3}, {3, 3}, {2, 4}, {3, 4}}},
        {vec({2, 3.5f}), {{2, 3}, {2, 3}, {2, 4}, {2, 4}}},
        // the last cell and the upper face: every index clamped to the last grid point
        {vec({9.5f, 9.5f}), {{9, 9}, {9, 9}, {9, 9}, {9, 9}}},
        {vec({10, 3.5f}), {{9, 3}, {9, 3}, {9, 4}, {9, 4}}},
        {vec({10, 10}), {{9, 9}, {9, 9}, {9, 9}, {9, 9}}},
    };
    std::vector<SpaceObject*> objects;
    for (const Case& c : cases) objects.push_back(member(c.position));
    mSpace->update();
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        const std::vector<Offer> got = offers(objects[k]);
        ASSERT_EQ(got.size(), 4u) << k;
        for (std::size_t c = 0; c < 4; ++c)
        {
            const std::vector<float>& corner = cases[k].corners[c];
            EXPECT_EQ(got[c].position, corner) << k << " corner " << c;
            // With a spacing of 1 the position equals the index, so the corner at (3, 4) must
            // carry 43. This catches a value taken from a different corner than the position.
            EXPECT_EQ(got[c].value, std::vector<float>({10 * corner[1] + corner[0]})) << k << " corner " << c;
            const float dx = corner[0] - cases[k].position[0];
            const float dy = corner[1] - cases[k].position[1];
            EXPECT_EQ(got[c].direction, std::vector<float>({dx, dy}));
            EXPECT_FLOAT_EQ(got[c].distance, std::sqrt(dx * dx + dy * dy));
        }
    }
}

TEST_F(GridAlgTest, CentroidOnOneAxisAndTheSameBoxForTwoMembers)
{
    // Ten cells of width 1. A centroid needs positive weight, so the two cells set next are the
    // only ones that can pull it.
    makeGrid(1, uvec({10}), vec({0}), vec({10}));
    setCell(uvec({2}), vec({1}));
    setCell(uvec({4}), vec({3}));
    makeAlg(GridAlg::GridNeighborCentroidAnyDim);
    // The radius reaches from 2.0 to 5.0, cells 2 to 5. Their centres weighted by value give (1 *
    // 2.5 + 3 * 4.5) / 4 = 4.0, and the value is the mean over the four cells, 4 / 4 = 1.
    SpaceObject* first = member(vec({3.5f}), 1.5f, 1);
    // the same box of cells 2..5: the value starts from zero for every member
    SpaceObject* second = member(vec({3.6f}), 1.5f, 1);
    // In strongest mode a negative radius means the whole grid; for a centroid it means no cell at
    // all.
    SpaceObject* negative = member(vec({3.5f}), -1.0f, 1);
    mSpace->update();
    for (SpaceObject* object : {first, second})
    {
        const std::vector<Offer> got = offers(object);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].position, std::vector<float>({4.0f}));
        EXPECT_EQ(got[0].value, std::vector<float>({1.0f}));
    }
    EXPECT_FLOAT_EQ(offers(first)[0].distance, 0.5f);
    EXPECT_FLOAT_EQ(offers(first)[0].direction[0], 0.5f);
    // a negative radius keeps an empty box for the centroid
    EXPECT_EQ(group(negative)->neighborCount(), 0u);
}

// A cell's weight is the sum of its value's components: 3 - 1 = 2, 2 - 2 = 0 and -1 - 1 = -2. Only
// a positive total gives a centre; with zero there is nothing to divide by.
TEST_F(GridAlgTest, CentroidWithARadiusInsideTheOwnCell)
{
    makeGrid(2, uvec({10}), vec({0}), vec({10}));
    setCell(uvec({4}), vec({3, -1}));
    setCell(uvec({6}), vec({2, -2}));
    setCell(uvec({7}), vec({-1, -1}));
    makeAlg(GridAlg::GridNeighborCentroidAnyDim);
    // A radius of 0.1 keeps the box within cell 4, so the centroid is that cell's centre, 4.5, and
    // the value is the cell's own.
    SpaceObject* positive = member(vec({4.3f}), 0.1f, 1);
    SpaceObject* zeroSum = member(vec({6.3f}), 0.1f, 1);
    SpaceObject* negativeSum = member(vec({7.3f}), 0.1f, 1);
    mSpace->update();
    const std::vector<Offer> got = offers(positive);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].position, std::vector<float>({4.5f}));
    EXPECT_EQ(got[0].value, std::vector<float>({3, -1}));
    EXPECT_EQ(group(zeroSum)->neighborCount(), 0u);
    EXPECT_EQ(group(negativeSum)->neighborCount(), 0u);
}

// Both centroid modes walk the same box and make the same neighbour, on 2 and on 3 axes.
TEST(GridAlgCentroid, ModesAgreeOnTwoAndThreeAxes)
{
    // The fixed seed gives the same scene on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (unsigned int axes : {2u, 3u})
    {
        UVec counts(axes);
        FVec low(axes), high(axes);
        for (unsigned int d = 0; d < axes; ++d)
        {
            // Counts and widths differ per axis, giving cells of 1.25, 1.2 and about 1.17.
            // Mixed-up axes would then show as different positions.
            counts[d] = 4 + d;
            high[d] = 5.0f + d;
        }
        SpaceGrid grid(2, counts, low, high);
        // The second component runs from -0.3 up to 0.7, so some cells may have a negative weight.
        // Both draws stand in one braced list, which is evaluated left to right, so the values do
        // not depend on the compiler's order of arguments.
        for (unsigned int i = 0; i < grid.vectorField().vectorCount(); ++i) grid.setGridValue(i, vec({unit(random), unit(random) - 0.3f}));
        // the spaces go before their members
        std::vector<std::unique_ptr<SpaceObject>> objects;
        // Both spaces read one grid. That works because GridUpdateNone writes nothing back, so the
        // first update cannot change what the second one sees.
        zor::space::Space centroid("spaceA", new GridAlg(grid, GridAlg::GridNeighborCentroid, GridAlg::GridUpdateNone));
        zor::space::Space anyDim("spaceB", new GridAlg(grid, GridAlg::GridNeighborCentroidAnyDim, GridAlg::GridUpdateNone));
        for (int k = 0; k < 40; ++k)
        {
            FVec position(axes);
            for (unsigned int d = 0; d < axes; ++d) position[d] = unit(random) * high[d];
            // One object is a member of both spaces and has a neighbour group in each, looked up
            // by the space's name. This guarantees the same position for both modes.
            objects.emplace_back(new SpaceObject(position));
            const float radius = 3.0f * unit(random);
            centroid.addObject(objects.back().get(), true, new NeighborGroupAlg(radius, 1, false));
            anyDim.addObject(objects.back().get(), true, new NeighborGroupAlg(radius, 1, false));
        }
        centroid.update();
        anyDim.update();
        // Counts the members that got a centroid; without it the test would pass even if both
        // modes made nothing.
        unsigned int made = 0;
        for (const auto& object : objects)
        {
            auto* a = object->neighborGroup("spaceA");
            auto* b = object->neighborGroup("spaceB");
            ASSERT_EQ(a->neighborCount(), b->neighborCount());
            if (a->neighborCount() == 0) continue;
            ++made;
            // Compared exactly, not within a tolerance: both modes must add up the same cells in
            // the same order.
            EXPECT_EQ(components(a->neighbor(0u)->position()), components(b->neighbor(0u)->position()));
            EXPECT_EQ(components(a->value(0u)), components(b->value(0u)));
            EXPECT_EQ(a->distance(0u), b->distance(0u));
        }
        EXPECT_GT(made, 0u) << axes;
    }
}

TEST_F(GridAlgTest, StrongestCellsLongestFirst)
{
    makeGrid(1, uvec({5}), vec({0}), vec({5}));
    const std::vector<float> lengths = {1, 3, 2, 3, 0};
    // Cell 2 holds -2. Ordered by signed value it would come last, ordered by length it comes
    // before the 1 of cell 0.
    for (unsigned int i = 0; i < 5; ++i) setCell(uvec({i}), vec({i == 2 ? -lengths[i] : lengths[i]}));
    makeAlg(GridAlg::GridNeighborStrongest);
    struct Case
    {
        FVec position;
        float radius;
        int count;
        std::vector<float> offered; // cell centres in offer order
    };
    // The reach in cells is the radius less half a cell, rounded up: 2.5 gives 2, 1.5 gives 1, 0.5
    // gives 0. The tie between cells 1 and 3 comes out as 3.5, 1.5 when the count cuts the box
    // short, but as 1.5, 3.5 when all cells are offered. The radius of 1.0e30 is far more cells
    // than an int can hold, so it has to end at the grid.
    const std::vector<Case> cases = {
        // box of cells 0..4; among the two of length 3 the later cell is preferred
        {vec({2.5f}), 2.5f, 2, {3.5f, 1.5f}},
        // a radius of at most half a cell: the own cell
        {vec({2.3f}), 0.0f, 3, {2.5f}},
        {vec({2.3f}), 0.5f, 3, {2.5f}},
        // a count above the cells of the box offers all of them, longest first
        {vec({0.2f}), 1.5f, 9, {1.5f, 0.5f}},
        {vec({2.5f}), 1.5f, -1, {1.5f, 3.5f, 2.5f}},
        // no radius limit, or one past the grid: the whole grid
        {vec({0.2f}), -1.0f, -1, {1.5f, 3.5f, 2.5f, 0.5f, 4.5f}},
        {vec({0.2f}), -1.0f, 2, {3.5f, 1.5f}},
        {vec({4.9f}), 1.0e30f, 3, {3.5f, 1.5f, 2.5f}},
    };
    std::vector<SpaceObject*> objects;
    for (const Case& c : cases) objects.push_back(member(c.position, c.radius, c.count));
    mSpace->update();
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        std::vector<float> offered;
        for (const Offer& offer : offers(objects[k]))
        {
            offered.push_back(offer.position[0]);
            // Cutting the fraction off a centre gives its cell, as 3.5 gives 3. The absolute value
            // is needed for cell 2, which stores its length with a minus sign.
            EXPECT_EQ(std::fabs(offer.value[0]), lengths[static_cast<unsigned int>(offer.position[0])]) << k;
        }
        EXPECT_EQ(offered, cases[k].offered) << k;
    }
}

TEST_F(GridAlgTest, StrongestFillsEmptySlotsFirst)
{
    // a grid of zeros: each of the three cells of the box gets a slot of its own
    makeGrid(1, uvec({5}), vec({0}), vec({5}));
    makeAlg(GridAlg::GridNeighborStrongest);
    // The reach is 1, so the box is cells 2 to 4. All lengths are zero and none beats another, so
    // filling slots by comparing lengths alone could leave cells out; they come in rising order.
    SpaceObject* object = member(vec({3.5f}), 1.5f, 3);
    mSpace->update();
    EXPECT_EQ(offeredPositions(object), (std::vector<std::vector<float>>{{2.5f}, {3.5f}, {4.5f}}));
}

TEST_F(GridAlgTest, StrongestWalksABoxOneCellThick)
{
    makeGrid(1, uvec({5, 1}), vec({0, 0}), vec({5, 1}));
    for (unsigned int i = 0; i < 5; ++i) setCell(uvec({i, 0}), vec({float(i + 1)}));
    makeAlg(GridAlg::GridNeighborStrongest);
    // The radius reaches one cell on both axes, but the second axis has only one, so the box is
    // cut to cells 1 to 3 with values 2, 3 and 4. The longest is offered first.
    SpaceObject* object = member(vec({2.5f, 0.5f}), 1.5f, -1);
    mSpace->update();
    EXPECT_EQ(offeredPositions(object), (std::vector<std::vector<float>>{{3.5f, 0.5f}, {2.5f, 0.5f}, {1.5f, 0.5f}}));
}

// Random grids of distinct lengths against the k longest cells of the box, by brute force.
TEST(GridAlgStrongest, OffersTheLongestCellsOfTheBox)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    SpaceGrid grid(2, uvec({7, 6}), vec({0, 0}), vec({7, 3}));
    const unsigned int cells = grid.vectorField().vectorCount();
    // The second component rises with the cell number, which helps to keep the lengths apart.
    // Equal lengths would make the expected order unclear, as std::sort does not keep ties in
    // place.
    for (unsigned int i = 0; i < cells; ++i) grid.setGridValue(i, vec({unit(random), float(i) * 0.01f}));
    std::vector<std::unique_ptr<SpaceObject>> objects;
    zor::space::Space space("spaceA", new GridAlg(grid, GridAlg::GridNeighborStrongest, GridAlg::GridUpdateNone));
    std::vector<LoggingPolicy*> policies;
    for (int k = 0; k < 60; ++k)
    {
        objects.emplace_back(new SpaceObject(vec({7.0f * unit(random), 3.0f * unit(random)})));
        // Radii run from 0 to 2.5 and counts from 1 to 6, so some boxes hold fewer cells than the
        // count and others more.
        policies.push_back(new LoggingPolicy(2.5f * unit(random), 1 + k % 6));
        space.addObject(objects.back().get(), true, policies.back());
    }
    space.update();
    // The cell sizes, 7 / 7 and 3 / 6. They differ, so the same radius reaches a different number
    // of cells on each axis.
    const double step[2] = {1.0, 0.5};
    for (std::size_t k = 0; k < objects.size(); ++k)
    {
        const FVec& position = objects[k]->position();
        const UVec centre = grid.position2index(position);
        std::vector<std::pair<float, unsigned int>> box;
        for (unsigned int i = 0; i < cells; ++i)
        {
            const UVec c = grid.vectorField().calcIndex(i);
            bool inside = true;
            for (unsigned int d = 0; d < 2; ++d)
            {
                // The same rule as in the table above, worked out independently. A radius of 1.2
                // gives ceil(0.7) = 1 on the first axis and ceil(1.9) = 2 on the second. A radius
                // below half a cell gives 0, the member's own cell.
                const int reach = int(std::ceil((double(policies[k]->neighborRadius()) - 0.5 * step[d]) / step[d]));
                inside = inside && std::abs(int(c[d]) - int(centre[d])) <= reach;
            }
            if (inside) box.push_back({grid.gridValue(i).length(), i});
        }
        std::sort(box.begin(), box.end(), [](const auto& pA, const auto& pB) { return pA.first > pB.first; });
        // Taking the smaller number only ever shortens the list; a larger size would fill it with
        // made-up pairs for cell 0.
        box.resize(std::min<std::size_t>(box.size(), static_cast<std::size_t>(policies[k]->maxNeighborCount())));
        // The log is compared and not the group, because cells in the corners of the box can lie
        // beyond the radius, where the policy may refuse an offer the search rightly made.
        const std::vector<Offer>& offered = policies[k]->mOffers;
        ASSERT_EQ(offered.size(), box.size()) << k;
        for (std::size_t n = 0; n < box.size(); ++n)
        {
            EXPECT_EQ(offered[n].position, components(grid.index2position(box[n].second))) << k;
            EXPECT_EQ(offered[n].value, components(grid.gridValue(box[n].second))) << k;
            EXPECT_FLOAT_EQ(offered[n].distance, (grid.index2position(box[n].second) - position).length()) << k;
        }
    }
}

TEST_F(GridAlgTest, UnknownModesMakeAndWriteNothing)
{
    makeGrid(1, uvec({4}), vec({0}), vec({4}));
    mGrid->setValues(vec({2}));
    makeAlg(static_cast<Mode>(9), static_cast<Update>(9));
    SpaceObject* object = member(vec({1}));
    SpaceObject other(vec({2}));
    // A relation the host added itself. The update must remove it even though the unknown mode
    // makes nothing in its place.
    group(object)->addNeighbor(&other);
    mSpace->update();
    EXPECT_EQ(group(object)->neighborCount(), 0u);
    for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(cell(uvec({i})), std::vector<float>({2}));
}

// ------------------------------------------------------------------------------- write-back

// The host reads a value through a relation, changes it, and finds it in the grid after the
// next update; each update mode stores it in its own way.
TEST_F(GridAlgTest, HostRoundTripInEveryUpdateMode)
{
    struct Case
    {
        Update update;
        float first; // what the first update offers (set modes clear the host's 7)
        float stored; // the grid point after the second update
    };
    // Set modes clear the grid before writing: the first update has no relations yet, so the 7
    // becomes 0, and the second stores just the host's 4. Add modes keep the 7 and then give 7 + 4
    // = 11. The distributed modes agree with the cell modes because the member sits exactly on a
    // grid point, which takes the whole weight.
    const std::vector<Case> cases = {
        {GridAlg::GridUpdateNone, 7, 7},
        {GridAlg::GridUpdateSetCells, 0, 4},
        {GridAlg::GridUpdateAddCells, 7, 11},
        {GridAlg::GridUpdateSetDistributed, 0, 4},
        {GridAlg::GridUpdateAddDistributed, 7, 11},
    };
    for (const Case& c : cases)
    {
        // grid points on whole numbers; the member sits on point (2, 3)
        makeGrid(1, uvec({5, 5}), vec({0, 0}), vec({4, 4}));
        setCell(uvec({2, 3}), vec({7}));
        makeAlg(GridAlg::GridNeighborCell, c.update);
        // Drops the members of the previous pass, whose space is already gone; the new space
        // starts empty.
        mObjects.clear();
        SpaceObject* object = member(vec({2, 3}));
        mSpace->update();
        ASSERT_EQ(group(object)->neighborCount(), 1u);
        EXPECT_EQ(components(group(object)->value(0u)), std::vector<float>({c.first})) << c.update;
        // Stands for the host's work between two updates. The change stays in the relation until
        // the next update carries it into the grid.
        group(object)->neighborRelation(0u)->setValue(vec({4}));
        mSpace->update();
        EXPECT_EQ(cell(uvec({2, 3})), std::vector<float>({c.stored})) << c.update;
        // The write-back runs before the new search, so the new relation already shows the stored
        // value.
        EXPECT_EQ(components(group(object)->value(0u)), std::vector<float>({c.stored})) << c.update;
        mSpace.reset();
    }
}

TEST_F(GridAlgTest, AddCellsSumsRelationsOnOnePointAndSetCellsKeepsTheLast)
{
    for (Update update : {GridAlg::GridUpdateAddCells, GridAlg::GridUpdateSetCells})
    {
        makeGrid(1, uvec({3}), vec({0}), vec({2}));
        makeAlg(GridAlg::GridNeighborCell, update);
        mObjects.clear();
        // Points lie at 0, 1 and 2, and both 1.2 and 1.6 round down to point 1. The sum is 2 + 5 =
        // 7, while set mode keeps the 5 of the member that was added last.
        SpaceObject* first = member(vec({1.2f}));
        SpaceObject* second = member(vec({1.6f}));
        mSpace->update();
        group(first)->neighborRelation(0u)->setValue(vec({2}));
        group(second)->neighborRelation(0u)->setValue(vec({5}));
        mSpace->update();
        EXPECT_EQ(cell(uvec({1})), std::vector<float>({update == GridAlg::GridUpdateAddCells ? 7.0f : 5.0f}));
        mSpace.reset();
    }
}

TEST_F(GridAlgTest, WriteBackSkipsInvisibleMembers)
{
    makeGrid(1, uvec({3}), vec({0}), vec({2}));
    makeAlg(GridAlg::GridNeighborCell, GridAlg::GridUpdateAddCells);
    SpaceObject* hidden = add(vec({1}), false, new NeighborGroupAlg(-1.0f, -1, false));
    SpaceObject* shown = member(vec({2}));
    mSpace->update();
    // An invisible member still gets its relation, or index 0 would not exist here; it is only the
    // write-back that passes it over.
    group(hidden)->neighborRelation(0u)->setValue(vec({3}));
    group(shown)->neighborRelation(0u)->setValue(vec({4}));
    mSpace->update();
    EXPECT_EQ(cell(uvec({1})), std::vector<float>({0}));
    EXPECT_EQ(cell(uvec({2})), std::vector<float>({4}));
}

TEST_F(GridAlgTest, AWrongValueIsASpaceErrorFromTheMathError)
{
    makeGrid(1, uvec({3, 3}), vec({0, 0}), vec({2, 2}));
    makeAlg(GridAlg::GridNeighborCell, GridAlg::GridUpdateSetCells);
    SpaceObject* object = member(vec({1, 1}));
    SpaceObject other(vec({2, 2}));
    // a relation of the host's, whose value is its two-component direction
    group(object)->addNeighbor(&other);
    // The grid holds values of one component, so the two-component value cannot be stored. The
    // error reaches the host as a SpaceException, but its type text is still that of the math
    // error.
    const zortest::Caught caught = catchThrown<SpaceException>([&] { mSpace->update(); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(caught.type, zortest::typeOf<zor::math::MathException>("ERR_DIMENSION_MISMATCH"));
    // The other object is a local and is destroyed before the fixture's space and members, so the
    // relation to it has to go first.
    group(object)->removeNeighbors();
}

// ------------------------------------------------------------------------------- grid objects

TEST_F(GridAlgTest, GridObjectIdsKeepRisingAndRefusedOnesCount)
{
    makeGrid(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
    makeAlg(GridAlg::GridNeighborCorners);
    SpaceObject* object = member(vec({1.5f, 1.5f}), -1.0f, 1);
    mSpace->update();
    // Objects made from here on have ids of at least this number. Read after the first update, it
    // leaves that update's grid points out of the count.
    const unsigned int before = SpaceObject::sObjectCount;
    const unsigned int firstId = group(object)->neighbor(0u)->id();
    mSpace->update();
    ASSERT_EQ(group(object)->neighborCount(), 1u);
    EXPECT_GT(group(object)->neighbor(0u)->id(), firstId);
    // four corners made, three refused by the count
    EXPECT_EQ(SpaceObject::sObjectCount, before + 4);
}

// ------------------------------------------------------------------------------- soundness

// A member that leaves the box (or its policy, or its count) and comes back, in every update
// mode: it loses the relations to the deleted grid-point objects, and no write-back reads one.
TEST_F(GridAlgTest, AMemberThatLeavesAndComesBackKeepsNoRelationToDeletedObjects)
{
    enum Leave
    {
        Box,
        Policy,
        Count
    };
    // This loop and the next step through the enum values as integers, which relies on them being
    // consecutive from the first to the last one named.
    for (int mode = GridAlg::GridNeighborCell; mode <= GridAlg::GridNeighborCentroidAnyDim; ++mode)
    {
        for (int update = GridAlg::GridUpdateNone; update <= GridAlg::GridUpdateAddDistributed; ++update)
        {
            for (Leave leave : {Box, Policy, Count})
            {
                makeGrid(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
                mGrid->setValues(vec({1}));
                makeAlg(static_cast<Mode>(mode), static_cast<Update>(update));
                mObjects.clear();
                // The positive radius matters for the centroid modes, which make nothing with a
                // negative one.
                SpaceObject* stay = member(vec({1.2f, 1.2f}), 2.0f, 4);
                SpaceObject* moving = member(vec({2.3f, 2.6f}), 2.0f, 4);
                mSpace->update();
                // a centroid over a grid that a set mode keeps at zero makes nothing
                const bool makes = !((mode == GridAlg::GridNeighborCentroid || mode == GridAlg::GridNeighborCentroidAnyDim) &&
                                     (update == GridAlg::GridUpdateSetCells || update == GridAlg::GridUpdateSetDistributed));
                if (makes)
                {
                    ASSERT_GT(group(moving)->neighborCount(), 0u) << mode << " " << update;
                }
                if (leave == Box) moving->setPosition(vec({6, 2}));
                if (leave == Policy) mSpace->setObject(moving, true, nullptr);
                if (leave == Count) mSpace->setObject(moving, true, new NeighborGroupAlg(2.0f, 0, false));
                // Writes back the relations made while the member still took part, then has to
                // drop them: the grid points they refer to are deleted and this member gets no new
                // ones.
                mSpace->update();
                EXPECT_EQ(group(moving)->neighborCount(), 0u) << mode << " " << update << " " << leave;
                // Now the write-back walks a member without relations; one left over would be read
                // here after its object was deleted.
                mSpace->update();
                moving->setPosition(vec({2.3f, 2.6f}));
                // A new policy is needed where the old one was taken away or replaced by one with
                // a count of 0. In the box case it simply replaces an equal one.
                mSpace->setObject(moving, true, new NeighborGroupAlg(2.0f, 4, false));
                mSpace->update();
                // The first of these two updates makes the relations again, the second writes back
                // through them.
                mSpace->update();
                if (makes)
                {
                    EXPECT_GT(group(moving)->neighborCount(), 0u) << mode << " " << update << " " << leave;
                    EXPECT_GT(group(stay)->neighborCount(), 0u);
                }
                mSpace.reset();
            }
        }
    }
}

// Members that leave the box or come into it between others: each member in the box holds just
// the relation to its own new grid point, the others none, and no write-back reads a deleted
// object.
TEST_F(GridAlgTest, MembersLeavingOrJoiningBetweenOthersHoldOnlyTheirNewRelations)
{
    struct Case
    {
        const char* name;
        std::vector<int> inBox; // member 1 is outside in the first update
    };
    const std::vector<Case> cases = {
        {"all stay", {0, 2, 3}},
        {"first leaves", {2, 3}},
        {"middle leaves", {0, 3}},
        {"last leaves", {0, 2}},
        {"one joins in between", {0, 1, 2, 3}},
        {"one joins, one leaves", {1, 3}},
        {"all leave", {}},
    };
    const std::vector<FVec> positions = {vec({0.5f, 0.5f}), vec({1.5f, 2.5f}), vec({3.5f, 1.5f}), vec({2.5f, 3.5f})};
    const FVec outside = vec({9, 9});
    for (const Case& c : cases)
    {
        makeGrid(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
        makeAlg(GridAlg::GridNeighborCell, GridAlg::GridUpdateAddCells);
        mObjects.clear();
        std::vector<SpaceObject*> members;
        for (const FVec& position : positions) members.push_back(member(position));
        members[1]->setPosition(outside);
        mSpace->update();
        // Any grid point of the second update has an id of at least this. A lower id would mean
        // that a relation of the first update was kept.
        const unsigned int firstRoundEnd = SpaceObject::sObjectCount;
        for (int m = 0; m < 4; ++m)
        {
            const bool in = std::find(c.inBox.begin(), c.inBox.end(), m) != c.inBox.end();
            members[m]->setPosition(in ? positions[m] : outside);
        }
        mSpace->update();
        for (int m = 0; m < 4; ++m)
        {
            const bool in = std::find(c.inBox.begin(), c.inBox.end(), m) != c.inBox.end();
            ASSERT_EQ(group(members[m])->neighborCount(), in ? 1u : 0u) << c.name << " member " << m;
            if (in == false) continue;
            const SpaceObject* neighbor = group(members[m])->neighbor(0u);
            EXPECT_GE(neighbor->id(), firstRoundEnd) << c.name << " member " << m;
            // Cell mode puts the neighbour at the member's own position, so this also shows that
            // no member was given a neighbour's relation when others left or joined the list.
            EXPECT_EQ(components(neighbor->position()), components(positions[m])) << c.name << " member " << m;
        }
        for (int m = 0; m < 4; ++m) members[m]->setPosition(positions[m]);
        mSpace->update();
        // Needed to run the write-back over the relations the update before it has just made for
        // all four members.
        mSpace->update();
        for (int m = 0; m < 4; ++m) EXPECT_EQ(group(members[m])->neighborCount(), 1u) << c.name << " member " << m;
        mSpace.reset();
    }
}

// Members handed over in another order than last time get the same neighbours.
TEST_F(GridAlgTest, MembersListedInAnotherOrderGetTheirOwnNeighbors)
{
    makeGrid(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
    for (unsigned int i = 0; i < 16; ++i) mGrid->setGridValue(i, vec({float(i)}));
    GridAlg* alg = makeAlg(GridAlg::GridNeighborCorners, GridAlg::GridUpdateAddCells);
    std::vector<SpaceObject*> members = {member(vec({0.5f, 0.5f})), member(vec({1.5f, 2.5f})), member(vec({3.5f, 1.5f}))};
    // Does by hand what the space does in an update, first the write-back and then the search, so
    // that the test can choose the order of the list.
    auto update = [&](const std::vector<int>& pOrder) {
        QVector<zor::space::SpaceProxyObject*> list;
        for (int m : pOrder) list.append(mSpace->object(members[m]));
        alg->updateStructure(list);
        alg->updateNeighbors(list);
    };
    update({0, 1, 2});
    std::vector<std::vector<std::vector<float>>> expected;
    // Positions only: in add mode each round adds the relations' values to the grid, so the
    // offered values change while the corners stay the same.
    for (SpaceObject* object : members) expected.push_back(offeredPositions(object));
    // Each order is compared with the first round and follows a different one, so relations
    // matched to members by their place in the list would end up with the wrong member.
    for (const std::vector<int>& order : {std::vector<int>{2, 0, 1}, std::vector<int>{2, 1, 0}, std::vector<int>{0, 1, 2}})
    {
        update(order);
        for (int m = 0; m < 3; ++m)
        {
            EXPECT_EQ(group(members[m])->neighborCount(), 4u) << m;
            EXPECT_EQ(offeredPositions(members[m]), expected[m]) << m;
        }
    }
}

// Space::update() lets the grid search serve the write-back and the neighbour update in one
// walk over the members where it can. The same scene is run three ways: the two calls one after
// the other, one walk with plain policies, and one walk that a host policy in the middle breaks.
// Every update must leave the same grid and the same relations. The scene has an invisible
// member, a member with a count that replaces, one that leaves the box and comes back, one whose
// position is lost for an update, and a relation of the host's from one member to another
// member's grid point.
TEST(GridAlgOneWalk, SameGridAndRelationsAsTheTwoSteps)
{
    // the reference: the two steps as separate calls
    class TwoStepAlg : public GridAlg
    {
    public:
        using GridAlg::GridAlg;
        // Returning false tells the space that the combined walk was not done, so it falls back to
        // the two separate steps.
        bool updateMembers(QVector<zor::space::SpaceProxyObject*>&, bool) override { return false; }
    };
    enum Way
    {
        TwoSteps,
        PlainPolicies,
        HostPolicyBetween
    };
    struct Relation
    {
        std::vector<float> neighbor, value, direction;
        float distance;
        // Floats are compared exactly on purpose: the single walk must do the same arithmetic as
        // the two steps, not just come close.
        bool operator==(const Relation& pOther) const
        {
            return neighbor == pOther.neighbor && value == pOther.value && direction == pOther.direction && distance == pOther.distance;
        }
    };
    struct State
    {
        std::vector<float> grid;
        std::vector<std::vector<Relation>> relations;
        // what the write-back prints: the order of its writes in the distributed set mode
        std::string printed;
        bool operator==(const State& pOther) const { return grid == pOther.grid && relations == pOther.relations && printed == pOther.printed; }
    };
    // Builds the whole scene anew for each way, so all three start from the same grid, members and
    // policies, and returns one state per update.
    auto run = [](Mode pMode, Update pUpdate, Way pWay) {
        SpaceGrid grid(2, uvec({5, 4}), vec({0, 0}), vec({4, 3}));
        for (unsigned int i = 0; i < grid.vectorField().vectorCount(); ++i) grid.setGridValue(i, vec({float(i), 0.5f * float(i % 3)}));
        GridAlg* alg = pWay == TwoSteps ? new TwoStepAlg(grid, pMode, pUpdate) : new GridAlg(grid, pMode, pUpdate);
        zor::space::Space space("walk", alg);
        // Member 1 is the invisible one, member 2 has the count that replaces, member 3 leaves the
        // box, member 4 loses its position, and member 5, on the upper corner, holds the host's
        // relation.
        const std::vector<FVec> positions = {vec({0.5f, 0.5f}), vec({1.5f, 2.5f}), vec({2.2f, 1.7f}), vec({3.5f, 0.5f}), vec({1, 1}), vec({4, 3})};
        std::vector<std::unique_ptr<SpaceObject>> members;
        for (std::size_t m = 0; m < positions.size(); ++m)
        {
            members.emplace_back(new SpaceObject(positions[m]));
            const int count = m == 2 ? 2 : -1;
            // The logging policy passes each offer on to the plain one with the same limits, so
            // member 3 must end with the same relations in every way; only the kind of policy
            // differs.
            NeighborGroupAlg* policy = pWay == HostPolicyBetween && m == 3 ? new LoggingPolicy(-1.0f, count) : new NeighborGroupAlg(-1.0f, count, m == 2);
            space.addObject(members.back().get(), m != 1, policy);
        }
        std::vector<State> states;
        for (int round = 0; round < 5; ++round)
        {
            // Rounds 0 and 1 make relations and write them back. Member 3 is outside in round 2
            // only, and round 4 writes back what it got on its return.
            if (round == 2) members[3]->setPosition(vec({6, 1}));
            if (round == 3) members[3]->setPosition(vec({3.5f, 0.5f}));
            // Set in each round, so that the member recovers from the lost position of round 2.
            members[4]->setPosition(round == 2 ? vec({kNaN, 1}) : vec({1, 1}));
            State state;
            state.printed = zortest::printedBy([&] { space.update(); });
            for (unsigned int i = 0; i < grid.vectorField().vectorCount(); ++i)
            {
                const std::vector<float> value = components(grid.gridValue(i));
                state.grid.insert(state.grid.end(), value.begin(), value.end());
            }
            for (const auto& member : members)
            {
                std::vector<Relation> relations;
                for (SpaceNeighborRelation* relation : member->neighborGroup("walk")->neighborRelations())
                {
                    // Recorded before the line below changes the value, so the state shows what
                    // the update left and not the host's edit.
                    relations.push_back(Relation{components(relation->neighbor()->position()), components(relation->value()), components(relation->direction()), relation->distance()});
                    // the host changes what it read, for the next write-back
                    relation->setValue(vec({relation->value().values()[0] + 1.0f, float(round)}));
                }
                state.relations.push_back(relations);
            }
            if (pWay == HostPolicyBetween)
            {
                // the host policy was offered the values the write-back left, not stand-ins
                NeighborGroup* logged = members[3]->neighborGroup("walk");
                // The offers are matched with the relations by position and checked against the
                // recorded values, because the relations themselves have been changed by the host
                // above.
                for (const Offer& offer : static_cast<LoggingPolicy*>(logged->neighborGroupAlg())->mOffers)
                {
                    for (unsigned int r = 0; r < logged->neighborCount(); ++r)
                    {
                        if (components(logged->neighbor(r)->position()) != offer.position) continue;
                        EXPECT_EQ(offer.value, state.relations[3][r].value) << round;
                    }
                }
            }
            states.push_back(state);
            // a relation of the host's from the last member to the first one's grid point
            NeighborGroup* first = members[0]->neighborGroup("walk");
            // Added once, so the write-back of round 1 meets a grid point that belongs to another
            // member's relation. Its value is a two-component direction, which fits the grid's
            // value dimension of 2.
            if (round == 0 && first->neighborCount() > 0) members[5]->neighborGroup("walk")->addNeighbor(first->neighbor(0u));
        }
        return states;
    };
    for (Mode mode : {GridAlg::GridNeighborCell, GridAlg::GridNeighborInterpolated, GridAlg::GridNeighborCorners})
    {
        // Starts after GridUpdateNone, as there is no write-back to compare in that mode.
        for (int update = GridAlg::GridUpdateSetCells; update <= GridAlg::GridUpdateAddDistributed; ++update)
        {
            const std::vector<State> reference = run(mode, static_cast<Update>(update), TwoSteps);
            // Guards against a reference without relations, for which the comparisons below would
            // say little.
            ASSERT_FALSE(reference.back().relations.front().empty());
            for (Way way : {PlainPolicies, HostPolicyBetween})
            {
                const std::vector<State> states = run(mode, static_cast<Update>(update), way);
                for (std::size_t round = 0; round < reference.size(); ++round)
                {
                    EXPECT_EQ(states[round].grid, reference[round].grid) << mode << " " << update << " " << way << " " << round;
                    EXPECT_TRUE(states[round].relations == reference[round].relations) << mode << " " << update << " " << way << " " << round;
                    EXPECT_EQ(states[round].printed, reference[round].printed) << mode << " " << update << " " << way << " " << round;
                }
            }
        }
    }
}

// A member taken out of the space and added again comes last in the next update.
TEST_F(GridAlgTest, AMemberAddedAgainComesLastAndKeepsNoOldRelation)
{
    makeGrid(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
    mGrid->setValues(vec({1}));
    makeAlg(GridAlg::GridNeighborCorners, GridAlg::GridUpdateAddCells);
    SpaceObject* first = member(vec({0.5f, 0.5f}));
    SpaceObject* again = member(vec({1.5f, 2.5f}));
    SpaceObject* last = member(vec({3.5f, 1.5f}));
    mSpace->update();
    mSpace->removeObject(again);
    // Adding again needs a new policy, whose log starts empty. No relation of the time before the
    // removal may come back with the member.
    mSpace->addObject(again, true, new LoggingPolicy(-1.0f, -1));
    // The second round writes back through the relations of the first, which shows that the
    // member's new place in the list is kept consistently.
    for (int round = 0; round < 2; ++round)
    {
        mSpace->update();
        for (SpaceObject* object : {first, again, last}) EXPECT_EQ(group(object)->neighborCount(), 4u) << round;
        EXPECT_EQ(offeredPositions(again), (std::vector<std::vector<float>>{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    }
}

// A policy of the host's that fails while it is offered a grid point: the error passes, the
// members after it are left without relations and none keeps one to a deleted object.
TEST_F(GridAlgTest, AnErrorOfAPolicyLeavesTheRestWithoutRelations)
{
    class FailingPolicy : public LoggingPolicy
    {
    public:
        FailingPolicy()
            : LoggingPolicy(-1.0f, -1)
        {}
        bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighbor, const FVec& pValue, const FVec& pDirection, float pDistance) override
        {
            // Thrown before anything is logged or created, so the failing member has no relation
            // from this update.
            if (mFails) throw SpaceException("ERR_SPACE", "refused", __FILE__, "createNeighbor", __LINE__);
            return LoggingPolicy::createNeighbor(pObject, pNeighbor, pValue, pDirection, pDistance);
        }
        bool mFails = false;
    };
    makeGrid(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
    makeAlg(GridAlg::GridNeighborCorners, GridAlg::GridUpdateAddCells);
    SpaceObject* before = member(vec({0.5f, 0.5f}));
    // The pointer is kept so that the test can switch the failure on and off while the policy is
    // in use.
    auto* failing = new FailingPolicy();
    SpaceObject* failed = add(vec({1.5f, 2.5f}), true, failing);
    SpaceObject* after = member(vec({3.5f, 1.5f}));
    // A full round first, so that all three members hold relations to grid points that the failing
    // update will delete.
    mSpace->update();
    failing->mFails = true;
    const zortest::Caught caught = catchThrown<SpaceException>([&] { mSpace->update(); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(group(before)->neighborCount(), 4u);
    EXPECT_EQ(group(failed)->neighborCount(), 0u);
    // The search never got to this member, yet its old relations must be gone, as their grid
    // points are no longer there.
    EXPECT_EQ(group(after)->neighborCount(), 0u);
    failing->mFails = false;
    // Turning the failure off is enough to recover; the space needs no repair between the updates.
    mSpace->update();
    for (SpaceObject* object : {before, failed, after}) EXPECT_EQ(group(object)->neighborCount(), 4u);
}

TEST_F(GridAlgTest, MembersThatLeaveTheSpaceOrAreDestroyedBetweenUpdates)
{
    makeGrid(1, uvec({4, 4}), vec({0, 0}), vec({4, 4}));
    makeAlg(GridAlg::GridNeighborCorners, GridAlg::GridUpdateAddCells);
    SpaceObject* removed = member(vec({1.5f, 1.5f}));
    SpaceObject* outside = member(vec({2.5f, 2.5f}));
    // Held apart from the fixture's objects so that it can be destroyed on its own while it is
    // still a member.
    auto destroyed = std::make_unique<SpaceObject>(vec({0.5f, 0.5f}));
    mSpace->addObject(destroyed.get(), true, new NeighborGroupAlg(-1.0f, -1, false));
    mSpace->update();
    mSpace->removeObject(removed);
    // Destroyed without removeObject() beforehand, so the next write-back must not come across the
    // member or its relations.
    destroyed.reset();
    // a new member may take the place of the destroyed one
    SpaceObject* newcomer = member(vec({3.5f, 3.5f}));
    outside->setPosition(vec({9, 9}));
    mSpace->update();
    EXPECT_EQ(group(outside)->neighborCount(), 0u);
    EXPECT_EQ(group(newcomer)->neighborCount(), 4u);
    // Writes back through the relations made after all these changes.
    mSpace->update();
}

TEST_F(GridAlgTest, MembersWithoutAFinitePositionTakeNoPart)
{
    makeGrid(1, uvec({3, 3}), vec({0, 0}), vec({2, 2}));
    GridAlg* alg = makeAlg(GridAlg::GridNeighborCell, GridAlg::GridUpdateAddCells);
    SpaceObject* object = member(vec({1, 1}));
    mSpace->update();
    group(object)->neighborRelation(0u)->setValue(vec({5}));
    // The relation with the 5 is still there, but the member has no place in the grid any more, so
    // the 5 must not be written and cell (1, 1) stays 0.
    object->setPosition(vec({kNaN, 1}));
    // the space's whole member list, as a growing space would hand it over
    alg->updateStructure(mSpace->objects());
    EXPECT_EQ(cell(uvec({1, 1})), std::vector<float>({0}));
    alg->updateNeighbors(mSpace->objects());
    EXPECT_EQ(group(object)->neighborCount(), 0u);
    // A second round without relations, with the member still in the list and its position still
    // lost.
    alg->updateStructure(mSpace->objects());
    alg->updateNeighbors(mSpace->objects());
}

TEST_F(GridAlgTest, GridsWithoutPointsOrCellsMakeAndWriteNothing)
{
    struct Case
    {
        const char* name;
        UVec counts;
        FVec max;
    };
    // The second box has its upper corner at its lower one on the second axis, so a cell there has
    // width 0 and no position could be divided into an index.
    const std::vector<Case> cases = {
        {"no points on an axis", uvec({3, 0}), vec({2, 2})},
        {"a box without width", uvec({3, 3}), vec({2, 0})},
    };
    for (const Case& c : cases)
    {
        for (int mode = GridAlg::GridNeighborCell; mode <= GridAlg::GridNeighborCentroidAnyDim; ++mode)
        {
            for (int update = GridAlg::GridUpdateNone; update <= GridAlg::GridUpdateAddDistributed; ++update)
            {
                makeGrid(1, c.counts, vec({0, 0}), c.max);
                mGrid->setValues(vec({3}));
                GridAlg* alg = makeAlg(static_cast<Mode>(mode), static_cast<Update>(update));
                mObjects.clear();
                SpaceObject* object = member(vec({0, 0}));
                SpaceObject other(vec({1, 0}));
                // Gives the write-back a relation with a value that fits the grid, so that the
                // unchanged grid shows it was passed over and not merely that there was nothing to
                // write.
                mSpace->objects()[0]->addNeighbor(&other, vec({1}), vec({1, 0}), 1.0f);
                alg->updateStructure(mSpace->objects());
                for (unsigned int i = 0; i < mGrid->vectorField().vectorCount(); ++i)
                    EXPECT_EQ(components(mGrid->gridValue(i)), std::vector<float>({3})) << c.name;
                alg->updateNeighbors(mSpace->objects());
                EXPECT_EQ(group(object)->neighborCount(), 0u) << c.name << " " << mode;
                mSpace.reset();
            }
        }
    }
    // the placeholder in a growing space
    makeSpace(new GridAlg());
    SpaceObject* object = member(vec({0.5f}));
    // A second position for the space to grow to, as the placeholder has no fixed box.
    member(vec({3.0f}));
    mSpace->update();
    mSpace->update();
    EXPECT_EQ(group(object)->neighborCount(), 0u);
}

TEST_F(GridAlgTest, AGridOfOtherAxesThanTheSpaceIsASpaceError)
{
    // three-component corners over a grid of two axes
    makeSpace(new GridAlg(1, uvec({3, 3}), vec({0, 0, 0}), vec({2, 2, 2}), GridAlg::GridNeighborCell, GridAlg::GridUpdateNone));
    // With three components the member fits the box but not the two axes of the grid. The
    // constructor accepts the longer corners, so the mismatch only comes up in the search.
    member(vec({1, 1, 1}));
    const zortest::Caught caught = catchThrown<SpaceException>([&] { mSpace->update(); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(caught.type, zortest::typeOf<zor::math::MathException>("ERR_DIMENSION_MISMATCH"));
}

} // namespace
