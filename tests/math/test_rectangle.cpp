// Axis-aligned boxes: corners, the corner checks of construction and set, and assignment.

#include <functional>

#include <gtest/gtest.h>

#include "zor_math_exception.h"
#include "zor_math_rectangle.h"
#include "zor_math_vector.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

using zor::math::MathException;
using zor::math::Rectangle;
using zor::math::Vector;
using zortest::ErrorCase;
using zortest::expectThrownCode;

namespace
{

// For checks that need only know whether the call threw; the code and text of the exceptions are
// compared in the case table.
const auto catchMath = zortest::catchThrown<MathException>;

} // namespace

// The single argument is the number of dimensions, not a corner: 3 gives two corners of three
// zeros each.
TEST(Rectangle, ByDimensionHasZeroCorners)
{
    const Rectangle<float> box(3);
    EXPECT_EQ(box.minPos(), vec({0, 0, 0}));
    EXPECT_EQ(box.maxPos(), vec({0, 0, 0}));
    EXPECT_EQ(box.minPos().info(), "[          0          0          0 ]");
}

// Only a pair reversed in every component is refused; partly reversed or equal corners are kept as given.
TEST(Rectangle, AcceptedCornersAreKeptAsGiven)
{
    struct Corners
    {
        const char* name;
        Vector<float> minPos;
        Vector<float> maxPos;
    };
    // In the second entry x is reversed (1 against 0) but y is in order (0 against 1), and one
    // such component is enough to be accepted. Equal components do not count as reversed, so a
    // single point passes as well. Code that uses a box cannot assume minPos <= maxPos in each
    // component.
    const Corners cases[] = {
        {"ordered", vec({0, 0}), vec({1, 1})},
        {"reversed in one component", vec({1, 0}), vec({0, 1})},
        {"equal in one component", vec({1, 0}), vec({1, 1})},
        {"single point", vec({2, 3}), vec({2, 3})},
    };
    for (const Corners& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Rectangle<float> built(c.minPos, c.maxPos);
        EXPECT_EQ(built.minPos(), c.minPos);
        EXPECT_EQ(built.maxPos(), c.maxPos);

        // Starts with dimension 2 because set does not change the dimension of a box. The outcome
        // must match that of the constructor.
        Rectangle<float> set(2);
        set.set(c.minPos, c.maxPos);
        EXPECT_EQ(set.minPos(), c.minPos);
        EXPECT_EQ(set.maxPos(), c.maxPos);
    }
}

TEST(RectangleErrors, CodesMessagesAndOrderOfChecks)
{
    const QString empty = Vector<float>(0).info();
    // Fixes the text for a vector without components, which two messages in the table are built
    // from.
    ASSERT_EQ(empty, "[ ]");
    // The constructor compares the two corners with each other, set compares each with the box,
    // lower corner first: with 1 and 3 components against 2 it is minPos that gets reported.
    // Dimensions are tested before the order. Two empty corners count as reversed, since there is
    // no component in order to save them. The order message starts with minPos in the constructor
    // and with maxPos in set.
    const ErrorCase cases[] = {
        {"constructor: corners reversed", [] { Rectangle<float> r(vec({1, 1}), vec({0, 0})); },
         "ERR_VECTOR_VECTOR_MISMATCH",
         QString("minPos %1 must be smaller than maxPos %2").arg(vec({1, 1}).info(), vec({0, 0}).info()),
         "Rectangle"},
        {"constructor: dimensions differ", [] { Rectangle<float> r(vec({0, 0}), vec({1, 1, 1})); },
         "ERR_DIMENSION_MISMATCH", "minPos dimension 2 must match maxPos dimension 3", "Rectangle"},
        {"constructor: dimension test before the order test", [] { Rectangle<float> r(vec({5, 5, 5}), vec({1, 1})); },
         "ERR_DIMENSION_MISMATCH", "minPos dimension 3 must match maxPos dimension 2", "Rectangle"},
        {"constructor: two empty corners", [] { Rectangle<float> r(Vector<float>(0), Vector<float>(0)); },
         "ERR_VECTOR_VECTOR_MISMATCH", QString("minPos %1 must be smaller than maxPos %2").arg(empty, empty),
         "Rectangle"},
        {"set: lower corner of dimension 3",
         [] { Rectangle<float>(2).set(vec({0, 0, 0}), vec({1, 1})); }, "ERR_DIMENSION_MISMATCH",
         "minPos dimension 3 must match rectangle dimension 2", "set"},
        {"set: upper corner of dimension 3",
         [] { Rectangle<float>(2).set(vec({0, 0}), vec({1, 1, 1})); }, "ERR_DIMENSION_MISMATCH",
         "maxPos dimension 3 must match rectangle dimension 2", "set"},
        {"set: lower corner tested first",
         [] { Rectangle<float>(2).set(vec({0}), vec({1, 1, 1})); }, "ERR_DIMENSION_MISMATCH",
         "minPos dimension 1 must match rectangle dimension 2", "set"},
        {"set: corners reversed", [] { Rectangle<float>(2).set(vec({2, 2}), vec({1, 1})); },
         "ERR_VECTOR_VECTOR_MISMATCH",
         QString("maxPos %1 must be larger than minPos %2").arg(vec({1, 1}).info(), vec({2, 2}).info()), "set"},
        {"set: two empty corners", [] { Rectangle<float>(0).set(Vector<float>(0), Vector<float>(0)); },
         "ERR_VECTOR_VECTOR_MISMATCH", QString("maxPos %1 must be larger than minPos %2").arg(empty, empty), "set"},
    };
    zortest::expectErrorCases<MathException>(cases, "zor_math_rectangle.h");
}

TEST(RectangleErrors, FailedSetKeepsTheOldCorners)
{
    Rectangle<float> box(vec({0, 0}), vec({3, 4}));
    EXPECT_TRUE(catchMath([&] { box.set(vec({0, 0, 0}), vec({1, 1})); }).thrown);
    EXPECT_TRUE(catchMath([&] { box.set(vec({0, 0}), vec({1, 1, 1})); }).thrown);
    // Both dimensions fit here, so only the order test can stop the call, and it has to do so
    // before either corner is stored.
    EXPECT_TRUE(catchMath([&] { box.set(vec({2, 2}), vec({1, 1})); }).thrown);
    EXPECT_EQ(box.minPos(), vec({0, 0}));
    EXPECT_EQ(box.maxPos(), vec({3, 4}));
}

TEST(Rectangle, ModifiableCornersAreNotChecked)
{
    // The corners returned by a non-const box can be written directly and bypass the tests of set.
    // The box ends up with (5, 5) and (1, 1), a pair that set would refuse.
    Rectangle<float> box(vec({0, 0}), vec({1, 1}));
    box.minPos()[0] = 5;
    box.minPos()[1] = 5;
    EXPECT_EQ(box.minPos(), vec({5, 5}));
    EXPECT_EQ(box.maxPos(), vec({1, 1}));
}

// Handing a box its own corners must not overwrite one source before it is read.
TEST(Rectangle, SetFromItsOwnCorners)
{
    // Storing the lower corner first would turn (1, 0) into (0, 1) and then copy that same value
    // to the upper corner, leaving both equal.
    Rectangle<float> swapped(vec({1, 0}), vec({0, 1}));
    swapped.set(swapped.maxPos(), swapped.minPos());
    EXPECT_EQ(swapped.minPos(), vec({0, 1}));
    EXPECT_EQ(swapped.maxPos(), vec({1, 0}));

    // The new upper corner is the old lower one. If the lower corner were written first, the upper
    // would become (0, 0) in place of (1, 1).
    Rectangle<float> lowered(vec({1, 1}), vec({3, 3}));
    lowered.set(vec({0, 0}), lowered.minPos());
    EXPECT_EQ(lowered.minPos(), vec({0, 0}));
    EXPECT_EQ(lowered.maxPos(), vec({1, 1}));

    // The mirror image: writing the upper corner first would make the lower one (4, 4) in place of
    // (3, 3). With the case above, neither order of plain writes is enough.
    Rectangle<float> raised(vec({1, 1}), vec({3, 3}));
    raised.set(raised.maxPos(), vec({4, 4}));
    EXPECT_EQ(raised.minPos(), vec({3, 3}));
    EXPECT_EQ(raised.maxPos(), vec({4, 4}));
}

TEST(Rectangle, CopiesAreDeep)
{
    Rectangle<float> source(vec({0, 0}), vec({1, 1}));

    // One component is changed in each corner of the copy, so a corner shared with the source
    // would show up in the checks on the source.
    Rectangle<float> copy(source);
    copy.minPos()[0] = -1;
    copy.maxPos()[1] = 9;

    Rectangle<float> assigned(2);
    // Assignment needs a target of the same dimension, here 2, and copies the values into the
    // target's own corners.
    assigned = source;
    assigned.maxPos()[0] = 7;

    EXPECT_EQ(source.minPos(), vec({0, 0}));
    EXPECT_EQ(source.maxPos(), vec({1, 1}));
    EXPECT_EQ(copy.minPos(), vec({-1, 0}));
    EXPECT_EQ(assigned.minPos(), vec({0, 0}));
    EXPECT_EQ(assigned.maxPos(), vec({7, 1}));
}

TEST(RectangleErrors, AssignmentBetweenDimensionsFailsInTheVector)
{
    Rectangle<float> target(vec({0, 0}), vec({1, 1}));
    const Rectangle<float> source(vec({0, 0, 0}), vec({2, 2, 2}));
    // The exception names operator= and the vector's header because the mismatch is detected while
    // a corner is being assigned, not by a test of the box. Both corners of the target have to
    // keep their old values.
    expectThrownCode<MathException>([&] { target = source; }, "ERR_DIMENSION_MISMATCH",
                                    "dimension mismatch, dimension expected 2 dimension supplied 3", "operator=",
                                    "zor_math_vector.h");
    EXPECT_EQ(target.minPos(), vec({0, 0}));
    EXPECT_EQ(target.maxPos(), vec({1, 1}));
}
