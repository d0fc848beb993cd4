/*
 * Checks a grid of points that each hold a small float vector: its shape and strides, its index
 * maps, point and whole-field access, its value array, and reads and writes at fractional
 * positions. Most tests walk a table of inputs with the expected values, or with the expected
 * code, message and raising function of a refusal. Fields start out either with numbered points,
 * so that a misplaced value is recognised, or with unit vectors, so that an interpolated read
 * returns the weights themselves. Copies of the points taken before an operation are compared
 * afterwards, which shows that a refused call wrote nothing and that a write stayed within its
 * points. Later tests lean on earlier ones, for instance on a new field being zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "zor_math_exception.h"
#include "zor_math_vector.h"
#include "zor_math_vector2.h"
#include "zor_math_vector_field.h"
#include "zor_test_exceptions.h"
#include "zor_test_output.h"
#include "zor_test_qstring.h"
#include "zor_test_vectors.h"

using zor::math::MathException;
using zor::math::Vector;
using zor::math::Vector2;
using zor::math::VectorField;
using zortest::Caught;
using zortest::expectThrownCode;

namespace
{

// Used directly where an error does not come from the field's own header. The test of a fixed
// two-element result looks only at whether something was thrown and by which function, while
// expectError would also demand a code, a message and the field's header.
const auto catchMath = zortest::catchThrown<MathException>;

using Field = VectorField<float>;
using UVec = Vector<unsigned int>;
using FVec = Vector<float>;

// NaN compares unequal to everything, itself included. A point holding it must be checked with
// std::isnan instead of ==, and a range check has to be written so that a comparison that comes
// out false refuses the position.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every error of the field is raised in its own header.
void expectError(const std::function<void()>& pCall, const char* pCode, const QString& pMessage,
                 const char* pFunction)
{
    // The header is fixed here and the callers supply the rest. An error that a vector raises by
    // itself therefore does not pass for one of the field's, even when code and message agree.
    expectThrownCode<MathException>(pCall, pCode, pMessage, pFunction, "zor_math_vector_field.h");
}

// Every point a of the field holds (a + 1, 10 * (a + 1)), so every point differs.
Field numberedField(const UVec& pSize)
{
    // Counting from 1 keeps the filled points apart from the zero vector of a new field, so a
    // point that a copy missed shows up. The factor of ten tells the two components apart. Point 5
    // holds (6, 60) and point 11 holds (12, 120).
    Field field(pSize, 2);
    for (unsigned int a = 0; a < field.vectorCount(); ++a)
        field.set(a, vec({float(a + 1), float(10 * (a + 1))}));
    return field;
}

// A field whose point a holds the unit vector e_a: an interpolated read then gives the weight
// of every point directly.
Field unitField(const UVec& pSize)
{
    // The vectors need as many components as the field has points, and that count is known only
    // once a field has multiplied its axes. The probe has vectors of dimension 0, so it serves for
    // counting alone. Size (4, 3) gives 12 points, and the real field then holds 12 * 12 = 144
    // floats.
    Field probe(pSize, 0);
    Field field(pSize, probe.vectorCount());
    // Only component a of point a is written. The other components rely on a new field being zero;
    // anything else there would be added to the weights that a read returns.
    for (unsigned int a = 0; a < field.vectorCount(); ++a)
        field.vectors()[a]->values()[a] = 1.0f;
    return field;
}

// Copies each point into a vector of its own, although get() hands out a reference into the field.
// Later writes to the field therefore leave the snapshot as it was, which the before and after
// comparisons depend on.
std::vector<FVec> snapshot(const Field& pField)
{
    std::vector<FVec> values;
    for (unsigned int a = 0; a < pField.vectorCount(); ++a)
        values.push_back(pField.get(a));
    return values;
}

// Compares with ==, so values must match exactly and a point holding NaN would fail even if
// unchanged. Tests that put NaN into a field compare the other points one by one instead.
void expectValues(const Field& pField, const std::vector<FVec>& pValues)
{
    // Guards the indexing below: with a different count the loop could run past the end of
    // pValues. The assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(pField.vectorCount(), pValues.size());
    for (unsigned int a = 0; a < pField.vectorCount(); ++a)
        EXPECT_TRUE(pField.get(a) == pValues[a]) << "point " << a << ": " << pField.get(a).info().toStdString();
}

// Returns what the write prints, and the write itself stays in pField, so a caller can compare the
// points afterwards. The float position selects the distributing form of set, not the one that
// takes a grid index.
std::string traceOfSet(Field& pField, const FVec& pPosition, const FVec& pValue)
{
    return zortest::printedBy([&] { pField.set(pPosition, pValue); });
}

// ---------------------------------------------------------------------------------------------
// Storage and shape

TEST(VectorFieldShape, CountsStridesAndZeroVectors)
{
    // The offset of an axis is the product of the counts of the axes below it, and the point count
    // is the product of them all. For (2, 3, 4) the offsets are 1, 2 and 2 * 3 = 6, and the count
    // is 24.
    struct Case
    {
        UVec size;
        unsigned int vectorDim;
        unsigned int count;
        UVec offsets;
    };
    // Without axes the product is empty, which makes one point and no offsets. A zero axis makes
    // the count 0 and also the offsets of the axes above it, while those up to the axis itself
    // keep their value: (3, 0, 2) gives 1, 3 and 3 * 0 = 0.
    const Case cases[] = {
        {uvec({4, 3}), 2, 12, uvec({1, 4})},
        {uvec({2, 3, 4}), 3, 24, uvec({1, 2, 6})},
        {uvec({5}), 1, 5, uvec({1})},
        {uvec({}), 2, 1, uvec({})},
        {uvec({0, 3}), 2, 0, uvec({1, 0})},
        {uvec({3, 0, 2}), 4, 0, uvec({1, 3, 0})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.info().toStdString());
        const Field field(c.size, c.vectorDim);
        EXPECT_EQ(field.vectorCount(), c.count);
        EXPECT_EQ(field.fieldDim(), c.size.dim());
        EXPECT_EQ(field.vectorDim(), c.vectorDim);
        EXPECT_TRUE(field.size() == c.size);
        EXPECT_TRUE(field.indexOffset() == c.offsets);
        // Every point of a new field must be the zero vector. For the shapes with a zero axis the
        // loop does not run, and the checks above are all there is.
        for (unsigned int a = 0; a < field.vectorCount(); ++a)
            EXPECT_TRUE(*field.vectors()[a] == FVec(c.vectorDim)) << "point " << a;
    }
}

TEST(VectorFieldShape, PointCountThatOverflowsIsRefused)
{
    // The first product is 2^32, one more than an unsigned int holds, and would wrap to 0; the
    // second would wrap to 4294967294. A count computed without an overflow check would therefore
    // look like a plausible field size.
    const UVec sizes[] = {
        uvec({65536, 65536}),
        uvec({4294967295u, 2}),
        // no points, but the stride of the last axis does not fit
        uvec({65536, 65536, 0}),
    };
    for (const UVec& size : sizes)
    {
        SCOPED_TRACE(size.info().toStdString());
        expectError([&] { Field field(size, 1); }, "ERR_OUT_OF_BOUNDS",
                    QString("field size %1 exceeds the maximum point count 4294967295").arg(size.info()),
                    "VectorField");
    }
    // the largest counts that fit are taken; with a zero axis first nothing is allocated
    const Field empty(uvec({0, 65536, 65536}), 1);
    // The place of the zero axis decides. Here the offsets run 1, 1 * 0 and 0 * 65536, which all
    // fit, while with the zero axis last the product 65536 * 65536 is reached before the zero.
    EXPECT_EQ(empty.vectorCount(), 0u);
    EXPECT_TRUE(empty.indexOffset() == uvec({1, 0, 0}));
}

TEST(VectorFieldShape, CopyIsDeepAndIndependent)
{
    Field source = numberedField(uvec({4, 3}));
    Field copy(source);
    EXPECT_TRUE(copy.size() == source.size());
    EXPECT_EQ(copy.vectorDim(), 2u);
    expectValues(copy, snapshot(source));
    // Equal values alone would also hold for two fields sharing their vectors, so the addresses
    // are compared as well. The write to the copy further down then shows that the values are
    // separate too.
    for (unsigned int a = 0; a < copy.vectorCount(); ++a)
        EXPECT_NE(copy.vectors()[a], source.vectors()[a]);

    const std::vector<FVec> before = snapshot(source);
    copy.set(5, vec({-1, -1}));
    expectValues(source, before);
}

// ---------------------------------------------------------------------------------------------
// Index maps

TEST(VectorFieldIndex, GridToAbsolute)
{
    const Field field(uvec({4, 3}), 2);
    struct Case
    {
        UVec index;
        unsigned int absIndex;
    };
    // Axis 0 runs fastest, so on a (4, 3) field the point (x, y) has the number x + 4 * y. The
    // last point (3, 2) is 3 + 8 = 11.
    const Case cases[] = {
        {uvec({0, 0}), 0}, {uvec({3, 0}), 3}, {uvec({0, 1}), 4}, {uvec({1, 1}), 5}, {uvec({3, 2}), 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(field.calcIndex(c.index), c.absIndex) << c.index.info().toStdString();
}

TEST(VectorFieldIndex, GridIndexOutsideOnAnyAxisIsRefused)
{
    const Field field(uvec({4, 3}), 2);
    // an index out on one axis only would otherwise name another point ((4, 0) is (0, 1))
    const UVec outside[] = {uvec({4, 0}), uvec({4, 2}), uvec({0, 3}), uvec({4, 3}), uvec({4294967295u, 0})};
    // A check of the resulting number alone would miss some of these: (4, 0) gives 4, which is a
    // valid point number. The largest unsigned value guards against a comparison that adds one to
    // the index first, since that sum wraps to 0.
    for (const UVec& index : outside)
    {
        SCOPED_TRACE(index.info().toStdString());
        expectError([&] { field.calcIndex(index); }, "ERR_OUT_OF_BOUNDS",
                    QString("index %1 exceeds field size %2").arg(index.info(), field.size().info()), "calcIndex");
    }
    // Spells the message out, while the loop builds it with info() and would follow a change of
    // that layout unnoticed. Each number takes a width of eleven characters.
    expectError([&] { field.calcIndex(uvec({4, 3})); }, "ERR_OUT_OF_BOUNDS",
                "index [          4          3 ] exceeds field size [          4          3 ]", "calcIndex");
}

TEST(VectorFieldIndex, GridIndexOfWrongDimensionIsRefusedFirst)
{
    const Field field(uvec({4, 3}), 2);
    // This index is wrong in two ways, in its number of axes and in its range. Reporting the
    // dimension shows that it is checked first, before any component is compared with an axis that
    // may not exist.
    expectError([&] { field.calcIndex(uvec({9, 9, 9})); }, "ERR_DIMENSION_MISMATCH",
                "index dim 3 does not match field dim 2", "calcIndex");
    expectError([&] { field.calcIndex(uvec({})); }, "ERR_DIMENSION_MISMATCH",
                "index dim 0 does not match field dim 2", "calcIndex");
}

TEST(VectorFieldIndex, AbsoluteToGridIsExact)
{
    struct Case
    {
        UVec size;
        unsigned int absIndex;
        UVec index;
    };
    // The conversion divides by the offsets from the highest axis down and passes on the
    // remainder. For (3, 5, 7) the offsets are 1, 3 and 15: 104 / 15 is 6 with 14 left, 14 / 3 is
    // 4 with 2 left, which gives (2, 4, 6).
    const Case cases[] = {
        {uvec({4, 3}), 11, uvec({3, 2})},
        {uvec({4, 3}), 4, uvec({0, 1})},
        // not range checked: the surplus goes to the highest axis
        {uvec({4, 3}), 12, uvec({0, 3})},
        // a single-precision reciprocal of 41 would give (41, 0)
        {uvec({41, 2}), 41, uvec({0, 1})},
        {uvec({41, 2}), 81, uvec({40, 1})},
        {uvec({3, 5, 7}), 104, uvec({2, 4, 6})},
        {uvec({}), 0, uvec({})},
    };
    for (const Case& c : cases)
    {
        const Field field(c.size, 1);
        SCOPED_TRACE(c.size.info().toStdString() + " at " + std::to_string(c.absIndex));
        EXPECT_TRUE(field.calcIndex(c.absIndex) == c.index) << field.calcIndex(c.absIndex).info().toStdString();
    }
}

TEST(VectorFieldIndex, RoundTripOverEveryPoint)
{
    // Axes of a single point repeat an offset: (1, 6, 1, 3) has 1, 1, 6 and 6. Point 5 must come
    // out as (0, 5, 0, 0), so the order in which the axes take their share matters.
    const UVec sizes[] = {uvec({41, 2}), uvec({4, 3}), uvec({3, 5, 7}), uvec({97}), uvec({1, 6, 1, 3})};
    for (const UVec& size : sizes)
    {
        SCOPED_TRACE(size.info().toStdString());
        const Field field(size, 1);
        // One result vector serves all points of a field, so whatever the previous point left in
        // it must be overwritten on each axis, also where the new component is 0.
        UVec index(field.fieldDim());
        for (unsigned int a = 0; a < field.vectorCount(); ++a)
        {
            field.calcIndex(a, index);
            ASSERT_TRUE(index < size) << a << ": " << index.info().toStdString();
            ASSERT_EQ(field.calcIndex(index), a);
        }
    }
}

TEST(VectorFieldIndex, GivenResultVectorResizedOnlyWhenNeeded)
{
    const Field field(uvec({4, 3}), 1);

    // Starts with five elements of 7, so both a wrong length and a leftover value would show.
    // Point 6 is 2 + 1 * 4, which gives (2, 1).
    UVec wrongDim(5, 7u);
    field.calcIndex(6, wrongDim);
    EXPECT_TRUE(wrongDim == uvec({2, 1}));

    UVec rightDim(2);
    // The address is kept to show that a result of the right dimension is filled in place. Loops
    // over many points can thus reuse one vector without a new array for each.
    const unsigned int* array = rightDim.values();
    field.calcIndex(11, rightDim);
    EXPECT_EQ(rightDim.values(), array);
    EXPECT_TRUE(rightDim == uvec({3, 2}));

    // a fixed two-element vector serves a field of two axes ...
    Vector2<unsigned int> pair(0u, 0u);
    // 9 is 1 + 2 * 4, so x receives the component of axis 0 and y that of axis 1.
    field.calcIndex(9, pair);
    EXPECT_EQ(pair.x, 1u);
    EXPECT_EQ(pair.y, 2u);
    // ... and refuses to be resized for any other
    const Field threeAxes(uvec({2, 2, 2}), 1);
    // The error comes from resizing the given vector to three elements, not from the index map,
    // which is why setDim is the function expected here.
    const Caught caught = catchMath([&] { threeAxes.calcIndex(3, pair); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(caught.function, "setDim");
}

// ---------------------------------------------------------------------------------------------
// Single points

TEST(VectorFieldPoint, ReadWriteByBothIndexForms)
{
    // Each write through one index form is read back through the other, so the two forms must name
    // the same point: (1, 1) is 1 + 4 = 5, (3, 2) is 11 and (3, 1) is 7.
    Field field(uvec({4, 3}), 2);
    field.set(uvec({1, 1}), vec({5, 6}));
    EXPECT_TRUE(field.get(5) == vec({5, 6}));
    field.add(5, vec({1, 1}));
    EXPECT_TRUE(field.get(uvec({1, 1})) == vec({6, 7}));
    field.add(uvec({3, 2}), vec({2, 3}));
    EXPECT_TRUE(field.get(11) == vec({2, 3}));
    field.set(0, vec({9, 8}));
    EXPECT_TRUE(field.get(uvec({0, 0})) == vec({9, 8}));
    // reads hand out the stored vector itself
    EXPECT_EQ(&field.get(7), field.vectors()[7]);
    EXPECT_EQ(&field.get(uvec({3, 1})), field.vectors()[7]);
}

TEST(VectorFieldPoint, ErrorsAndTheirOrder)
{
    Field field = numberedField(uvec({4, 3}));
    const std::vector<FVec> before = snapshot(field);
    const FVec v2 = vec({1, 1});
    const FVec v3 = vec({1, 1, 1});
    const QString size = field.size().info();
    struct Case
    {
        const char* what;
        // The lambdas capture the field and the vectors by reference and run only in the loop
        // below, so these locals must outlive the table.
        std::function<void()> call;
        const char* code;
        QString message;
        const char* function;
    };
    // Which error wins when several apply depends on the call. With a point number, set checks the
    // value before the index and add the index before the value: 12 with a vector of three gives a
    // dimension error from set and a range error from add. With a grid index both check the value
    // first, before calcIndex is reached.
    const Case cases[] = {
        {"get(12)", [&] { field.get(12); }, "ERR_OUT_OF_BOUNDS", "index out of bounds: max index 11 supplied index 12",
         "get"},
        {"set(12, v2)", [&] { field.set(12, v2); }, "ERR_OUT_OF_BOUNDS",
         "index exceeds vector count: vector count 12 index 12", "set"},
        {"set(12, v3): value first", [&] { field.set(12, v3); }, "ERR_DIMENSION_MISMATCH",
         "vector dimension mismatch: expected 2 supplied 3", "set"},
        {"add(12, v3): index first", [&] { field.add(12, v3); }, "ERR_OUT_OF_BOUNDS",
         "index out of bounds: max index 11 supplied index 12", "add"},
        {"add(0, v3)", [&] { field.add(0, v3); }, "ERR_DIMENSION_MISMATCH",
         "vector dimension mismatch: expected 2 supplied 3", "add"},
        {"get((4, 0))", [&] { field.get(uvec({4, 0})); }, "ERR_OUT_OF_BOUNDS",
         QString("index %1 exceeds field size %2").arg(uvec({4, 0}).info(), size), "calcIndex"},
        {"get((4, 2))", [&] { field.get(uvec({4, 2})); }, "ERR_OUT_OF_BOUNDS",
         QString("index %1 exceeds field size %2").arg(uvec({4, 2}).info(), size), "calcIndex"},
        {"set((4, 0), v2)", [&] { field.set(uvec({4, 0}), v2); }, "ERR_OUT_OF_BOUNDS",
         QString("index %1 exceeds field size %2").arg(uvec({4, 0}).info(), size), "calcIndex"},
        {"add((0, 3), v2)", [&] { field.add(uvec({0, 3}), v2); }, "ERR_OUT_OF_BOUNDS",
         QString("index %1 exceeds field size %2").arg(uvec({0, 3}).info(), size), "calcIndex"},
        {"set((1, 1, 1), v2)", [&] { field.set(uvec({1, 1, 1}), v2); }, "ERR_DIMENSION_MISMATCH",
         "index dim 3 does not match field dim 2", "calcIndex"},
        {"set((4, 3), v3): value first", [&] { field.set(uvec({4, 3}), v3); }, "ERR_DIMENSION_MISMATCH",
         "vector dimension mismatch: expected 2 supplied 3", "set"},
        {"add((1, 1, 1), v3): value first", [&] { field.add(uvec({1, 1, 1}), v3); }, "ERR_DIMENSION_MISMATCH",
         "vector dimension mismatch: expected 2 supplied 3", "add"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        expectError(c.call, c.code, c.message, c.function);
    }
    // All the refused calls ran on the same field, so one comparison at the end covers them all:
    // none may have written even a part of a value.
    expectValues(field, before);
}

// ---------------------------------------------------------------------------------------------
// Whole field

TEST(VectorFieldWhole, SetAndAddEveryPoint)
{
    Field field(uvec({4, 3}), 2);
    field.set(vec({7, 8}));
    field.add(vec({1, 1}));
    for (unsigned int a = 0; a < field.vectorCount(); ++a)
        EXPECT_TRUE(field.get(a) == vec({8, 9})) << a;

    // A value with too many components and one with too few are both refused. The loop that
    // follows shows that no point had been changed by then.
    expectError([&] { field.set(vec({1, 2, 3})); }, "ERR_DIMENSION_MISMATCH",
                "value dim 3 does not match field vector dim 2", "set");
    expectError([&] { field.add(vec({1})); }, "ERR_DIMENSION_MISMATCH",
                "value dim 1 does not match field vector dim 2", "add");
    for (unsigned int a = 0; a < field.vectorCount(); ++a)
        EXPECT_TRUE(field.get(a) == vec({8, 9})) << a;
}

TEST(VectorFieldWhole, AssignmentCopiesValuesOfTheSameShape)
{
    Field target(uvec({4, 3}), 2);
    const Field source = numberedField(uvec({4, 3}));
    target = source;
    expectValues(target, snapshot(source));
    target.set(0, vec({0, 0}));
    EXPECT_TRUE(source.get(0) == vec({1, 10}));

    // Through the reference the source and the target are the same object. An assignment that
    // cleared or released its own values before copying would lose them here; point 1 must still
    // hold (2, 20).
    Field& self = target;
    target = self;
    EXPECT_TRUE(target.get(1) == vec({2, 20}));
}

TEST(VectorFieldWhole, AssignmentRefusesAnotherShape)
{
    Field target = numberedField(uvec({4, 3}));
    const std::vector<FVec> before = snapshot(target);
    struct Case
    {
        UVec size;
        unsigned int vectorDim;
        QString message;
    };
    // The sizes (3, 4) and (4, 3, 1) also make 12 points, just like the target, so comparing the
    // point counts would not be enough. The shapes have to be compared axis by axis.
    const Case cases[] = {
        {uvec({3, 4}), 2,
         "field size mismatch: expected [          4          3 ] supplied [          3          4 ]"},
        {uvec({4, 3, 1}), 2, "field dimension mismatch: expected 2 supplied 3"},
        {uvec({4, 3}), 3, "vector dimension mismatch: expected 2 supplied 3"},
        // axes before size before vector dimension
        {uvec({4, 3, 1}), 3, "field dimension mismatch: expected 2 supplied 3"},
        {uvec({3, 4}), 3,
         "field size mismatch: expected [          4          3 ] supplied [          3          4 ]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message.toStdString());
        // The source is a new field and holds zeros, while the target's numbered points hold none.
        // Values copied before the refusal would thus be seen in the comparison after the loop.
        const Field source(c.size, c.vectorDim);
        expectError([&] { target = source; }, "ERR_DIMENSION_MISMATCH", c.message, "operator=");
    }
    expectValues(target, before);
}

TEST(VectorFieldWhole, ElementWiseProduct)
{
    Field field(uvec({4, 3}), 2);
    Field other(uvec({4, 3}), 2);
    field.set(vec({1, 2}));
    other.set(vec({3, 4}));
    // Gives one point a factor of its own, so a product that reused the first factor for the whole
    // field would show. Point 5 becomes (1 * 0, 2 * -1) = (0, -2), the others (3, 8).
    other.set(5, vec({0, -1}));
    field *= other;
    EXPECT_TRUE(field.get(0) == vec({3, 8}));
    EXPECT_TRUE(field.get(5) == vec({0, -2}));
    EXPECT_TRUE(other.get(0) == vec({3, 4}));
}

TEST(VectorFieldWhole, ProductRefusesAnotherShape)
{
    Field field = numberedField(uvec({4, 3}));
    const std::vector<FVec> before = snapshot(field);
    struct Case
    {
        UVec size;
        unsigned int vectorDim;
        QString message;
    };
    // The order differs from that of the assignment, which compares the sizes before the vector
    // dimension. A (3, 4) field of three components is reported here for its vectors and there for
    // its size.
    const Case cases[] = {
        // axes before vector dimension before size: the other field's value comes first
        {uvec({3, 4, 1}), 3, "field dimension mismatch: provided 3 expected 2"},
        {uvec({3, 4}), 3, "vector dimension mismatch: provided 3 expected 2"},
        {uvec({3, 4}), 2,
         "field size mismatch: provided [          3          4 ] expected [          4          3 ]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message.toStdString());
        const Field other(c.size, c.vectorDim);
        expectError([&] { field *= other; }, "ERR_DIMENSION_MISMATCH", c.message, "operator*=");
    }
    expectValues(field, before);
}

// ---------------------------------------------------------------------------------------------
// Degenerate shapes

TEST(VectorFieldDegenerate, FieldWithoutAxesHoldsOnePoint)
{
    Field field(uvec({}), 2);
    // Stops the test if there is no point, because the lines below write and read point 0.
    ASSERT_EQ(field.vectorCount(), 1u);
    EXPECT_EQ(field.fieldDim(), 0u);
    field.set(0, vec({3, 4}));
    // the empty grid index has no component outside the field: it names the one point
    EXPECT_EQ(field.calcIndex(uvec({})), 0u);
    EXPECT_TRUE(field.get(uvec({})) == vec({3, 4}));
    EXPECT_TRUE(field.calcIndex(0u) == uvec({}));
}

TEST(VectorFieldDegenerate, FieldWithoutPointsKeepsItsVectorDimension)
{
    Field field(uvec({0, 3}), 2);
    EXPECT_EQ(field.vectorDim(), 2u);
    // There is no point to write, so this does nothing, yet it must not throw. The value is still
    // checked: the vector of three below is refused although no point could have taken it.
    field.set(vec({1, 2}));
    field.add(vec({1, 2}));
    expectError([&] { field.set(vec({1, 2, 3})); }, "ERR_DIMENSION_MISMATCH",
                "value dim 3 does not match field vector dim 2", "set");
    // The largest index in the message is the point count less one in unsigned arithmetic, which
    // for no points is 4294967295. The refusal itself follows from the count of 0.
    expectError([&] { field.get(0); }, "ERR_OUT_OF_BOUNDS", "index out of bounds: max index 4294967295 supplied index 0",
                "get");
    expectError([&] { field.get(uvec({0, 0})); }, "ERR_OUT_OF_BOUNDS",
                QString("index %1 exceeds field size %2").arg(uvec({0, 0}).info(), field.size().info()), "calcIndex");

    Field other(uvec({0, 3}), 2);
    other = field;
    other *= field;
    // Neither field holds a value, so there would be nothing to copy, but the shapes must agree
    // all the same.
    const Field wider(uvec({0, 3}), 3);
    expectError([&] { other = wider; }, "ERR_DIMENSION_MISMATCH", "vector dimension mismatch: expected 2 supplied 3",
                "operator=");
}

// ---------------------------------------------------------------------------------------------
// The value array and the vectors that view it

// Every point's vector must view exactly its own elements of the field's array.
void expectViewsOwnArray(Field& pField)
{
    // The field keeps its values in one array, point after point, and each vector is a view into
    // it. Callers may then use the array or the vectors, whichever suits them, and see the same
    // numbers.
    for (unsigned int a = 0; a < pField.vectorCount(); ++a)
    {
        // Point a starts at element a * vectorDim. With two components, point 5 owns the elements
        // 10 and 11.
        const float* own = pField.values() + a * pField.vectorDim();
        EXPECT_EQ(pField.vectors()[a]->values(), own) << "point " << a;
        EXPECT_EQ(pField.vectors()[a]->dim(), pField.vectorDim()) << "point " << a;
    }
}

TEST(VectorFieldStorage, LinearOrderWithAxisZeroFastest)
{
    // three axes of different counts, so that a swapped stride or a wrong offset shows
    Field field(uvec({2, 3, 4}), 3);
    expectViewsOwnArray(field);
    // Each point stores its own coordinates, so a value found at the wrong place in the array
    // tells which point it came from.
    for (unsigned int z = 0; z < 4; ++z)
        for (unsigned int y = 0; y < 3; ++y)
            for (unsigned int x = 0; x < 2; ++x)
                field.set(uvec({x, y, z}), vec({float(x), float(y), float(z)}));
    const float* values = field.values();
    for (unsigned int z = 0; z < 4; ++z)
        for (unsigned int y = 0; y < 3; ++y)
            for (unsigned int x = 0; x < 2; ++x)
            {
                // The offsets of (2, 3, 4) are 1, 2 and 6, and each point takes three elements.
                // The last point (1, 2, 3) is number 1 + 4 + 18 = 23 and fills the elements 69 to
                // 71 of 72.
                const unsigned int at = (x + 2 * y + 6 * z) * 3;
                EXPECT_EQ(values[at], float(x));
                EXPECT_EQ(values[at + 1], float(y));
                EXPECT_EQ(values[at + 2], float(z));
            }
}

TEST(VectorFieldStorage, WritesThroughEveryAccessReachTheField)
{
    // every access a caller has to a point's values, each writing (7, 8) into point 5
    struct Case
    {
        const char* what;
        std::function<void(Field&)> write;
    };
    const Case cases[] = {
        {"element array of the vector",
         [](Field& f) {
             f.vectors()[5]->values()[0] = 7;
             f.vectors()[5]->values()[1] = 8;
         }},
        {"checked element access", [](Field& f) { (*f.vectors()[5])[0] = 7; (*f.vectors()[5])[1] = 8; }},
        {"assignment to the vector", [](Field& f) { *f.vectors()[5] = vec({7, 8}); }},
        {"set of the vector", [](Field& f) { f.vectors()[5]->set(vec({7, 8})); }},
        {"arithmetic of the vector", [](Field& f) { *f.vectors()[5] += vec({7, 8}); }},
        {"value array of the field", [](Field& f) { f.values()[10] = 7; f.values()[11] = 8; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Field field(uvec({4, 3}), 2);
        // Taken before the write, so the checks below also show that a reference handed out
        // earlier sees the new values. An access that replaced the vector instead of writing into
        // it would fail here.
        const FVec& point = field.get(5);
        c.write(field);
        EXPECT_TRUE(point == vec({7, 8}));
        EXPECT_TRUE(field.get(uvec({1, 1})) == vec({7, 8}));
        EXPECT_EQ(field.values()[10], 7.0f);
        EXPECT_EQ(field.values()[11], 8.0f);
        // the interpolated read between points 5 and 6 and the spread write see the same values
        EXPECT_TRUE(field.get(vec({1.5f, 1.0f})) == vec({3.5f, 4.0f}));
        // The position lies halfway between the points 5 and 6, so each takes half of (2, 2).
        // Point 5 goes from (7, 8) to (8, 9) and point 6 from zero to (1, 1).
        field.add(vec({1.5f, 1.0f}), vec({2, 2}));
        EXPECT_TRUE(point == vec({8, 9}));
        EXPECT_TRUE(field.get(6) == vec({1, 1}));
        // no other point moved
        for (unsigned int a = 0; a < field.vectorCount(); ++a)
        {
            if (a == 5 || a == 6)
                continue;
            EXPECT_TRUE(field.get(a) == FVec(2)) << "point " << a;
        }
    }
}

TEST(VectorFieldStorage, CopiesAndAssignmentKeepTheirOwnArray)
{
    Field source = numberedField(uvec({4, 3}));
    const std::vector<FVec> original = snapshot(source);

    Field copy(source);
    EXPECT_NE(copy.values(), source.values());
    expectViewsOwnArray(copy);
    // One write goes through a vector and one through the array. Element 1 of the array is the
    // second component of point 0. Both must land in the copy and leave the source alone.
    copy.vectors()[5]->values()[0] = -1;
    copy.values()[1] = -2;
    expectValues(source, original);
    EXPECT_EQ(copy.get(5)[0], -1.0f);
    EXPECT_EQ(copy.get(0)[1], -2.0f);

    Field target(uvec({4, 3}), 2);
    // Held across the assignment, which therefore has to write new values into the existing
    // vectors; replacing them would leave this reference dangling.
    const FVec& point = target.get(5);
    target = source;
    expectViewsOwnArray(target);
    expectValues(target, original);
    // references handed out before the assignment read the new values
    EXPECT_TRUE(point == original[5]);
    // Checks the separation in both directions: the source's point 5 is cleared while the target
    // keeps it, and the target's point 4 is written while the source keeps its own.
    source.vectors()[5]->set(vec({0, 0}));
    target.set(4, vec({1, 1}));
    EXPECT_TRUE(point == original[5]);
    EXPECT_TRUE(source.get(4) == original[4]);

    const Field& same = target;
    target = same;
    expectViewsOwnArray(target);
    EXPECT_TRUE(point == original[5]);

    Field squares(source);
    // Both factors are the field being written, so each element must be read as both factors
    // before its product is stored. Point 3 holds (4, 40) and becomes (16, 1600).
    squares *= squares;
    EXPECT_TRUE(squares.get(3) == vec({16, 1600}));
    EXPECT_TRUE(source.get(3) == original[3]);
}

TEST(VectorFieldStorage, VectorOfAPointKeepsTheFieldsDimension)
{
    Field field = numberedField(uvec({4, 3}));
    const std::vector<FVec> before = snapshot(field);
    // Neither shrinking nor growing is allowed, since a point's elements lie between those of its
    // neighbours in the array. With two components, a third element of point 5 would be element
    // 12, which belongs to point 6.
    for (unsigned int dim : {0u, 1u, 3u, 5u})
    {
        SCOPED_TRACE(dim);
        expectError([&] { field.vectors()[5]->setDim(dim); }, "ERR_DIMENSION_MISMATCH",
                    QString("the vector of a field point keeps the field's vector dimension 2: supplied %1").arg(dim),
                    "setDim");
    }
    // its own dimension is no change
    field.vectors()[5]->setDim(2);
    expectValues(field, before);
    expectViewsOwnArray(field);
    // a copy of a point's vector is a vector of its own, free to change
    FVec copy(field.get(5));
    // A copy owns its elements, so it may grow. It keeps the old ones and fills the new one with
    // 0.
    copy.setDim(3);
    EXPECT_TRUE(copy == vec({6, 60, 0}));
    EXPECT_TRUE(field.get(5) == before[5]);
}

TEST(VectorFieldStorage, DegenerateShapes)
{
    struct Case
    {
        UVec size;
        unsigned int vectorDim;
    };
    const Case cases[] = {
        {uvec({4, 3}), 0}, // points without values
        {uvec({0, 3}), 2}, // values without points
        {uvec({3, 0, 2}), 0},
        {uvec({}), 3}, // one point, no axes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.info().toStdString() + " of dimension " + std::to_string(c.vectorDim));
        Field field(c.size, c.vectorDim);
        // The array address must not be null even when the field has no elements at all, as with
        // points of dimension 0 or an axis of no points.
        ASSERT_NE(field.values(), nullptr);
        expectViewsOwnArray(field);
        // The steps up to the loop leave 9 in every component that exists: 2 is set, 1 is added,
        // the copy is multiplied by the field, 3 * 3, and assigned back. Where there are no points
        // or no components they must simply do nothing.
        field.set(FVec(c.vectorDim, 2.0f));
        field.add(FVec(c.vectorDim, 1.0f));
        Field copy(field);
        expectViewsOwnArray(copy);
        copy *= field;
        field = copy;
        expectViewsOwnArray(field);
        for (unsigned int a = 0; a < field.vectorCount(); ++a)
        {
            EXPECT_TRUE(field.get(a) == FVec(c.vectorDim, 9.0f)) << "point " << a;
            EXPECT_TRUE(copy.get(a) == FVec(c.vectorDim, 9.0f)) << "point " << a;
        }
        // A field without points refuses every position, and one without axes has no axis to take
        // 0.5 on. Of the cases above only the (4, 3) field with empty vectors gets here, so this
        // read must cope with a result of dimension 0.
        if (field.vectorCount() != 0 && field.fieldDim() != 0)
        {
            FVec result(c.vectorDim);
            field.get(FVec(field.fieldDim(), 0.5f), result);
            EXPECT_TRUE(result == FVec(c.vectorDim, 9.0f));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Interpolating reads

struct Weight
{
    // Names a point and its share. The read tests take it as the weight expected at that point,
    // the write tests as the fraction of the value that the point receives. Points left out have
    // weight 0 or stay unwritten.
    unsigned int absIndex;
    float weight;
};

// Reads through both forms of get and compares with the expected weights, exactly: every
// weight in the tables is a short binary fraction, so no rounding occurs.
void expectWeights(const Field& pUnits, const FVec& pPosition, const std::vector<Weight>& pWeights)
{
    // Starts at zero, so a point that is not in the list must have a weight of exactly 0, and a
    // stray share given to any other point fails the comparison.
    FVec expected(pUnits.vectorDim());
    for (const Weight& w : pWeights)
        expected[w.absIndex] = w.weight;
    const FVec byValue = pUnits.get(pPosition);
    EXPECT_TRUE(byValue == expected) << byValue.info().toStdString();
    // The 99s stand for old content of a caller's vector. The read must replace them; one that
    // only added its shares would return values above 99.
    FVec result(pUnits.vectorDim(), 99.0f);
    pUnits.get(pPosition, result);
    EXPECT_TRUE(result == expected) << result.info().toStdString();
}

TEST(VectorFieldInterpolation, WorkedExamples)
{
    struct Case
    {
        UVec size;
        FVec position;
        std::vector<Weight> weights;
    };
    // A corner's weight is the product of its shares along the axes. At (1.25, 0.5) on a (4, 3)
    // field, axis 0 gives 0.75 and 0.25 and axis 1 gives 0.5 twice, so point 1 gets 0.75 * 0.5 =
    // 0.375 and point 2 gets 0.125. In the case of three axes, point 16 is (0, 0 + 1, 1) and gets
    // 0.5 * 0.75 * 0.75 = 0.28125.
    const Case cases[] = {
        {uvec({5}), vec({1.25f}), {{1, 0.75f}, {2, 0.25f}}},
        {uvec({5}), vec({3.75f}), {{3, 0.25f}, {4, 0.75f}}},
        {uvec({5}), vec({0.0f}), {{0, 1.0f}}},
        {uvec({5}), vec({2.0f}), {{2, 1.0f}}},
        // the last point of an axis can be read
        {uvec({5}), vec({4.0f}), {{4, 1.0f}}},
        {uvec({4, 3}), vec({1.25f, 0.5f}), {{1, 0.375f}, {2, 0.125f}, {5, 0.375f}, {6, 0.125f}}},
        {uvec({4, 3}), vec({3.0f, 0.5f}), {{3, 0.5f}, {7, 0.5f}}},
        {uvec({4, 3}), vec({1.5f, 2.0f}), {{9, 0.5f}, {10, 0.5f}}},
        {uvec({4, 3}), vec({3.0f, 2.0f}), {{11, 1.0f}}},
        {uvec({4, 3, 2}), vec({0.5f, 1.25f, 0.75f}),
         {{4, 0.09375f}, {5, 0.09375f}, {8, 0.03125f}, {9, 0.03125f},
          {16, 0.28125f}, {17, 0.28125f}, {20, 0.09375f}, {21, 0.09375f}}},
        // an axis of a single point: interpolation runs along the others
        {uvec({1, 5}), vec({0.0f, 2.5f}), {{2, 0.5f}, {3, 0.5f}}},
        {uvec({2, 1, 3}), vec({0.5f, 0.0f, 1.0f}), {{2, 0.5f}, {3, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.info().toStdString() + " at " + c.position.info().toStdString());
        expectWeights(unitField(c.size), c.position, c.weights);
    }
}

// On the last point of axis 0 the upper side would step into the next row (point 4 follows
// point 3): it must not be touched, which a non-finite value there or in the written value shows.
TEST(VectorFieldInterpolation, CornerBeyondTheLastPointIsSkipped)
{
    // Only the points 3 and 7 carry weight here, half each. Multiplying the upper side by its
    // weight of 0 would not be harmless, because 0 times infinity is NaN and would spoil the sum.
    const FVec position = vec({3.0f, 0.5f});
    Field field = numberedField(uvec({4, 3}));
    field.set(4, vec({INFINITY, kNaN}));
    // The expected value is written out as half of (4, 40) plus half of (8, 80), which is (6, 60).
    FVec read = field.get(3) * 0.5f;
    read += field.get(7) * 0.5f;
    EXPECT_TRUE(field.get(position) == read) << field.get(position).info().toStdString();

    std::vector<FVec> expected = snapshot(field);
    // The infinite component makes the same demand on the write: adding 0 * infinity to the points
    // 4 and 8 would turn them into NaN.
    const FVec v = vec({INFINITY, 2.0f});
    field.add(position, v);
    expected[3] += v * 0.5f;
    expected[7] += v * 0.5f;
    // Checked by component, since its NaN would make any comparison of the whole vector fail. It
    // must still hold what was put there before the write.
    const FVec point4 = field.get(4);
    EXPECT_EQ(point4[0], INFINITY);
    EXPECT_TRUE(std::isnan(point4[1]));
    for (unsigned int a : {3u, 7u, 8u})
        EXPECT_TRUE(field.get(a) == expected[a]) << a;
}

TEST(VectorFieldInterpolation, FieldWithoutAxesReadsItsPoint)
{
    // Without axes the position is an empty vector, and the only corner has the empty product 1 as
    // its weight. The read returns the point as it is, and the write adds the whole value.
    Field field(uvec({}), 2);
    field.set(0, vec({3, 4}));
    EXPECT_TRUE(field.get(vec({})) == vec({3, 4}));
    field.add(vec({}), vec({1, 1}));
    EXPECT_TRUE(field.get(0) == vec({4, 5}));
}

// Multilinear interpolation written out in double precision, as a reference.
FVec referenceInterpolation(const Field& pField, const FVec& pPosition)
{
    const unsigned int dim = pField.fieldDim();
    std::vector<double> sum(pField.vectorDim(), 0.0);
    // Goes over all points instead of picking corners, so it needs neither offsets nor a special
    // case for the last point and shares none of the corner walk being tested. At 1.25 on one
    // axis, point 1 weighs 0.75, point 2 weighs 0.25, and point 3 comes to 1 - 1.75, which is cut
    // to 0.
    for (unsigned int a = 0; a < pField.vectorCount(); ++a)
    {
        const UVec index = pField.calcIndex(a);
        double weight = 1.0;
        for (unsigned int k = 0; k < dim; ++k)
            weight *= std::max(0.0, 1.0 - std::fabs(double(pPosition[k]) - double(index[k])));
        for (unsigned int i = 0; i < pField.vectorDim(); ++i)
            sum[i] += weight * pField.get(a)[i];
    }
    FVec result(pField.vectorDim());
    for (unsigned int i = 0; i < pField.vectorDim(); ++i)
        result[i] = float(sum[i]);
    return result;
}

TEST(VectorFieldInterpolation, MatchesReferenceAtRandomPositions)
{
    // A fixed seed, so a failure comes back with the same generator sequence on the next run.
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    const UVec sizes[] = {uvec({5}),       uvec({4, 3}),       uvec({4, 3, 2}), uvec({1, 5}),
                          uvec({2, 1, 3}), uvec({3, 2, 2, 3}),
                          // more axes than the walk keeps on the stack
                          uvec({2, 1, 1, 2, 1, 1, 1, 1, 1, 2})};
    for (const UVec& size : sizes)
    {
        SCOPED_TRACE(size.info().toStdString());
        Field field(size, 3);
        for (unsigned int a = 0; a < field.vectorCount(); ++a)
            field.set(a, vec({value(rng), value(rng), value(rng)}));
        // In every fourth trial the whole position consists of grid indices, which makes 50 of the
        // 200. Positions drawn from a continuous range would hardly hit a point or the end of an
        // axis exactly.
        for (int trial = 0; trial < 200; ++trial)
        {
            FVec position(size.dim());
            for (unsigned int k = 0; k < size.dim(); ++k)
            {
                // The last position that can be read on an axis is its count less one. For an axis
                // of a single point that is 0, and the range to draw from shrinks to that one
                // position.
                const float top = float(size[k] - 1);
                // every fourth component lies on a grid point, the ends included
                position[k] = trial % 4 == 0 ? float(rng() % size[k])
                                             : std::uniform_real_distribution<float>(0.0f, top)(rng);
            }
            // The reference is rounded from double, so it is compared within a tolerance. The two
            // forms of get have no such excuse and must agree exactly.
            const FVec expected = referenceInterpolation(field, position);
            const FVec byValue = field.get(position);
            FVec result(3);
            field.get(position, result);
            ASSERT_TRUE(result == byValue) << position.info().toStdString();
            for (unsigned int i = 0; i < 3; ++i)
                ASSERT_NEAR(byValue[i], expected[i], 1e-4) << position.info().toStdString();

            // spreading a value gives every point its weight of the value
            Field spread(size, 3);
            // The components are powers of two apart from their sign, so multiplying a weight by
            // them does not round. That allows the exact comparison of every point below.
            const FVec v = vec({1.0f, -2.0f, 4.0f});
            spread.add(position, v);
            const Field units = unitField(size);
            const FVec weights = units.get(position);
            for (unsigned int a = 0; a < spread.vectorCount(); ++a)
                ASSERT_TRUE(spread.get(a) == v * weights[a]) << position.info().toStdString() << " point " << a;
        }
    }
}

// A result or a value that is one of the field's own points: away from the corners it reads and
// spreads exactly as a vector of its own does; as a corner, the result is zeroed before the
// corners are read and the value grows while it is spread, point by point in walk order.
TEST(VectorFieldInterpolation, OwnPointsAsResultOrValue)
{
    std::mt19937 rng(77u);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    const UVec sizes[] = {uvec({6}), uvec({4, 3}), uvec({4, 3, 3}), uvec({3, 2, 3, 3}), uvec({3, 2, 2, 2, 3})};
    for (const UVec& size : sizes)
    {
        for (unsigned int vectorDim = 1; vectorDim <= 5; ++vectorDim)
        {
            SCOPED_TRACE(size.info().toStdString() + " of dimension " + std::to_string(vectorDim));
            // Fills the value array directly, whatever the vector dimension. The dimensions 1 to 5
            // are all tried with each size.
            Field field(size, vectorDim);
            for (unsigned int i = 0; i < field.vectorCount() * vectorDim; ++i)
                field.values()[i] = value(rng);
            // near the lower corner, so that the last point is no corner
            const FVec position(size.dim(), 0.375f);
            // The corners at 0.375 have only indices 0 and 1. Each size has at least one axis of
            // three or more points, so the last point lies outside them and may be overwritten
            // without changing what is read.
            const unsigned int last = field.vectorCount() - 1;

            // The reference result is taken first, into a vector outside the field, because the
            // next read overwrites the field's last point.
            FVec separate(vectorDim);
            field.get(position, separate);
            field.get(position, *field.vectors()[last]);
            EXPECT_TRUE(field.get(last) == separate);

            // Both fields start from the same values. They differ only in whether the value being
            // spread is a reference to a point of the field or a separate copy of that point.
            Field spreadOwn(field);
            Field spreadCopy(field);
            const FVec copy(spreadOwn.get(last));
            spreadOwn.add(position, spreadOwn.get(last));
            spreadCopy.add(position, copy);
            expectValues(spreadOwn, snapshot(spreadCopy));
        }
    }

    // one axis of two points holding 2 and 4, at 0.5
    Field field(uvec({2}), 1);
    field.set(0, vec({2}));
    field.set(1, vec({4}));
    // The result is corner 0 itself and is zeroed first, so its 2 no longer counts. A separate
    // result vector would receive 2 * 0.5 + 4 * 0.5 = 3.
    field.get(vec({0.5f}), *field.vectors()[0]);
    EXPECT_EQ(field.get(0)[0], 2.0f); // 0 * 0.5 + 4 * 0.5
    field.set(0, vec({2}));
    field.set(1, vec({0}));
    // The value is a reference to point 0, which grows to 3 before point 1 takes its half. With a
    // separate copy of the value, point 1 would receive 2 * 0.5 = 1.
    field.add(vec({0.5f}), field.get(0));
    EXPECT_EQ(field.get(0)[0], 3.0f); // 2 + 2 * 0.5
    EXPECT_EQ(field.get(1)[0], 1.5f); // 0 + 3 * 0.5
}

// ---------------------------------------------------------------------------------------------
// Errors of the fractional forms

TEST(VectorFieldInterpolation, ErrorsAndTheirOrder)
{
    // The line has one axis and vectors of two, the plane two axes and vectors of three. Position
    // and value dimensions thus differ within each field, and a message that mixed them up would
    // not match.
    Field line = numberedField(uvec({5}));
    Field plane(uvec({4, 3}), 3);
    plane.set(vec({1, 2, 3}));
    const std::vector<FVec> lineBefore = snapshot(line);
    const std::vector<FVec> planeBefore = snapshot(plane);
    const FVec v2 = vec({1, 1});
    const FVec v3 = vec({1, 1, 1});
    // Filled with 5 so that the checks at the end show whether a refused read touched the caller's
    // result, for instance by zeroing it before its checks were done.
    FVec result2(2, 5.0f);
    FVec result3(3, 5.0f);
    const QString lineSize = line.size().info();
    const QString planeSize = plane.size().info();
    // Builds the message for a position above the range, with the field size first. NaN is
    // expected under the same message, as it is not within the upper limit either.
    auto upper = [](const QString& pSize, const FVec& pPosition) {
        return QString("index exceeds field size: fieldsize %1 supplied %2").arg(pSize, pPosition.info());
    };
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* code;
        QString message;
        const char* function;
    };
    // The checks run in a fixed order: position dimension, then the value dimension for writes,
    // then the range, and for reads the result dimension last. The position (9, 9, 9) with a
    // vector of two breaks three rules and is reported for its dimension. Within the range check
    // the upper side comes first over all axes, so (-1, 10) is reported as too large although axis
    // 0 is below zero.
    const Case cases[] = {
        // position dimension, in all four operations
        {"get(pos 3)", [&] { plane.get(vec({1, 1, 1})); }, "ERR_DIMENSION_MISMATCH",
         "index dim 3 does not match field dim 2", "get"},
        {"get(pos 3, result)", [&] { plane.get(vec({1, 1, 1}), result3); }, "ERR_DIMENSION_MISMATCH",
         "index dim 3 does not match field dim 2", "get"},
        {"set(pos 3, v2): position first", [&] { plane.set(vec({1, 1, 1}), v2); }, "ERR_DIMENSION_MISMATCH",
         "index dim 3 does not match field dim 2", "set"},
        {"add(pos 3, v2): position first", [&] { plane.add(vec({9, 9, 9}), v2); }, "ERR_DIMENSION_MISMATCH",
         "index dim 3 does not match field dim 2", "add"},
        // value dimension, before the range
        {"set(v2)", [&] { plane.set(vec({9, 9}), v2); }, "ERR_DIMENSION_MISMATCH",
         "value dim 2 does not match field vector dim 3", "set"},
        {"add(v2)", [&] { plane.add(vec({-9, 9}), v2); }, "ERR_DIMENSION_MISMATCH",
         "value dim 2 does not match field vector dim 3", "add"},
        // range, before the result dimension
        {"get(outside, result 2)", [&] { plane.get(vec({3.5f, 2.5f}), result2); }, "ERR_OUT_OF_BOUNDS",
         upper(planeSize, vec({3.5f, 2.5f})), "get"},
        {"get(result 2)", [&] { plane.get(vec({1.25f, 0.5f}), result2); }, "ERR_DIMENSION_MISMATCH",
         "result dim 2 does not vector dim 3", "get"},
        // beyond the last point on every axis, on one axis, or by a fraction
        {"get(3.5, 2.5)", [&] { plane.get(vec({3.5f, 2.5f})); }, "ERR_OUT_OF_BOUNDS",
         upper(planeSize, vec({3.5f, 2.5f})), "get"},
        {"get(3.25, 0.5)", [&] { plane.get(vec({3.25f, 0.5f})); }, "ERR_OUT_OF_BOUNDS",
         upper(planeSize, vec({3.25f, 0.5f})), "get"},
        {"set(1.5, 2.25)", [&] { plane.set(vec({1.5f, 2.25f}), v3); }, "ERR_OUT_OF_BOUNDS",
         upper(planeSize, vec({1.5f, 2.25f})), "set"},
        {"add(3.25, 0.5)", [&] { plane.add(vec({3.25f, 0.5f}), v3); }, "ERR_OUT_OF_BOUNDS",
         upper(planeSize, vec({3.25f, 0.5f})), "add"},
        {"get(4.5)", [&] { line.get(vec({4.5f})); }, "ERR_OUT_OF_BOUNDS", upper(lineSize, vec({4.5f})), "get"},
        {"set(5.0)", [&] { line.set(vec({5.0f}), v2); }, "ERR_OUT_OF_BOUNDS",
         "index exceeds field size: fieldsize [          5 ] supplied [          5 ]", "set"},
        {"add(7.5)", [&] { line.add(vec({7.5f}), v2); }, "ERR_OUT_OF_BOUNDS", upper(lineSize, vec({7.5f})), "add"},
        {"get(NaN)", [&] { line.get(vec({kNaN})); }, "ERR_OUT_OF_BOUNDS", upper(lineSize, vec({kNaN})), "get"},
        // below zero on every axis or on one
        {"get(-0.5)", [&] { line.get(vec({-0.5f})); }, "ERR_OUT_OF_BOUNDS", "index smaller than zero", "get"},
        {"get(1, -0.25)", [&] { plane.get(vec({1.0f, -0.25f}), result3); }, "ERR_OUT_OF_BOUNDS",
         "index smaller than zero", "get"},
        {"set(-0.25, 1)", [&] { plane.set(vec({-0.25f, 1.0f}), v3); }, "ERR_OUT_OF_BOUNDS", "index smaller than zero",
         "set"},
        {"add(-1)", [&] { line.add(vec({-1.0f}), v2); }, "ERR_OUT_OF_BOUNDS", "index smaller than zero", "add"},
        {"add(-inf)", [&] { line.add(vec({-INFINITY}), v2); }, "ERR_OUT_OF_BOUNDS", "index smaller than zero", "add"},
        // above wins over below
        {"get(-1, 10)", [&] { plane.get(vec({-1.0f, 10.0f})); }, "ERR_OUT_OF_BOUNDS",
         upper(planeSize, vec({-1.0f, 10.0f})), "get"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The distributing set prints a line for each point it writes. Requiring empty output
        // shows that a refused call stopped before its first trace line.
        EXPECT_EQ(zortest::printedBy([&] { expectError(c.call, c.code, c.message, c.function); }), "");
    }
    expectValues(line, lineBefore);
    expectValues(plane, planeBefore);
    EXPECT_TRUE(result2 == FVec(2, 5.0f));
    EXPECT_TRUE(result3 == FVec(3, 5.0f));
}

TEST(VectorFieldInterpolation, FieldWithoutPointsRefusesEveryPosition)
{
    // Even the lowest position is beyond the end of an axis without points, so there is no
    // position that such a field accepts. It must be refused before any corner is looked up.
    Field field(uvec({0, 3}), 2);
    FVec result(2);
    const QString message = QString("index exceeds field size: fieldsize %1 supplied %2")
                                .arg(field.size().info(), vec({0, 0}).info());
    expectError([&] { field.get(vec({0, 0}), result); }, "ERR_OUT_OF_BOUNDS", message, "get");
    expectError([&] { field.set(vec({0, 0}), vec({1, 1})); }, "ERR_OUT_OF_BOUNDS", message, "set");
    expectError([&] { field.add(vec({0, 0}), vec({1, 1})); }, "ERR_OUT_OF_BOUNDS", message, "add");
}

// ---------------------------------------------------------------------------------------------
// Distributing writes

TEST(VectorFieldDistribution, AddSpreadsAndPrintsNothing)
{
    // The output of add must stay empty although it walks the same corners as set, which prints a
    // trace.
    Field field = numberedField(uvec({5}));
    std::vector<FVec> expected = snapshot(field);
    const FVec u = vec({4, 8});
    EXPECT_EQ(zortest::printedBy([&] {
                  field.add(vec({1.25f}), u);
                  field.add(vec({1.25f}), u);
              }),
              "");
    // Two writes of (4, 8) at 1.25 add up to 2 * 0.75 = 1.5 and 2 * 0.25 = 0.5 of it. Point 1 goes
    // from (2, 20) to (8, 32) and point 2 from (3, 30) to (5, 34), without rounding.
    expected[1] += u * 1.5f;
    expected[2] += u * 0.5f;
    expectValues(field, expected);

    // the last point takes the whole value
    field.add(vec({4.0f}), u);
    expected[4] += u;
    expectValues(field, expected);
}

TEST(VectorFieldDistribution, SetOverwritesAndTraces)
{
    struct Case
    {
        UVec size;
        FVec position;
        std::string trace;
        std::vector<Weight> written;
    };
    // The trace has one line for each point written, with axis 0 running fastest, and ends with
    // the sum of the weights. A local index of 0 stands for the lower side of an axis and 1 for
    // the upper, so at (1.25, 0.5) the local index (1, 0) is point 2 with 0.25 * 0.5 = 0.125.
    const Case cases[] = {
        {uvec({5}), vec({1.25f}),
         "absIndex 1 localIndex [          0 ] ratio 0.75\n"
         "absIndex 2 localIndex [          1 ] ratio 0.25\n"
         ">> ratioSum 1\n",
         {{1, 0.75f}, {2, 0.25f}}},
        // a corner of weight 0 is neither written nor traced
        {uvec({5}), vec({2.0f}),
         "absIndex 2 localIndex [          0 ] ratio 1\n"
         ">> ratioSum 1\n",
         {{2, 1.0f}}},
        {uvec({5}), vec({4.0f}),
         "absIndex 4 localIndex [          0 ] ratio 1\n"
         ">> ratioSum 1\n",
         {{4, 1.0f}}},
        {uvec({4, 3}), vec({1.25f, 0.5f}),
         "absIndex 1 localIndex [          0          0 ] ratio 0.375\n"
         "absIndex 2 localIndex [          1          0 ] ratio 0.125\n"
         "absIndex 5 localIndex [          0          1 ] ratio 0.375\n"
         "absIndex 6 localIndex [          1          1 ] ratio 0.125\n"
         ">> ratioSum 1\n",
         {{1, 0.375f}, {2, 0.125f}, {5, 0.375f}, {6, 0.125f}}},
        {uvec({4, 3}), vec({3.0f, 0.5f}),
         "absIndex 3 localIndex [          0          0 ] ratio 0.5\n"
         "absIndex 7 localIndex [          0          1 ] ratio 0.5\n"
         ">> ratioSum 1\n",
         {{3, 0.5f}, {7, 0.5f}}},
        {uvec({4, 3, 2}), vec({0.5f, 1.25f, 0.75f}),
         "absIndex 4 localIndex [          0          0          0 ] ratio 0.09375\n"
         "absIndex 5 localIndex [          1          0          0 ] ratio 0.09375\n"
         "absIndex 8 localIndex [          0          1          0 ] ratio 0.03125\n"
         "absIndex 9 localIndex [          1          1          0 ] ratio 0.03125\n"
         "absIndex 16 localIndex [          0          0          1 ] ratio 0.28125\n"
         "absIndex 17 localIndex [          1          0          1 ] ratio 0.28125\n"
         "absIndex 20 localIndex [          0          1          1 ] ratio 0.09375\n"
         "absIndex 21 localIndex [          1          1          1 ] ratio 0.09375\n"
         ">> ratioSum 1\n",
         {{4, 0.09375f}, {5, 0.09375f}, {8, 0.03125f}, {9, 0.03125f},
          {16, 0.28125f}, {17, 0.28125f}, {20, 0.09375f}, {21, 0.09375f}}},
        {uvec({}), vec({}),
         "absIndex 0 localIndex [ ] ratio 1\n"
         ">> ratioSum 1\n",
         {{0, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.info().toStdString() + " at " + c.position.info().toStdString());
        Field field = numberedField(c.size);
        std::vector<FVec> expected = snapshot(field);
        const FVec u = vec({4, -8});
        // Set replaces the old value of a point with its share and does not blend the two. At 1.25
        // point 1 becomes 0.75 * (4, -8) = (3, -6), and nothing remains of its earlier (2, 20).
        // Points without a share keep their numbers.
        for (const Weight& w : c.written)
            expected[w.absIndex] = u * w.weight;
        // This call also carries out the write, so the comparison of the points has to come after
        // it.
        EXPECT_EQ(traceOfSet(field, c.position, u), c.trace);
        expectValues(field, expected);
    }
}

} // namespace
