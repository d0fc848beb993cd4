/*
 * Checks the grid class by building small grids, running a read, write, mapping or record call on
 * them, and comparing the result with values worked by hand or recomputed independently. Two
 * fixtures, a 3 x 2 grid with bilinear values and an 11-point axis, carry most cases, and the
 * helpers copy vectors and whole grids into standard vectors for comparison. Tests of refused
 * calls also check that the grid still holds what it held before. Random tests use fixed seeds, so
 * a failure repeats. Record tests edit a valid list of named values, build a record from it and
 * pass it to the reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QString>

#include "zor_math_exception.h"
#include "zor_math_vector.h"
#include "zor_math_vector_field.h"
#include "zor_serialize_data.h"
#include "zor_serialize_exception.h"
#include "zor_serialize_manager.h"
#include "zor_space_grid.h"
#include "zor_test_exceptions.h"
#include "zor_test_output.h"
#include "zor_test_qstring.h"
#include "zor_test_vectors.h"

using zor::math::MathException;
using zor::math::Vector;
using zor::math::VectorField;
using zor::serialize::SerializeData;
using zor::serialize::SerializeException;
using zor::serialize::SerializeManager;
using zor::space::GridValueSetCell;
using zor::space::GridValueSetDistributed;
using zor::space::GridValueSetMode;
using zor::space::SpaceGrid;
using zortest::catchThrown;
using zortest::expectThrown;
using zortest::expectThrownCode;
using zortest::printedBy;
using zortest::typeOf;

namespace
{

using FVec = Vector<float>;
using UVec = Vector<unsigned int>;

// NaN compares unequal to everything, itself included, so a grid with such a corner cannot be
// checked with the field-by-field comparison below; the degenerate-grid test compares the info
// text for that reason.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Copies the dim() values into a standard vector, so that one EXPECT_EQ compares the length as
// well as every component and prints both sides on failure.
template <typename T>
std::vector<T> components(const Vector<T>& pVector)
{
    return std::vector<T>(pVector.values(), pVector.values() + pVector.dim());
}

// every value of the grid, point by point
std::vector<float> allValues(const SpaceGrid& pGrid)
{
    // The result is flat: component c of point i stands at i * valueDim + c. On the 3 x 2 grid
    // with two components, point 4 fills entries 8 and 9.
    std::vector<float> values;
    for (unsigned int i = 0; i < pGrid.vectorField().vectorCount(); ++i)
    {
        const std::vector<float> point = components(pGrid.value(i));
        values.insert(values.end(), point.begin(), point.end());
    }
    return values;
}

// The grid's whole state, compared field by field.
void expectSameGrid(const SpaceGrid& pActual, const SpaceGrid& pExpected)
{
    // Corners are compared with all the components they hold, not just the first gridDim, because
    // a corner may be longer than the number of axes. A NaN anywhere makes two otherwise equal
    // grids differ, so the callers pass grids without one.
    EXPECT_EQ(pActual.gridDim(), pExpected.gridDim());
    EXPECT_EQ(pActual.valueDim(), pExpected.valueDim());
    EXPECT_EQ(components(pActual.minPos()), components(pExpected.minPos()));
    EXPECT_EQ(components(pActual.maxPos()), components(pExpected.maxPos()));
    EXPECT_EQ(components(pActual.subdivisionCount()), components(pExpected.subdivisionCount()));
    EXPECT_EQ(components(pActual.indexScale()), components(pExpected.indexScale()));
    EXPECT_EQ(allValues(pActual), allValues(pExpected));
}

// The grid worked by hand below: two axes over the box (-1, 2)..(3, 2.5) with 3 x 2 points, so
// that grid coordinates are g = ((x + 1) / 2, (y - 2) * 2). Point (i, j) holds
// (i + 10 j, 100 + i j): both components are bilinear in the grid coordinate, so every
// interpolated read has an exact value.
SpaceGrid handGrid()
{
    // The index scale is (points - 1) / extent per axis: 2 / 4 = 0.5 on the first axis and 1 / 0.5
    // = 2 on the second. These are exact in binary floats, which is why later tests can compare
    // with EXPECT_EQ rather than a tolerance.
    SpaceGrid grid(2, uvec({3, 2}), vec({-1.0f, 2.0f}), vec({3.0f, 2.5f}));
    // The first axis runs fastest in the linear numbering, so point (i, j) has linear index i + 3
    // j. Point (1, 1) is number 4 and holds (11, 101).
    for (unsigned int j = 0; j < 2; ++j)
        for (unsigned int i = 0; i < 3; ++i)
            grid.setGridValue(uvec({i, j}), vec({float(i + 10 * j), float(100 + i * j)}));
    return grid;
}

// The values of the hand-worked grid in linear order, two per point: (0,0), (1,0), (2,0), then
// (0,1), (1,1), (2,1). Refused writes are checked against this list, so a change to the fixture's
// formula must be made here too.
const std::vector<float> kHandValues = {0, 100, 1, 100, 2, 100, 10, 100, 11, 101, 12, 102};

// One axis from 0 to 10 with 11 points: grid point k stands at k, cell k spans [k, k + 1) * 10 / 11.
SpaceGrid lineGrid()
{
    // The index scale is (11 - 1) / 10 = 1, so grid coordinates equal positions here, while cell
    // coordinates are position * 11 / 10. That gap makes the two systems easy to tell apart.
    return SpaceGrid(1, uvec({11}), vec({0.0f}), vec({10.0f}));
}

// A grid with one axis and zero points on it is a valid object: it can be described, serialized
// and read back. Its index scale is 0 rather than a quotient over the empty box.
TEST(SpaceGridTest, DefaultGridHasNoPoints)
{
    const SpaceGrid grid;
    EXPECT_EQ(grid.dim(), 1u);
    EXPECT_EQ(grid.gridDim(), 1u);
    EXPECT_EQ(grid.valueDim(), 1u);
    EXPECT_EQ(components(grid.minPos()), std::vector<float>{0.0f});
    EXPECT_EQ(components(grid.maxPos()), std::vector<float>{0.0f});
    EXPECT_EQ(components(grid.subdivisionCount()), std::vector<unsigned int>{0u});
    EXPECT_EQ(components(grid.indexScale()), std::vector<float>{0.0f});
    EXPECT_EQ(grid.vectorField().vectorCount(), 0u);
    EXPECT_EQ(grid.info(), QString("ValueDim 1\nGridDim 1\nminPos [ 0  ]\nmaxPos [ 0  ]\n"));

    // The count starts at 99 so that the check for 0 proves that realValues wrote to it, not that
    // it was never touched.
    const SerializeData record = grid.serialize("configA");
    unsigned int count = 99;
    record.realValues("vectorData", count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(record.uintValue("gridDim"), 1u);
    EXPECT_EQ(record.uintValue("valueDim"), 1u);
    // The caller owns what deSerialize returns, hence the unique_ptr. The cast to a reference
    // throws if the object has another type, so the lines after it never work on a wrong one.
    std::unique_ptr<zor::serialize::Serializable> read(SpaceGrid::deSerialize(record));
    const SpaceGrid& rebuilt = dynamic_cast<const SpaceGrid&>(*read);
    EXPECT_EQ(rebuilt.info(), grid.info());
    EXPECT_EQ(components(rebuilt.subdivisionCount()), std::vector<unsigned int>{0u});
}

TEST(SpaceGridTest, FourArgumentGridHasItsShapeAndZeroValues)
{
    // The counts multiply to 4 * 2 * 5 = 40 points, and with three components each that makes the
    // 120 zeros expected below. The scales are 3 / 3, 1 / 2 and 4 / 2.
    const SpaceGrid grid(3, uvec({4, 2, 5}), vec({0, -1, 2}), vec({3, 1, 4}));
    EXPECT_EQ(grid.gridDim(), 3u);
    EXPECT_EQ(grid.valueDim(), 3u);
    EXPECT_EQ(grid.vectorField().vectorCount(), 40u);
    EXPECT_EQ(grid.vectorField().vectorDim(), 3u);
    // (n - 1) / (max - min) per axis
    EXPECT_EQ(components(grid.indexScale()), (std::vector<float>{1.0f, 0.5f, 2.0f}));
    EXPECT_EQ(allValues(grid), std::vector<float>(120, 0.0f));
}

// Corners shorter than the counts are refused before the field is built; longer ones are kept
// as they are and only their leading components are used.
TEST(SpaceGridTest, CornersOfOtherLengths)
{
    // The number of axes comes from the counts, here two, so building the grid reads component 1
    // of each corner. A corner with one component fails in the vector's own bounds check,
    // whichever of the two corners is short.
    expectThrownCode<MathException>([] { SpaceGrid(1, uvec({2, 2}), vec({0}), vec({1, 1})); }, "ERR_OUT_OF_BOUNDS",
                                    "index 1 out of bounds. max: 0", "operator[]", "zor_math_vector.h");
    expectThrownCode<MathException>([] { SpaceGrid(1, uvec({2, 2}), vec({0, 0}), vec({1})); }, "ERR_OUT_OF_BOUNDS",
                                    "index 1 out of bounds. max: 0", "operator[]", "zor_math_vector.h");

    // Only component 0 of each corner counts on this one-axis grid: (3 - 1) / (2 - 0) = 1. The 7
    // and the 9s stay stored, as the two dimension checks show, but enter neither the scale nor
    // the text.
    const SpaceGrid grid(1, uvec({3}), vec({0, 7}), vec({2, 9, 9}));
    EXPECT_EQ(grid.minPos().dim(), 2u);
    EXPECT_EQ(grid.maxPos().dim(), 3u);
    EXPECT_EQ(components(grid.indexScale()), std::vector<float>{1.0f});
    // The text prints the leading gridDim components of the corners. The gridPos entries are point
    // indices, not positions in the box.
    EXPECT_EQ(grid.info(), QString("ValueDim 1\nGridDim 1\nminPos [ 0  ]\nmaxPos [ 2  ]\n"
                                   "gridPos: [ 0  ] gridValue: [ 0  ] \n"
                                   "gridPos: [ 1  ] gridValue: [ 0  ] \n"
                                   "gridPos: [ 2  ] gridValue: [ 0  ] \n"));
}

TEST(SpaceGridTest, HandWorkedGridValuesTextAndRecord)
{
    const SpaceGrid grid = handGrid();
    EXPECT_EQ(allValues(grid), kHandValues);
    EXPECT_EQ(components(grid.indexScale()), (std::vector<float>{0.5f, 2.0f}));
    // An unsigned argument selects a point by linear index, a vector of unsigned selects it by one
    // index per axis, and a float vector would interpolate at a position. Number 4 is point (1,
    // 1).
    EXPECT_EQ(components(grid.value(4)), (std::vector<float>{11, 101}));
    EXPECT_EQ(components(grid.gridValue(uvec({2, 1}))), (std::vector<float>{12, 102}));

    // Points are listed in linear order with the first axis fastest, the same order as the value
    // list, so the text also pins down the numbering.
    EXPECT_EQ(grid.info(), QString("ValueDim 2\nGridDim 2\nminPos [ -1 2  ]\nmaxPos [ 3 2.5  ]\n"
                                   "gridPos: [ 0 0  ] gridValue: [ 0 100  ] \n"
                                   "gridPos: [ 1 0  ] gridValue: [ 1 100  ] \n"
                                   "gridPos: [ 2 0  ] gridValue: [ 2 100  ] \n"
                                   "gridPos: [ 0 1  ] gridValue: [ 10 100  ] \n"
                                   "gridPos: [ 1 1  ] gridValue: [ 11 101  ] \n"
                                   "gridPos: [ 2 1  ] gridValue: [ 12 102  ] \n"));

    // the record, value by value and in order
    const SerializeData record = grid.serialize("configA");
    // The names and the kinds are parallel lists, entry i of one belonging to entry i of the
    // other. A value added to the record has to be entered in both, and the size check below
    // raised with them.
    const char* const names[] = {"className", "configName", "valueDim", "gridDim", "minPos", "maxPos",
                                 "subdivisionCount", "vectorData"};
    const SerializeData::Kind kinds[] = {SerializeData::TextKind, SerializeData::TextKind,
                                         SerializeData::UIntKind, SerializeData::UIntKind,
                                         SerializeData::RealArrayKind, SerializeData::RealArrayKind,
                                         SerializeData::UIntArrayKind, SerializeData::RealArrayKind};
    // ASSERT rather than EXPECT, so that the loop does not ask a shorter record for entries it
    // does not have.
    ASSERT_EQ(record.size(), 8u);
    for (unsigned int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(record.name(i).toStdString(), names[i]);
        EXPECT_EQ(record.kind(i), kinds[i]) << names[i];
    }
    EXPECT_EQ(record.textValue("className").toStdString(), "SpaceGrid");
    EXPECT_EQ(record.textValue("configName").toStdString(), "configA");
    EXPECT_EQ(record.uintValue("valueDim"), 2u);
    EXPECT_EQ(record.uintValue("gridDim"), 2u);
    // The record returns a pointer and reports the number of values through its second argument,
    // so both are needed to copy the array out before comparing it.
    const auto reals = [&](const char* pName) {
        unsigned int count = 0;
        const float* values = record.realValues(pName, count);
        return std::vector<float>(values, values + count);
    };
    EXPECT_EQ(reals("minPos"), (std::vector<float>{-1.0f, 2.0f}));
    EXPECT_EQ(reals("maxPos"), (std::vector<float>{3.0f, 2.5f}));
    EXPECT_EQ(reals("vectorData"), kHandValues);
    unsigned int count = 0;
    const unsigned int* counts = record.uintValues("subdivisionCount", count);
    EXPECT_EQ(std::vector<unsigned int>(counts, counts + count), (std::vector<unsigned int>{3, 2}));
}

// Interpolated reads at positions inside, on and outside the box of the hand-worked grid.
TEST(SpaceGridTest, HandWorkedGridInterpolatedReads)
{
    const SpaceGrid grid = handGrid();
    struct Case
    {
        FVec position;
        std::vector<float> expected;
    };
    // The expected values follow from the formula of the fixture at the clamped grid coordinate.
    // At g (0.5, 0.25) the read gives 0.5 + 10 * 0.25 = 3 and 100 + 0.5 * 0.25 = 100.125. For
    // (1.5, -3) only the second axis is clamped, so g is (1.25, 0) and the result (1.25, 100).
    const std::vector<Case> cases = {
        {vec({0.0f, 2.125f}), {3.0f, 100.125f}}, // g (0.5, 0.25)
        {vec({2.0f, 2.25f}), {6.5f, 100.75f}}, // g (1.5, 0.5)
        {vec({-1.0f, 2.0f}), {0, 100}}, // lower corner
        {vec({3.0f, 2.5f}), {12, 102}}, // upper corner
        {vec({-5.0f, -5.0f}), {0, 100}}, // below the box on both axes: point 0
        {vec({9.0f, 9.0f}), {12, 102}}, // above on both axes: the last point
        {vec({1.5f, -3.0f}), {1.25f, 100}}, // below on one axis only
        {vec({-kInf, kInf}), {10, 100}}, // infinities clamp like any position outside
        {vec({0.0f, 2.125f, 77.0f}), {3.0f, 100.125f}}, // extra components are ignored
    };
    // One result vector serves all cases, so each read starts from what the case before left in
    // it. A read that added to the result without clearing it first would fail from the second
    // case on.
    FVec result(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position.info().toStdString());
        grid.value(c.position, result);
        EXPECT_EQ(components(result), c.expected);
        EXPECT_EQ(components(grid.value(c.position)), c.expected);
    }
}

// Writes by position: the cell form touches the one point below the grid coordinate, the
// distributed form the four points around it by their bilinear weights.
TEST(SpaceGridTest, HandWorkedGridWritesByPosition)
{
    // The weights are 0.5 * 0.75 = 0.375 for points 0 and 1, and 0.5 * 0.25 = 0.125 for points 3
    // and 4. The value (8, 16) therefore splits into (3, 6) twice and (1, 2) twice, without
    // rounding.
    const FVec inside = vec({0.0f, 2.125f}); // g (0.5, 0.25): weights 0.375 0.375 0.125 0.125
    const FVec value = vec({8.0f, 16.0f});
    struct Case
    {
        const char* name;
        std::function<void(SpaceGrid&)> write;
        std::vector<float> expected;
    };
    // The cell form rounds down, not to the nearest point: g (1.95, 0.8) gives point (1, 0),
    // number 1, though (2, 1) is closer. The distributed set replaces each corner by its weighted
    // share, so point 0 becomes (3, 6), while the distributed add keeps the old value and gives
    // (3, 106). Points outside the cell stay as they are. Positions beyond the box clamp first, so
    // above the upper corner the whole value lands on point 5.
    const std::vector<Case> cases = {
        {"cell add", [&](SpaceGrid& g) { g.changeValue(vec({2.9f, 2.4f}), value, GridValueSetCell); }, // g (1.95, 0.8)
         {0, 100, 9, 116, 2, 100, 10, 100, 11, 101, 12, 102}},
        {"cell set", [&](SpaceGrid& g) { g.setValue(vec({2.9f, 2.4f}), value, GridValueSetCell); }, {0, 100, 8, 16, 2, 100, 10, 100, 11, 101, 12, 102}},
        {"distributed add", [&](SpaceGrid& g) { g.changeValue(inside, value, GridValueSetDistributed); }, {3, 106, 4, 106, 2, 100, 11, 102, 12, 103, 12, 102}},
        {"distributed set", [&](SpaceGrid& g) { g.setValue(inside, value, GridValueSetDistributed); }, {3, 6, 3, 6, 2, 100, 1, 2, 1, 2, 12, 102}},
        {"cell below the box", [&](SpaceGrid& g) { g.setValue(vec({-9.0f, 0.0f}), value, GridValueSetCell); }, {8, 16, 1, 100, 2, 100, 10, 100, 11, 101, 12, 102}},
        {"cell above the box", [&](SpaceGrid& g) { g.setValue(vec({9.0f, 9.0f}), value, GridValueSetCell); }, {0, 100, 1, 100, 2, 100, 10, 100, 11, 101, 8, 16}},
        {"distributed above the box", [&](SpaceGrid& g) { g.changeValue(vec({9.0f, 9.0f}), value, GridValueSetDistributed); }, {0, 100, 1, 100, 2, 100, 10, 100, 11, 101, 20, 118}},
        {"unknown mode set", [&](SpaceGrid& g) { g.setValue(inside, value, GridValueSetMode(2)); }, kHandValues},
        {"unknown mode add", [&](SpaceGrid& g) { g.changeValue(inside, value, GridValueSetMode(-1)); }, kHandValues},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case writes to a fresh grid, so the expected lists do not depend on the order of
        // the cases.
        SpaceGrid grid = handGrid();
        // The capture only keeps whatever a write may print out of the test log; its text is not
        // checked here. What counts is that an unknown mode changes no value.
        printedBy([&] { c.write(grid); });
        EXPECT_EQ(allValues(grid), c.expected);
    }
}

// However a grid came by its corners, reads and writes by position follow the corners it has.
TEST(SpaceGridTest, ReadsAndWritesByPositionFollowTheCurrentCorners)
{
    struct Case
    {
        const char* name;
        std::function<SpaceGrid()> make;
    };
    // The grids are made in different ways but must behave alike. Where the target starts with
    // other corners, anything derived from the old ones, such as the index scale, has to be
    // renewed: a scale kept from the box (5, 5)..(6, 6) would be 2 on the first axis instead of
    // 0.5.
    const std::vector<Case> cases = {
        {"built", [] { return handGrid(); }},
        {"copied", [] { const SpaceGrid source = handGrid(); return SpaceGrid(source); }},
        {"assigned", [] {
             // The target has the same counts, value dimension and corner lengths as the source,
             // because assignment between different shapes is refused.
             SpaceGrid grid(2, uvec({3, 2}), vec({0, 0}), vec({1, 1}));
             grid = handGrid();
             return grid;
         }},
        {"corners moved", [] {
             SpaceGrid grid(2, uvec({3, 2}), vec({5, 5}), vec({6, 6}));
             grid.setValues(handGrid().vectorField());
             grid.setMinPos(vec({-1.0f, 2.0f}));
             grid.setMaxPos(vec({3.0f, 2.5f}));
             return grid;
         }},
        {"read from a record", [] { return SpaceGrid(handGrid().serialize("configA")); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpaceGrid grid = c.make();
        FVec result(2);
        // The reads come first, since the writes below change the values they are expected to
        // return.
        grid.value(vec({0.0f, 2.125f}), result);
        EXPECT_EQ(components(result), (std::vector<float>{3.0f, 100.125f}));
        grid.value(vec({9.0f, 9.0f}), result);
        EXPECT_EQ(components(result), (std::vector<float>{12, 102}));
        grid.changeValue(vec({2.9f, 2.4f}), vec({8.0f, 16.0f}), GridValueSetCell);
        grid.changeValue(vec({0.0f, 2.125f}), vec({8.0f, 16.0f}), GridValueSetDistributed);
        // The two writes overlap on point 1: the cell form adds (8, 16) to (1, 100) and gives (9,
        // 116), then the distributed form adds its share (3, 6) and gives (12, 122). The other
        // changed points, 0, 3 and 4, receive only their shares.
        EXPECT_EQ(allValues(grid), (std::vector<float>{3, 106, 12, 122, 2, 100, 11, 102, 12, 103, 12, 102}));
    }
}

// Reads and adding writes by position on grids of one to five axes and values of one to five
// components, at positions inside, on and outside the box, against multilinear interpolation
// written out in double precision.
TEST(SpaceGridTest, ReadsAndWritesByPositionMatchAReference)
{
    // The seed is fixed, so the same grids and positions come up in every run and a failing trial
    // can be repeated.
    std::mt19937 rng(4242u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const UVec counts[] = {uvec({7}), uvec({5, 4}), uvec({4, 3, 5}), uvec({3, 2, 3, 2}), uvec({2, 3, 2, 2, 2})};
    for (const UVec& count : counts)
    {
        const unsigned int dim = count.dim();
        // Axis d runs from -1 - d to 2 + d / 2, an extent of 3 + 1.5 d. Every axis thus has
        // another offset and scale, which exposes mixed-up axes, and no axis has an empty box,
        // which would refuse every position.
        FVec minPos(dim);
        FVec maxPos(dim);
        for (unsigned int d = 0; d < dim; ++d)
        {
            minPos[d] = -1.0f - float(d);
            maxPos[d] = 2.0f + 0.5f * float(d);
        }
        for (unsigned int valueDim : {1u, 3u, 5u})
        {
            SCOPED_TRACE(count.info().toStdString() + " of dimension " + std::to_string(valueDim));
            SpaceGrid grid(valueDim, count, minPos, maxPos);
            // The values are written straight into the field's flat storage, points times
            // components long, so that the setup does not rely on the write functions under test.
            for (unsigned int i = 0; i < grid.vectorField().vectorCount() * valueDim; ++i)
                grid.vectorField().values()[i] = 20.0f * unit(rng) - 10.0f;
            const unsigned int points = grid.vectorField().vectorCount();
            // Each component gets a different value, so that a write that confuses components
            // cannot pass.
            FVec value(valueDim);
            for (unsigned int c = 0; c < valueDim; ++c)
                value[c] = float(c + 1);

            for (int trial = 0; trial < 300; ++trial)
            {
                FVec position(dim);
                std::vector<double> coordinate(dim); // clamped grid coordinate
                for (unsigned int d = 0; d < dim; ++d)
                {
                    // For each axis on its own, one draw picks where the position falls: 10 %
                    // below the box, 10 % above it, 5 % on each corner exactly, and otherwise
                    // inside. With several axes this mixes clamped and unclamped coordinates in
                    // one position.
                    const float pick = unit(rng);
                    const float span = maxPos[d] - minPos[d];
                    position[d] = pick < 0.1f ? minPos[d] - span * unit(rng)
                                  : pick < 0.2f ? maxPos[d] + span * unit(rng)
                                  : pick < 0.25f ? minPos[d]
                                  : pick < 0.3f ? maxPos[d]
                                                : minPos[d] + span * unit(rng);
                    // The reference works from the corners in double precision and does not use
                    // the grid's own index scale, so an error in that scale is not copied into the
                    // expected values.
                    const double g = (double(position[d]) - minPos[d]) * (count[d] - 1) / span;
                    coordinate[d] = std::min(std::max(g, 0.0), double(count[d] - 1));
                }
                SCOPED_TRACE(position.info().toStdString());
                // Taken anew in each trial, because the grid is never reset and keeps the writes
                // of all earlier trials.
                const std::vector<float> before = allValues(grid);

                // every point's weight, and the point at or below the coordinate
                std::vector<double> weight(points, 1.0);
                unsigned int cell = 0;
                // A point's weight is the product over the axes of 1 minus its distance from the
                // coordinate, cut off at 0. At coordinate 1.25 on one axis, point 1 gets 0.75,
                // point 2 gets 0.25 and every other point 0. Going over all points instead of only
                // the surrounding ones is slow but needs no corner logic that could repeat a
                // mistake of the grid.
                for (unsigned int a = 0; a < points; ++a)
                {
                    const UVec index = grid.vectorField().calcIndex(a);
                    for (unsigned int d = 0; d < dim; ++d)
                        weight[a] *= std::max(0.0, 1.0 - std::fabs(coordinate[d] - index[d]));
                }
                // The stride of an axis is the product of the counts before it, found by dividing
                // from the last axis down. For counts (4, 3, 5) it goes 60 / 5 = 12, 12 / 3 = 4, 4
                // / 4 = 1, so coordinate (1.5, 2, 3.9) is point 1 + 2 * 4 + 3 * 12 = 45. The cast
                // rounds down because the coordinates are already clamped to 0 or more.
                for (unsigned int d = dim, stride = points; d-- > 0;)
                {
                    stride /= count[d];
                    cell += std::min(unsigned(coordinate[d]), count[d] - 1) * stride;
                }

                // Filled with 99, far outside the range of the grid's starting values, so a read
                // that skips a component or adds to the old content shows up.
                FVec result(valueDim, 99.0f);
                grid.value(position, result);
                for (unsigned int c = 0; c < valueDim; ++c)
                {
                    double expected = 0.0;
                    for (unsigned int a = 0; a < points; ++a)
                        expected += weight[a] * before[a * valueDim + c];
                    // A tolerance is needed because the grid works in floats and the reference
                    // sums in doubles.
                    ASSERT_NEAR(result[c], expected, 1e-4) << "component " << c;
                }

                grid.changeValue(position, value, GridValueSetCell);
                std::vector<float> after = allValues(grid);
                // All points are checked, not just the target, so a write that also touches a
                // neighbour fails. The comparison is exact because the cell form makes a single
                // float addition per component, which the expected value repeats.
                for (unsigned int a = 0; a < points; ++a)
                    for (unsigned int c = 0; c < valueDim; ++c)
                        ASSERT_EQ(after[a * valueDim + c], a == cell ? before[a * valueDim + c] + value[c] : before[a * valueDim + c])
                            << "cell write, point " << a;

                grid.changeValue(position, value, GridValueSetDistributed);
                const std::vector<float> spread = allValues(grid);
                for (unsigned int a = 0; a < points; ++a)
                    for (unsigned int c = 0; c < valueDim; ++c)
                        ASSERT_NEAR(spread[a * valueDim + c], after[a * valueDim + c] + weight[a] * value[c], 1e-4)
                            << "spread write, point " << a;
            }
        }
    }
}

// A result or a value that is one of the grid's own points is read and spread point by point,
// as the field's checked forms do with their own points: the result is zeroed before the corners
// are read, the value grows while it is spread.
TEST(SpaceGridTest, OwnPointsAsResultOrValue)
{
    std::mt19937 rng(515u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const UVec& count : {uvec({3, 2}), uvec({4, 3, 3}), uvec({3, 2, 2, 2})})
    {
        // grid coordinates equal positions, so the field's forms take the same positions
        const unsigned int dim = count.dim();
        // With the lower corner at 0 and the upper one at count - 1, the index scale is 1 on every
        // axis.
        FVec maxPos(dim);
        for (unsigned int d = 0; d < dim; ++d)
            maxPos[d] = float(count[d] - 1);
        for (unsigned int valueDim : {2u, 3u, 5u})
        {
            SCOPED_TRACE(count.info().toStdString() + " of dimension " + std::to_string(valueDim));
            SpaceGrid grid(valueDim, count, FVec(dim), maxPos);
            for (unsigned int i = 0; i < grid.vectorField().vectorCount() * valueDim; ++i)
                grid.vectorField().values()[i] = 20.0f * unit(rng) - 10.0f;
            // A quarter of the way along each axis puts the position in the first cell, so the
            // points around it have index 0 or 1 on each axis and every one has a weight above 0.
            const FVec position(dim, 0.25f);
            // the lower and the upper corner of the cell around the position
            for (unsigned int own : {0u, grid.vectorField().calcIndex(UVec(dim, 1u))})
            {
                SCOPED_TRACE("point " + std::to_string(own));
                // The copy is the reference: the same steps run on its field directly, while the
                // first grid goes through its own position functions. After every step both must
                // hold the same values.
                SpaceGrid field(grid);
                // These are references into the fields themselves, not copies, so the argument
                // shares its storage with a point that the call reads or writes. The upper corner
                // is number 1 + 3 = 4 for counts (3, 2) and 1 + 4 + 12 = 17 for (4, 3, 3).
                FVec& gridPoint = *grid.vectorField().vectors()[own];
                FVec& fieldPoint = *field.vectorField().vectors()[own];
                grid.value(position, gridPoint);
                field.vectorField().get(position, fieldPoint);
                EXPECT_EQ(allValues(grid), allValues(field)) << "read";
                grid.changeValue(position, gridPoint, GridValueSetDistributed);
                field.vectorField().add(position, fieldPoint);
                EXPECT_EQ(allValues(grid), allValues(field)) << "spread";
                grid.changeValue(position, gridPoint, GridValueSetCell);
                // The position lies in the first cell, so the cell form must hit linear index 0.
                // For the lower corner, the point is then added to itself.
                field.vectorField().add(0u, fieldPoint);
                EXPECT_EQ(allValues(grid), allValues(field)) << "cell write";
            }
        }
    }
}

TEST(SpaceGridTest, HandWorkedGridMappings)
{
    // Two coordinate systems meet here. The linear form scales by (points - 1) / extent and rounds
    // down to a grid point; the vector forms scale by points / extent and give the cell that holds
    // the position.
    const SpaceGrid grid = handGrid();
    // linear index of the grid point at or below, by grid coordinates
    struct Case
    {
        FVec position;
        unsigned int linear;
        std::vector<unsigned int> cells;
    };
    // For (2.9, 2.4) the grid coordinate (1.95, 0.8) rounds down to point (1, 0), number 1, while
    // the cell coordinate (3.9 * 3 / 4, 0.4 * 2 / 0.5) = (2.925, 1.6) falls in cell (2, 1). On the
    // upper corner the cell coordinate is (3, 2), one past the end, and is held at (2, 1). NaN
    // maps to 0 in these functions, although reads and writes by position refuse it.
    const std::vector<Case> cases = {
        {vec({2.9f, 2.4f}), 1, {2, 1}}, // g (1.95, 0.8); cells (2.925, 1.6)
        {vec({-1.0f, 2.0f}), 0, {0, 0}},
        {vec({-7.0f, -7.0f}), 0, {0, 0}},
        {vec({3.0f, 2.5f}), 5, {2, 1}},
        {vec({30.0f, 20.5f}), 5, {2, 1}},
        {vec({1.0f, 2.3f}), 1, {1, 1}}, // g (1, 0.6); cells (1.5, 1.2)
        {vec({kNaN, kNaN}), 0, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position.info().toStdString());
        unsigned int linear = 99;
        grid.position2index(c.position, linear);
        EXPECT_EQ(linear, c.linear);
        EXPECT_EQ(components(grid.position2index(c.position)), c.cells);
        UVec cells(3, 7u); // longer vectors keep their further components
        grid.position2index(c.position, cells);
        std::vector<unsigned int> expected = c.cells;
        expected.push_back(7u);
        EXPECT_EQ(components(cells), expected);
    }

    // A float target receives the cell coordinate before it is rounded down.
    FVec fractional(2);
    grid.position2index(vec({2.9f, 2.4f}), fractional);
    EXPECT_FLOAT_EQ(fractional[0], 2.925f);
    EXPECT_FLOAT_EQ(fractional[1], 1.6f);

    // cell centres: x = -1 + (i + 0.5) * 4 / 3, y = 2 + (j + 0.5) / 4
    EXPECT_EQ(components(grid.index2position(uvec({2, 1}))),
              (std::vector<float>{float(-1.0 + 2.5 * 4.0 / 3.0), 2.375f}));
    // Linear index 4 is cell (1, 1), whose centre is x = -1 + 1.5 * 4 / 3 = 1 and y = 2 + 1.5 / 4
    // = 2.375. In the next call, index 5 on the second axis would give 2 + 5.5 / 4 = 3.375, which
    // is cut to the upper corner 2.5.
    EXPECT_EQ(components(grid.index2position(4u)), (std::vector<float>{1.0f, 2.375f}));
    EXPECT_EQ(components(grid.index2position(vec({0.25f, 5.0f}))),
              (std::vector<float>{float(-1.0 + 0.75 * 4.0 / 3.0), 2.5f}));
}

// The edge cases of one axis from 0 to 10 with 11 points, where the two coordinate systems
// visibly differ.
TEST(SpaceGridTest, LineGridGridPointsAndCells)
{
    // At 5.5 the point at or below is number 5, but the cell coordinate is 5.5 * 11 / 10 = 6.05,
    // so the cell is 6. The upper corner would give 11 and is held at 10, the last cell.
    const SpaceGrid grid = lineGrid();
    unsigned int linear = 0;
    grid.position2index(vec({5.5f}), linear);
    EXPECT_EQ(linear, 5u);
    EXPECT_EQ(components(grid.position2index(vec({5.5f}))), std::vector<unsigned int>{6u});
    FVec fractional(1);
    grid.position2index(vec({5.5f}), fractional);
    EXPECT_FLOAT_EQ(fractional[0], 6.05f);
    grid.position2index(vec({10.0f}), fractional);
    EXPECT_EQ(fractional[0], 10.0f);
    grid.position2index(vec({-1.0f}), fractional);
    EXPECT_EQ(fractional[0], 0.0f);

    EXPECT_EQ(grid.index2position(uvec({6}))[0], float(65.0 / 11.0));
    EXPECT_EQ(grid.index2position(uvec({0}))[0], float(5.0 / 11.0));
    EXPECT_EQ(grid.index2position(6u)[0], float(65.0 / 11.0));
    // The centre of cell 11 would lie at 11.5 * 10 / 11, about 10.45, so the result is cut to the
    // upper corner. The largest unsigned value is included because adding 1 to it in unsigned
    // arithmetic would wrap to 0 and give a place near the lower corner.
    for (unsigned int past : {11u, 12u, 4294967295u})
    {
        EXPECT_EQ(grid.index2position(uvec({past}))[0], 10.0f);
        EXPECT_EQ(grid.index2position(vec({float(past)}))[0], 10.0f);
    }
    EXPECT_EQ(grid.index2position(vec({6.0f}))[0], float(65.0 / 11.0));
    // Index -0.5 plus the half step to the centre is exactly 0, the lower corner. Index -3 gives
    // -2.5 * 10 / 11, which stays outside the box.
    EXPECT_EQ(grid.index2position(vec({-0.5f}))[0], 0.0f); // no lower clamp
    EXPECT_LT(grid.index2position(vec({-3.0f}))[0], 0.0f);
}

// Float rounding of the index scale may carry a position on the upper corner just past the last
// grid point (here 3.00000024 on an axis of 4 points): the write still lands on the grid.
TEST(SpaceGridTest, RoundingAtTheUpperCornerStaysOnTheGrid)
{
    SpaceGrid grid(1, uvec({4}), vec({0.0f}), vec({1.30000007f}));
    // Guards the example itself: the test says something only while this product really rounds
    // above 3. If it no longer does, other numbers have to be chosen.
    ASSERT_GT(grid.indexScale()[0] * 1.30000007f, 3.0f) << "the example no longer rounds up";
    // The set puts 5 on the last point, number 3, and the distributed add puts its whole 2 there
    // as well, giving 7. Taken without clamping, the coordinate would give a small weight to a
    // point 4 that the axis does not have.
    grid.setValue(vec({1.30000007f}), vec({5.0f}), GridValueSetCell);
    grid.changeValue(vec({1.30000007f}), vec({2.0f}), GridValueSetDistributed);
    EXPECT_EQ(allValues(grid), (std::vector<float>{0, 0, 0, 7}));
    EXPECT_EQ(grid.value(vec({1.30000007f}))[0], 7.0f);
}

// Grids whose box is empty on an axis (max <= min) or that have an axis without points have no
// grid coordinate for any position: every read and write by position is refused and nothing
// changes.
TEST(SpaceGridTest, DegenerateGridsRefuseEveryReadAndWriteByPosition)
{
    struct Case
    {
        const char* name;
        SpaceGrid grid;
    };
    std::vector<Case> cases;
    // The flawed axis is the second in some cases and the first in others, with a sound axis
    // beside it, so checking only one axis would not be enough.
    cases.push_back({"max equals min", SpaceGrid(1, uvec({3, 3}), vec({0, 1}), vec({2, 1}))});
    cases.push_back({"max below min", SpaceGrid(1, uvec({3, 3}), vec({2, 0}), vec({0, 2}))});
    cases.push_back({"one point, empty box", SpaceGrid(1, uvec({1, 3}), vec({1, 0}), vec({1, 2}))});
    cases.push_back({"no points on an axis", SpaceGrid(1, uvec({3, 0}), vec({0, 0}), vec({2, 2}))});
    cases.push_back({"nan corner", SpaceGrid(1, uvec({3, 3}), vec({0, kNaN}), vec({2, 2}))});
    // The positions lie below, on, inside and above the boxes, some with a different side on each
    // axis. Clamping alone could turn many of them into an index, so each must be refused even
    // where a clamp would seem to settle it.
    const std::vector<FVec> positions = {vec({-5, -5}), vec({0, 0}), vec({1, 1}), vec({2, 2}), vec({0, 1}),
                                         vec({5, 5}), vec({1, 5}), vec({1, -5})};
    const QString outOfBounds = typeOf<MathException>("ERR_OUT_OF_BOUNDS");
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives the points a known value other than 0, so that a stray write changes the text
        // taken next. On the grid with an axis without points there is nothing to fill.
        c.grid.setValues(vec({4.0f}));
        const QString before = c.grid.info();
        for (const FVec& position : positions)
        {
            SCOPED_TRACE(position.info().toStdString());
            // The 9 must survive: a refused read may not clear or partly fill the caller's result
            // before it throws.
            FVec result(1, 9.0f);
            const std::vector<std::function<void()>> calls = {
                [&] { c.grid.value(position, result); },
                [&] { c.grid.value(position); },
                [&] { c.grid.setValue(position, vec({1}), GridValueSetCell); },
                [&] { c.grid.setValue(position, vec({1}), GridValueSetDistributed); },
                [&] { c.grid.changeValue(position, vec({1}), GridValueSetCell); },
                [&] { c.grid.changeValue(position, vec({1}), GridValueSetDistributed); },
            };
            for (const auto& call : calls)
            {
                zortest::Caught caught;
                // The exception is caught inside the captured call, so the capture ends normally
                // and also proves that the refusal prints nothing.
                EXPECT_EQ(printedBy([&] { caught = catchThrown<MathException>(call); }), "");
                ASSERT_TRUE(caught.thrown);
                EXPECT_EQ(caught.type, outOfBounds);
            }
            EXPECT_EQ(result[0], 9.0f);
        }
        EXPECT_EQ(c.grid.info(), before);
    }

    // the default grid has no points at all
    SpaceGrid empty;
    FVec result(1);
    EXPECT_TRUE(catchThrown<MathException>([&] { empty.value(vec({0}), result); }).thrown);
    EXPECT_TRUE(catchThrown<MathException>([&] { empty.setValue(vec({0}), vec({1}), GridValueSetCell); }).thrown);
    EXPECT_TRUE(catchThrown<MathException>([&] { empty.changeValue(vec({0}), vec({1}), GridValueSetDistributed); }).thrown);
}

// A position that is not a number has no grid coordinate either, on any grid.
TEST(SpaceGridTest, NotANumberPositionsAreRefused)
{
    SpaceGrid grid = handGrid();
    const QString outOfBounds = typeOf<MathException>("ERR_OUT_OF_BOUNDS");
    // NaN is tried on each axis in turn, since a check of the first axis alone would let the
    // second case through.
    for (const FVec& position : {vec({kNaN, 2.1f}), vec({0.0f, kNaN})})
    {
        FVec result(2);
        for (GridValueSetMode mode : {GridValueSetCell, GridValueSetDistributed})
        {
            EXPECT_EQ(catchThrown<MathException>([&] { grid.setValue(position, vec({1, 1}), mode); }).type, outOfBounds);
            EXPECT_EQ(catchThrown<MathException>([&] { grid.changeValue(position, vec({1, 1}), mode); }).type, outOfBounds);
        }
        EXPECT_EQ(catchThrown<MathException>([&] { grid.value(position, result); }).type, outOfBounds);
    }
    // The message reports the grid coordinate and not the position passed in: 2.1 on the second
    // axis appears as (2.1 - 2) * 2 = 0.2.
    expectThrownCode<MathException>([&] { grid.setValue(vec({kNaN, 2.1f}), vec({1, 1}), GridValueSetCell); }, "ERR_OUT_OF_BOUNDS",
                                    "index exceeds field size: fieldsize [          3          2 ] supplied [        nan        0.2 ]",
                                    "setValue", "zor_space_grid.cpp");
    EXPECT_EQ(allValues(grid), kHandValues);
}

// Arguments of the wrong size, indices off the grid and values of the wrong dimension are
// refused as the vector and the field report them, and change nothing.
TEST(SpaceGridTest, MisfitArgumentsAreRefused)
{
    SpaceGrid grid = handGrid();
    const FVec shortPosition = vec({0.5f});
    FVec result(2);
    unsigned int linear = 0;
    UVec shortCells(1);
    FVec shortFractional(1);
    const char* const vectorHeader = "zor_math_vector";
    const char* const fieldHeader = "zor_math_vector_field";
    const QString shortText = "index 1 out of bounds. max: 0";
    // The unknown mode with a short position still throws, so the position is examined before the
    // mode is. The short vectors fail on component 1, in the vector's own access check, while a
    // wrong value dimension is reported by the field. Cell and distributed writes reach different
    // field functions, which is why their texts differ for the same mistake.
    const std::vector<zortest::ErrorCase> cases = {
        {"value, short position", [&] { grid.value(shortPosition, result); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"value new, short position", [&] { grid.value(shortPosition); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"setValue, short position", [&] { grid.setValue(shortPosition, vec({1, 1}), GridValueSetCell); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"changeValue, short position", [&] { grid.changeValue(shortPosition, vec({1, 1}), GridValueSetDistributed); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"unknown mode, short position", [&] { grid.changeValue(shortPosition, vec({1, 1}), GridValueSetMode(5)); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"linear index, short position", [&] { grid.position2index(shortPosition, linear); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"cells, short position", [&] { grid.position2index(shortPosition); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"cells, short target", [&] { grid.position2index(vec({0, 0}), shortCells); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"fractional cells, short target", [&] { grid.position2index(vec({0, 0}), shortFractional); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"centres, short float index", [&] { grid.index2position(vec({0})); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"centres, short index", [&] { grid.index2position(uvec({0})); }, "ERR_OUT_OF_BOUNDS", shortText, "operator[]", vectorHeader},
        {"value, wrong result", [&] { FVec wide(3); grid.value(vec({0, 2}), wide); }, "ERR_DIMENSION_MISMATCH", "result dim 3 does not vector dim 2", "get", fieldHeader},
        {"setValue cell, wrong value", [&] { grid.setValue(vec({0, 2}), vec({1}), GridValueSetCell); }, "ERR_DIMENSION_MISMATCH", "vector dimension mismatch: expected 2 supplied 1", "set", fieldHeader},
        {"changeValue cell, wrong value", [&] { grid.changeValue(vec({0, 2}), vec({1}), GridValueSetCell); }, "ERR_DIMENSION_MISMATCH", "vector dimension mismatch: expected 2 supplied 1", "add", fieldHeader},
        {"setValue spread, wrong value", [&] { grid.setValue(vec({0, 2}), vec({1, 2, 3}), GridValueSetDistributed); }, "ERR_DIMENSION_MISMATCH", "value dim 3 does not match field vector dim 2", "set", fieldHeader},
        {"changeValue spread, wrong value", [&] { grid.changeValue(vec({0, 2}), vec({1}), GridValueSetDistributed); }, "ERR_DIMENSION_MISMATCH", "value dim 1 does not match field vector dim 2", "add", fieldHeader},
        {"grid index off the grid", [&] { grid.value(uvec({3, 0})); }, "ERR_OUT_OF_BOUNDS", "index [          3          0 ] exceeds field size [          3          2 ]", "calcIndex", fieldHeader},
        {"grid index of another dimension", [&] { grid.gridValue(uvec({0})); }, "ERR_DIMENSION_MISMATCH", "index dim 1 does not match field dim 2", "calcIndex", fieldHeader},
        {"linear index off the grid", [&] { grid.gridValue(6u); }, "ERR_OUT_OF_BOUNDS", "index out of bounds: max index 5 supplied index 6", "get", fieldHeader},
        {"set linear index off the grid", [&] { grid.setGridValue(6u, vec({1, 1})); }, "ERR_OUT_OF_BOUNDS", "index exceeds vector count: vector count 6 index 6", "set", fieldHeader},
        {"set grid index off the grid", [&] { grid.setGridValue(uvec({0, 2}), vec({1, 1})); }, "ERR_OUT_OF_BOUNDS", "index [          0          2 ] exceeds field size [          3          2 ]", "calcIndex", fieldHeader},
        {"setValues, wrong value", [&] { grid.setValues(vec({1})); }, "ERR_DIMENSION_MISMATCH", "value dim 1 does not match field vector dim 2", "set", fieldHeader},
        {"changeValues, wrong value", [&] { grid.changeValues(vec({1, 2, 3})); }, "ERR_DIMENSION_MISMATCH", "value dim 3 does not match field vector dim 2", "add", fieldHeader},
    };
    zortest::expectErrorCases<MathException>(cases);
    // All cases share one grid, so this single comparison covers every one of them.
    EXPECT_EQ(allValues(grid), kHandValues);
}

TEST(SpaceGridTest, WholeGridWrites)
{
    SpaceGrid grid = handGrid();
    // The change is added to each point: point 4 goes from (11, 101) to (12, 100). The set that
    // follows replaces the values and leaves nothing of the old ones.
    grid.changeValues(vec({1, -1}));
    EXPECT_EQ(allValues(grid), (std::vector<float>{1, 99, 2, 99, 3, 99, 11, 99, 12, 100, 13, 101}));
    grid.setValues(vec({5, 6}));
    EXPECT_EQ(allValues(grid), (std::vector<float>{5, 6, 5, 6, 5, 6, 5, 6, 5, 6, 5, 6}));

    // a field of the grid's shape is copied point by point
    grid.setValues(handGrid().vectorField());
    EXPECT_EQ(allValues(grid), kHandValues);
}

// A field of another shape is refused: the error text goes to standard output, nothing changes
// and nothing is thrown.
TEST(SpaceGridTest, SetValuesFromAFieldOfAnotherShapePrintsAndChangesNothing)
{
    struct Case
    {
        const char* name;
        VectorField<float> field;
        const char* message;
    };
    // The first two fields have six points of two values, just like the grid, so a comparison of
    // total sizes would accept them; the counts have to match axis by axis.
    const std::vector<Case> cases = {
        {"other counts", VectorField<float>(uvec({2, 3}), 2), "field size mismatch: expected"},
        {"other axes", VectorField<float>(uvec({3, 2, 1}), 2), "field dimension mismatch: expected 2 supplied 3"},
        {"other value dimension", VectorField<float>(uvec({3, 2}), 3), "vector dimension mismatch: expected 2 supplied 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpaceGrid grid = handGrid();
        const std::string printed = printedBy([&] { grid.setValues(c.field); });
        // Only the beginning is compared, because the message for other counts goes on with the
        // sizes and the text after it contains a line number that moves with the source.
        const std::string head = "type: " + typeOf<MathException>("ERR_DIMENSION_MISMATCH").toStdString() +
            "\nmessage: " + c.message;
        EXPECT_EQ(printed.substr(0, head.size()), head);
        EXPECT_NE(printed.find("\nfunction: operator=\nlinenumber: "), std::string::npos) << printed;
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back(), '\n');
        // Exactly five lines, the last one ended too: a second report or a missing line end would
        // change the count.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 5) << printed;
        EXPECT_EQ(allValues(grid), kHandValues);
    }
}

// The linear index where a cast of the scaled offset would go wrong: a box so thin that the
// scale overflows to infinity, an axis without points (negative scale, its last point wraps),
// an empty box (infinite scale) and a box crossing zero.
TEST(SpaceGridTest, LinearIndexOnDegenerateAxes)
{
    struct Case
    {
        const char* name;
        SpaceGrid grid;
        FVec position;
        unsigned int linear;
    };
    // In the first case the offset times an infinite scale is infinite and is held at point 2; the
    // second axis adds 1 * 3, giving 5. On the lower corner the product is 0 times infinity, a
    // NaN, and the result must be 0. On the upper corner of the axis without points, 0 - 1 wraps
    // to 4294967295. In the empty box the position is on both corners at once, and the last point,
    // 3, is the answer.
    const std::vector<Case> cases = {
        {"overflowing scale, inside", SpaceGrid(1, uvec({3, 2}), vec({0.0f, 0.0f}), vec({1.0e-40f, 1.0f})), vec({5.0e-41f, 1.0f}), 5u},
        {"overflowing scale, on the lower corner", SpaceGrid(1, uvec({3, 2}), vec({0.0f, 0.0f}), vec({1.0e-40f, 1.0f})), vec({0.0f, 0.5f}), 0u},
        {"axis without points, inside", SpaceGrid(1, uvec({0, 3}), vec({0.0f, 0.0f}), vec({1.0f, 2.0f})), vec({0.5f, 1.0f}), 0u},
        {"axis without points, on its upper corner", SpaceGrid(1, uvec({0, 3}), vec({0.0f, 0.0f}), vec({1.0f, 2.0f})), vec({1.0f, 1.0f}), 4294967295u},
        {"empty box", SpaceGrid(1, uvec({4}), vec({2.0f}), vec({2.0f})), vec({2.0f}), 3u},
        {"box across zero, just above the lower corner", SpaceGrid(1, uvec({5}), vec({-2.0f}), vec({2.0f})), vec({-1.9f}), 0u},
        {"box across zero, past the middle", SpaceGrid(1, uvec({5}), vec({-2.0f}), vec({2.0f})), vec({0.5f}), 2u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned int linear = 99;
        c.grid.position2index(c.position, linear);
        EXPECT_EQ(linear, c.linear);
    }
}

TEST(SpaceGridTest, CornersMoveAndTheIndexScaleFollows)
{
    SpaceGrid grid = lineGrid();
    // Doubling the extent halves the scale: 10 / 20 = 0.5, so position 10 is point 5. After the
    // lower corner moves to 10 the scale is 10 / 10 = 1, and 13.5 lies 3.5 above it, giving point
    // 3.
    grid.setMaxPos(vec({20.0f}));
    EXPECT_EQ(components(grid.indexScale()), std::vector<float>{0.5f});
    unsigned int linear = 0;
    grid.position2index(vec({10.0f}), linear);
    EXPECT_EQ(linear, 5u);
    grid.setMinPos(vec({10.0f}));
    EXPECT_EQ(components(grid.indexScale()), std::vector<float>{1.0f});
    grid.position2index(vec({13.5f}), linear);
    EXPECT_EQ(linear, 3u);

    // Taken after the moves, so the comparison at the end shows that a refused corner alters
    // neither the corners nor the scale derived from them.
    const SpaceGrid before(grid);
    expectThrownCode<MathException>([&] { grid.setMinPos(vec({0, 0})); }, "ERR_DIMENSION_MISMATCH",
                                    "dimension mismatch, dimension expected 1 dimension supplied 2", "operator=", "zor_math_vector.h");
    expectThrownCode<MathException>([&] { grid.setMaxPos(vec({})); }, "ERR_DIMENSION_MISMATCH",
                                    "dimension mismatch, dimension expected 1 dimension supplied 0", "operator=", "zor_math_vector.h");
    expectSameGrid(grid, before);
}

TEST(SpaceGridTest, CopiesAreDeepAndAssignmentCopiesEverything)
{
    const SpaceGrid original = handGrid();
    SpaceGrid copy(original);
    expectSameGrid(copy, original);
    // Writing to the copy and looking at the original shows that the two share no storage.
    copy.setGridValue(0u, vec({-1, -1}));
    EXPECT_EQ(allValues(original), kHandValues);

    SpaceGrid target(2, uvec({3, 2}), vec({0, 0}), vec({1, 1}));
    target = original;
    expectSameGrid(target, original);
    SpaceGrid& same = target;
    // Assigning a grid to itself through a second name must leave its values in place.
    target = same;
    expectSameGrid(target, original);
}

// Assignment from a grid of another shape raises what the failing copy raises (corner first,
// then the field) and leaves the target whole: corners, index scale and values as they were.
TEST(SpaceGridTest, AssignmentFromAnotherShapeChangesNothing)
{
    const SpaceGrid source = handGrid();
    struct Case
    {
        const char* name;
        SpaceGrid target;
    };
    // The cases fail at different stages. Those with a corner of another length fail on that
    // corner, the default grid on its lower corner since it has one component instead of two, and
    // the remaining ones only at the field. The case with six points on one axis has the same
    // number of points and values as the source, so only the axes tell them apart.
    std::vector<Case> cases;
    cases.push_back({"other counts, same corners", SpaceGrid(2, uvec({4, 2}), vec({0, 0}), vec({1, 1}))});
    cases.push_back({"other value dimension", SpaceGrid(3, uvec({3, 2}), vec({0, 0}), vec({1, 1}))});
    cases.push_back({"lower corner of another dimension", SpaceGrid(2, uvec({3, 2}), vec({0, 0, 0}), vec({1, 1}))});
    cases.push_back({"upper corner of another dimension", SpaceGrid(2, uvec({3, 2}), vec({0, 0}), vec({1, 1, 1}))});
    cases.push_back({"other axes, corners alike", SpaceGrid(2, uvec({6}), vec({0, 0}), vec({1, 1}))});
    cases.push_back({"default grid", SpaceGrid()});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The 3s differ from the source's values, so a partial copy would be visible. The default
        // grid has no points to fill.
        if (c.target.vectorField().vectorCount() > 0)
            c.target.setValues(FVec(c.target.valueDim(), 3.0f));
        const SpaceGrid before(c.target);

        // what the copies of the corners and of the field raise on their own
        zortest::Caught expected = catchThrown<MathException>([&] { FVec minPos(before.minPos()); minPos = source.minPos(); });
        if (!expected.thrown)
            expected = catchThrown<MathException>([&] { FVec maxPos(before.maxPos()); maxPos = source.maxPos(); });
        if (!expected.thrown)
            expected = catchThrown<MathException>([&] { VectorField<float> field(before.vectorField()); field = source.vectorField(); });
        ASSERT_TRUE(expected.thrown);

        const zortest::Caught caught = catchThrown<MathException>([&] { c.target = source; });
        ASSERT_TRUE(caught.thrown);
        EXPECT_EQ(caught.type, expected.type);
        EXPECT_EQ(caught.message, expected.message);
        EXPECT_EQ(caught.function, expected.function);
        // The corners copy without error in some of the cases before the field is refused, so
        // assigning them straight into the target would leave it with the source's box and its own
        // values.
        expectSameGrid(c.target, before);
    }
}

TEST(SpaceGridTest, RecordRoundTrip)
{
    std::vector<SpaceGrid> grids = {handGrid(), lineGrid(), SpaceGrid(3, uvec({4, 3, 2}), vec({-1, 0, 5}), vec({1, 0.3f, 6}))};
    grids[1].setValues(vec({0.25f}));
    // Sevenths have no exact float form and 1e-30 is far below the other values, so a record that
    // rounded, or passed through short text, would not give equal values back.
    for (unsigned int i = 0; i < grids[2].vectorField().vectorCount(); ++i)
        grids[2].setGridValue(i, vec({float(i), -float(i) / 7.0f, 1e-30f}));
    for (const SpaceGrid& grid : grids)
    {
        // Only the start of the text labels the trace, since the full text has a line for every
        // point.
        SCOPED_TRACE(grid.info().left(40).toStdString());
        const SerializeData record = grid.serialize("configB");
        EXPECT_EQ(record.textValue("className").toStdString(), "SpaceGrid");
        EXPECT_EQ(record.textValue("configName").toStdString(), "configB");

        std::unique_ptr<zor::serialize::Serializable> rebuilt(SpaceGrid::deSerialize(record));
        const SpaceGrid* read = dynamic_cast<const SpaceGrid*>(rebuilt.get());
        // ASSERT ends the test here if the object has another type, before the pointer is followed
        // below.
        ASSERT_NE(read, nullptr);
        expectSameGrid(*read, grid);
        EXPECT_EQ(read->info(), grid.info());

        // the same through the factory table, by the record's class name
        std::unique_ptr<zor::serialize::Serializable> created(SerializeManager::get()->create(record));
        ASSERT_NE(dynamic_cast<const SpaceGrid*>(created.get()), nullptr);
        expectSameGrid(*dynamic_cast<const SpaceGrid*>(created.get()), grid);
    }
}

TEST(SpaceGridTest, FactoryIsRegisteredWhileTheLibraryIsLoaded)
{
    // The class name is also the key in the factory table and the text in each record, so changing
    // it would leave existing records without a reader.
    EXPECT_EQ(SpaceGrid::sClassName.toStdString(), "SpaceGrid");
    EXPECT_TRUE(SerializeManager::get()->contains("SpaceGrid"));
}

// A record built value by value; each entry replaces or drops one value of a valid record.
struct RecordValue
{
    // The kind decides which one of the members below is used when the record is built; the others
    // stay empty or 0.
    SerializeData::Kind kind;
    QString text;
    unsigned int number;
    std::vector<float> reals;
    std::vector<unsigned int> uints;
};

using RecordValues = std::vector<std::pair<QString, RecordValue>>;

// These four helpers fill the member that belongs to the kind, so a value cannot be labelled with
// one kind and stored as another by mistake.
RecordValue uintValue(unsigned int pValue) { return {SerializeData::UIntKind, {}, pValue, {}, {}}; }
RecordValue realsValue(std::vector<float> pValues) { return {SerializeData::RealArrayKind, {}, 0, std::move(pValues), {}}; }
RecordValue uintsValue(std::vector<unsigned int> pValues) { return {SerializeData::UIntArrayKind, {}, 0, {}, std::move(pValues)}; }
RecordValue textValue(const QString& pValue) { return {SerializeData::TextKind, pValue, 0, {}, {}}; }

// the hand-worked grid's record
RecordValues handRecord()
{
    // Names, order and values are those that serialize writes for the hand-worked grid, except for
    // the configuration name, which the reader ignores.
    return {{"className", textValue("SpaceGrid")}, {"configName", textValue("c")}, {"valueDim", uintValue(2)}, {"gridDim", uintValue(2)}, {"minPos", realsValue({-1, 2})}, {"maxPos", realsValue({3, 2.5f})}, {"subdivisionCount", uintsValue({3, 2})}, {"vectorData", realsValue(kHandValues)}};
}

// Works on its own copy of the list and returns it, so calls can be nested to replace several
// values. It keeps the position of the entry; a name that is not in the list changes nothing and
// adds nothing.
RecordValues with(RecordValues pValues, const QString& pName, const RecordValue& pValue)
{
    for (auto& value : pValues)
        if (value.first == pName)
            value.second = pValue;
    return pValues;
}

// Keeps the order of the remaining entries. A name that is not in the list simply gives the full
// list back.
RecordValues without(RecordValues pValues, const QString& pName)
{
    RecordValues kept;
    for (auto& value : pValues)
        if (value.first != pName)
            kept.push_back(value);
    return kept;
}

SerializeData build(const RecordValues& pValues)
{
    SerializeData record;
    for (const auto& value : pValues)
    {
        const RecordValue& v = value.second;
        // Array lengths are taken from the vectors, so a record is always consistent in itself;
        // the flaws tested below lie between its values, not within one.
        switch (v.kind)
        {
        case SerializeData::TextKind: record.add(value.first, v.text); break;
        case SerializeData::UIntKind: record.add(value.first, v.number); break;
        case SerializeData::RealArrayKind: record.add(value.first, unsigned(v.reals.size()), v.reals.data()); break;
        case SerializeData::UIntArrayKind: record.add(value.first, unsigned(v.uints.size()), v.uints.data()); break;
        }
    }
    return record;
}

TEST(SpaceGridTest, HandWrittenRecordIsRead)
{
    std::unique_ptr<zor::serialize::Serializable> read(SpaceGrid::deSerialize(build(handRecord())));
    expectSameGrid(dynamic_cast<const SpaceGrid&>(*read), handGrid());
    // "className" and "configName" are not read
    std::unique_ptr<zor::serialize::Serializable> bare(SpaceGrid::deSerialize(build(without(without(handRecord(), "className"), "configName"))));
    expectSameGrid(dynamic_cast<const SpaceGrid&>(*bare), handGrid());
    // a count of 0 on one axis makes a grid without points, whatever the other counts
    std::unique_ptr<zor::serialize::Serializable> empty(SpaceGrid::deSerialize(
        build(with(with(handRecord(), "subdivisionCount", uintsValue({0, 4294967295u})), "vectorData", realsValue({})))));
    EXPECT_EQ(dynamic_cast<const SpaceGrid&>(*empty).vectorField().vectorCount(), 0u);
}

// Every refused record gives "ERR_DESERIALIZE" naming the problem, raised by the reader before
// any grid is built from the counts it names.
TEST(SpaceGridTest, RefusedRecords)
{
    // The grid needs 3 * 2 * 2 = 12 values; the two lists hold 11 and 13, one off on either side.
    std::vector<float> valuesFewer(kHandValues.begin(), kHandValues.end() - 1);
    std::vector<float> valuesMore(kHandValues);
    valuesMore.push_back(0.0f);
    const RecordValue noValues = realsValue({});
    struct Case
    {
        const char* name;
        RecordValues values;
        QString message;
    };
    // The limit is 2^28 = 268435456. With 65535 x 65535 points the value dimension 0 makes the
    // expected number of values 0, matching the empty array, so only the point limit refuses it.
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and would match as well. 16384 x 16384 is
    // exactly 2^28 points, still allowed, but two values each exceed the limit. Where several
    // arrays disagree with the grid dimension, minPos is the one reported.
    const std::vector<Case> cases = {
        {"one value fewer", with(handRecord(), "vectorData", realsValue(valuesFewer)), "invalid size of vector data array"},
        {"one value more", with(handRecord(), "vectorData", realsValue(valuesMore)), "invalid size of vector data array"},
        {"other value dimension", with(handRecord(), "valueDim", uintValue(3)), "invalid size of vector data array"},
        {"short lower corner", with(handRecord(), "minPos", realsValue({-1})), "minPos holds 1 values for grid dimension 2"},
        {"long upper corner", with(handRecord(), "maxPos", realsValue({3, 2.5f, 1})), "maxPos holds 3 values for grid dimension 2"},
        {"short counts", with(handRecord(), "subdivisionCount", uintsValue({6})), "subdivisionCount holds 1 values for grid dimension 2"},
        {"grid dimension above the arrays", with(handRecord(), "gridDim", uintValue(3)), "minPos holds 2 values for grid dimension 3"},
        {"grid dimension 0", with(handRecord(), "gridDim", uintValue(0)), "minPos holds 2 values for grid dimension 0"},
        {"no points' values but 65535 x 65535 points",
         with(with(with(handRecord(), "valueDim", uintValue(0)), "subdivisionCount", uintsValue({65535, 65535})), "vectorData", noValues),
         "subdivision counts 65535 65535 give more than 268435456 grid points"},
        {"counts whose product wraps in 32 and 64 bits",
         with(with(with(with(with(handRecord(), "gridDim", uintValue(3)), "minPos", realsValue({0, 0, 0})), "maxPos", realsValue({1, 1, 1})),
                   "subdivisionCount", uintsValue({4294967295u, 4294967295u, 4294967295u})),
              "vectorData", noValues),
         "subdivision counts 4294967295 4294967295 4294967295 give more than 268435456 grid points"},
        {"counts whose product is 2^32", with(with(handRecord(), "subdivisionCount", uintsValue({65536, 65536})), "vectorData", noValues),
         "subdivision counts 65536 65536 give more than 268435456 grid points"},
        {"points within the limit, values beyond it",
         with(with(handRecord(), "subdivisionCount", uintsValue({16384, 16384})), "vectorData", noValues),
         "268435456 grid points of 2 values give more than 268435456 values"},
        {"grid without points, value dimension beyond the limit",
         with(with(with(handRecord(), "valueDim", uintValue(268435457u)), "subdivisionCount", uintsValue({0, 3})), "vectorData", noValues),
         "value dimension 268435457 exceeds 268435456"},
        {"no grid dimension", without(handRecord(), "gridDim"), "no value named gridDim in the record"},
        {"no value dimension", without(handRecord(), "valueDim"), "no value named valueDim in the record"},
        {"no lower corner", without(handRecord(), "minPos"), "no value named minPos in the record"},
        {"no upper corner", without(handRecord(), "maxPos"), "no value named maxPos in the record"},
        {"no counts", without(handRecord(), "subdivisionCount"), "no value named subdivisionCount in the record"},
        {"no values", without(handRecord(), "vectorData"), "no value named vectorData in the record"},
        {"grid dimension as text", with(handRecord(), "gridDim", textValue("2")), "value gridDim is of kind text, not unsigned"},
        {"lower corner as unsigned array", with(handRecord(), "minPos", uintsValue({0, 2})), "value minPos is of kind unsigned array, not float array"},
        {"counts as float array", with(handRecord(), "subdivisionCount", realsValue({3, 2})), "value subdivisionCount is of kind float array, not unsigned array"},
        {"values as unsigned", with(handRecord(), "vectorData", uintValue(12)), "value vectorData is of kind unsigned, not float array"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SerializeData record = build(c.values);
        // The static reader, the constructor and the factory must all refuse the record with the
        // same error, so none of them may skip a check or wrap the exception in another.
        for (int way = 0; way < 3; ++way)
        {
            // The deletes matter only if a call does not throw as it should; the object is then
            // freed and the test fails on the missing exception. The third way sets the class
            // name, by which the factory finds the reader.
            const std::function<void()> read[] = {
                [&] { delete SpaceGrid::deSerialize(record); },
                [&] { SpaceGrid grid(record); },
                [&] { delete SerializeManager::get()->create(build(with(c.values, "className", textValue("SpaceGrid")))); },
            };
            expectThrown<SerializeException>(read[way], "ERR_DESERIALIZE", c.message, "SpaceGrid", "zor_space_grid.cpp");
        }
    }
}

} // namespace
