// Fixed vectors Vector2 and Vector3: named references into the own array,
// fixed dimension, and the errors of construction, assignment and setDim.

#include <functional>

#include <gtest/gtest.h>

#include "zor_math_exception.h"
#include "zor_math_vector.h"
#include "zor_math_vector2.h"
#include "zor_math_vector3.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

using zor::math::MathException;
using zor::math::Vector;
using zor::math::Vector2;
using zor::math::Vector3;
using zortest::Caught;
using zortest::ErrorCase;
using zortest::expectThrown;
using zortest::typeOf;

namespace
{

// Runs an operation and reports whether a MathException was thrown and by which function, so a
// test can go on to examine the vector afterwards.
const auto catchMath = zortest::catchThrown<MathException>;

const char* const kZeros3 = "[          0          0          0 ]";

} // namespace

TEST(Vector3, DefaultIsThreeZeros)
{
    Vector3<float> v;
    EXPECT_EQ(v.dim(), 3u);
    EXPECT_EQ(v.info(), kZeros3);
}

TEST(Vector3, NamedReferencesReachTheElements)
{
    // x, y, z and e0, e1, e2 are two sets of names for the same three elements. A write through e1
    // must therefore show in y, in v[1] and in the text form.
    Vector3<float> v(1, 2, 3);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(v.e0, 1);
    EXPECT_EQ(v.e1, 2);
    EXPECT_EQ(v.e2, 3);
    v.e1 = 5;
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v[1], 5);
    v.x = -4;
    EXPECT_EQ(v.values()[0], -4);
    EXPECT_EQ(v.info(), "[         -4          5          3 ]");
}

TEST(Vector3, UnsignedElementsAreReadThroughReferences)
{
    const Vector3<unsigned int> v(4, 5, 6);
    EXPECT_EQ(v.x, 4u);
    EXPECT_EQ(v.y, 5u);
    EXPECT_EQ(v.z, 6u);
}

TEST(Vector2, NamedReferencesAndTextForm)
{
    Vector2<float> v(1, 2);
    EXPECT_EQ(v.dim(), 2u);
    EXPECT_EQ(v.info(), "[          1          2 ]");
    // The link works both ways: a write through the name shows in the array, and a write through
    // the index shows in the name.
    v.y = 7;
    EXPECT_EQ(v[1], 7);
    v[0] = 3;
    EXPECT_EQ(v.x, 3);
}

TEST(Vector2, BuiltFromGeneralVectorOfDimensionTwo)
{
    // The source is a general vector whose dimension is known only at run time, so this
    // constructor checks it; dimensions 0 and 3 are refused in the error table below.
    const Vector2<float> v(vec({1.5f, -2}));
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2);
}

TEST(Vector2, ConvertedFromUnsignedInt)
{
    const Vector2<unsigned int> source(7, 9);
    // The element types differ in this conversion, so the new vector needs its own array of
    // unsigned long, with x and y bound to it.
    const Vector2<unsigned long> converted(source);
    EXPECT_EQ(converted.x, 7ul);
    EXPECT_EQ(converted.y, 9ul);
}

// Every copy must bind its references to its own array, never to the source's.
TEST(FixedVectorCopies, AreIndependentOfTheirSource)
{
    {
        Vector3<float> source(1, 2, 3);
        Vector3<float> copy(source);
        copy.x = 10;
        EXPECT_EQ(source.x, 1);
        EXPECT_EQ(copy[0], 10);
        // Equal addresses prove the binding directly. A memberwise copy would bind copy.x to the
        // element source.x refers to, and the write of 10 above would have changed the source.
        EXPECT_EQ(&copy.x, &copy.values()[0]);
        EXPECT_EQ(&copy.e2, &copy.values()[2]);
    }
    {
        Vector3<float> source(1, 2, 3);
        Vector3<float> target(0, 0, 0);
        // References cannot be bound anew, so assignment has to copy the elements into the array
        // the target already has. The names of the target then show 2 and 3 without any further
        // step.
        target = source;
        target.x = 10;
        EXPECT_EQ(source.x, 1);
        EXPECT_EQ(target.y, 2);
        EXPECT_EQ(target.z, 3);
    }
    {
        Vector2<unsigned int> source(1, 2);
        Vector2<unsigned int> copy(source);
        copy.x = 10;
        EXPECT_EQ(source.x, 1u);
        EXPECT_EQ(&copy.y, &copy.values()[1]);
    }
    {
        Vector2<unsigned int> source(1, 2);
        Vector2<unsigned long> converted(source);
        converted.x = 10;
        EXPECT_EQ(source.x, 1u);
        EXPECT_EQ(converted[0], 10ul);
        EXPECT_EQ(&converted.y, &converted.values()[1]);
    }
}

TEST(Vector3, AssignedFromGeneralVectorOfDimensionThree)
{
    Vector3<float> v;
    // The assignment takes a plain Vector of dimension 3 and returns the Vector3 itself, not a
    // base reference or a copy.
    Vector3<float>& result = (v = vec({4, 5, 6}));
    EXPECT_EQ(&result, &v);
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.z, 6);
}

TEST(FixedVectorResults, ArePlainVectors)
{
    const Vector2<float> v(1, 2);
    // Arithmetic on a fixed vector yields a plain Vector, so the result can be resized: {2, 3}
    // grows to {2, 3, 0}. A Vector2 result would throw from setDim.
    Vector<float> sum = v + 1.0f;
    EXPECT_EQ(sum, vec({2, 3}));
    sum.setDim(3);
    EXPECT_EQ(sum, vec({2, 3, 0}));
    EXPECT_EQ(v.dim(), 2u);
}

TEST(FixedVectorErrors, CodesMessagesAndFunctions)
{
    // arg replaces the lowest-numbered marker first, so mismatch.arg(2).arg(3) reads as expected
    // 2, supplied 3.
    const QString mismatch("dimension mismatch, dimension expected %1 dimension supplied %2");
    // setDim is refused whatever the argument, even the current dimension, which a plain Vector
    // accepts without change. Construction and assignment report the fixed dimension as expected
    // and that of the source as supplied.
    const ErrorCase cases[] = {
        {"Vector2 setDim(2)", [] { Vector2<float>(1, 2).setDim(2); }, "ERR_VECTOR_ERROR", "illegal vector function",
         "setDim", "zor_math_vector2"},
        {"Vector2 setDim(5)", [] { Vector2<unsigned int>(1, 2).setDim(5); }, "ERR_VECTOR_ERROR",
         "illegal vector function", "setDim", "zor_math_vector2"},
        {"Vector3 setDim(3)", [] { Vector3<float>().setDim(3); }, "ERR_VECTOR_ERROR", "illegal vector function",
         "setDim", "zor_math_vector3"},
        {"Vector3 setDim(0)", [] { Vector3<float>().setDim(0); }, "ERR_VECTOR_ERROR", "illegal vector function",
         "setDim", "zor_math_vector3"},
        {"Vector2 from dimension 3", [] { Vector2<float> v(vec({1, 2, 3})); }, "ERR_DIMENSION_MISMATCH",
         mismatch.arg(2).arg(3), "Vector2", "zor_math_vector2"},
        {"Vector2 from dimension 0", [] { Vector2<float> v(Vector<float>(0)); }, "ERR_DIMENSION_MISMATCH",
         mismatch.arg(2).arg(0), "Vector2", "zor_math_vector2"},
        {"Vector3 from dimension 2", [] { Vector3<float> v(vec({1, 2})); }, "ERR_DIMENSION_MISMATCH",
         mismatch.arg(3).arg(2), "Vector3", "zor_math_vector3"},
        {"Vector3 assigned dimension 4",
         [] {
             Vector3<float> v;
             v = vec({1, 2, 3, 4});
         },
         "ERR_DIMENSION_MISMATCH", mismatch.arg(3).arg(4), "operator=", "zor_math_vector3"},
    };
    zortest::expectErrorCases<MathException>(cases);
}

// A failed setDim or assignment leaves the elements (and the array the references point into) alone.
TEST(FixedVectorErrors, LeaveTheVectorUnchanged)
{
    Vector3<float> v3(1, 2, 3);
    // The address is kept because equal values are not enough: if a failed call had replaced the
    // array, x, y and z would refer to released memory.
    const float* array3 = v3.values();
    EXPECT_TRUE(catchMath([&] { v3.setDim(5); }).thrown);
    EXPECT_TRUE(catchMath([&] { v3 = vec({7, 8, 9, 10}); }).thrown);
    EXPECT_EQ(v3.dim(), 3u);
    EXPECT_EQ(v3.values(), array3);
    EXPECT_EQ(v3, vec({1, 2, 3}));

    Vector2<float> v2(4, 5);
    EXPECT_TRUE(catchMath([&] { v2.setDim(3); }).thrown);
    EXPECT_EQ(v2.dim(), 2u);
    EXPECT_EQ(v2, vec({4, 5}));
}

// setDim is virtual: code that only knows a Vector& cannot resize a fixed vector either.
TEST(FixedVectorErrors, SetDimThroughBaseReferenceIsRefused)
{
    Vector2<unsigned int> v2(1, 2);
    // Overriding is what protects the dimension here. The base version would resize the array to 3
    // and leave x and y pointing into the old one.
    Vector<unsigned int>& base2 = v2;
    const Caught caught2 = catchMath([&] { base2.setDim(3); });
    EXPECT_TRUE(caught2.thrown);
    EXPECT_EQ(caught2.function, "setDim");
    EXPECT_EQ(v2.dim(), 2u);

    Vector3<float> v3(1, 2, 3);
    Vector<float>& base3 = v3;
    EXPECT_TRUE(catchMath([&] { base3.setDim(1); }).thrown);
    EXPECT_EQ(v3.dim(), 3u);
    EXPECT_EQ(v3.z, 3);
}
