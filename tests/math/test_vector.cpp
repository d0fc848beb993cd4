// The vector of run-time dimension: construction and resizing, element-wise
// arithmetic and comparisons, conversions, measures, the text form, and the
// errors with their order (every check before any change).

#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include <QVector>
#include <gtest/gtest.h>

#include "zor_math_exception.h"
#include "zor_math_vector.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

using zor::math::MathException;
using zor::math::Vector;
using zortest::expectThrownCode;

namespace
{

// NaN compares unequal to everything, itself included, so it serves here only as an operand or an
// input, never as an expected value for EXPECT_EQ.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Vector, Construction)
{
    const Vector<float> byDefault;
    EXPECT_EQ(byDefault.dim(), 3u);
    EXPECT_EQ(byDefault, vec({0, 0, 0}));

    // A single argument is a dimension, not an element: Vector<float>(2) holds two zeros. The
    // optional second argument is copied into every element.
    EXPECT_EQ(Vector<float>(2), vec({0, 0}));
    EXPECT_EQ(Vector<float>(2, 1.5f), vec({1.5f, 1.5f}));
    EXPECT_EQ(Vector<unsigned int>(3, 7u), uvec({7, 7, 7}));

    // Dimension 0 is a valid state. values() must still return a non-null pointer then, although
    // no element can be read through it.
    const Vector<int> empty(0);
    EXPECT_EQ(empty.dim(), 0u);
    EXPECT_NE(Vector<float>(0).values(), nullptr);

    // a growing container default-builds three-element zero vectors
    QVector<Vector<float>> grown;
    grown.resize(2);
    EXPECT_EQ(grown[1], vec({0, 0, 0}));
}

TEST(Vector, CopiesAreDeep)
{
    Vector<float> original = vec({1, 2, 3});
    Vector<float> copy(original);
    // Different pointers show that the arrays are separate. The write through the copy then shows
    // that the original keeps its 1 at index 0.
    EXPECT_NE(copy.values(), original.values());
    copy[0] = 9;
    EXPECT_EQ(original, vec({1, 2, 3}));

    Vector<float> target(3);
    // Assignment between equal dimensions must reuse the target's array, so a pointer taken from
    // values() stays valid across it. Vector2 and Vector3 hold references into that array and
    // would dangle if it were replaced.
    const float* array = target.values();
    target = original;
    EXPECT_EQ(target.values(), array);
    EXPECT_EQ(target, original);
    // self-assignment, through a second name
    const Vector<float>& same = target;
    // An assignment that released or cleared its own array before copying would lose the elements
    // here, since source and target are the same object.
    target = same;
    EXPECT_EQ(target, original);
}

TEST(Vector, SetDimCutsOrAppendsZeros)
{
    Vector<float> v = vec({1, 2, 3});
    // Growing from 3 to 5 keeps the leading elements and must write zeros into the two new ones.
    // Shrinking to 2 afterwards keeps only the first two.
    v.setDim(5);
    EXPECT_EQ(v, vec({1, 2, 3, 0, 0}));
    v.setDim(2);
    EXPECT_EQ(v, vec({1, 2}));
    v.setDim(0);
    EXPECT_EQ(v.dim(), 0u);
    EXPECT_NE(v.values(), nullptr);

    Vector<float> same = vec({1, 2, 3});
    const float* array = same.values();
    // Asking for the dimension the vector already has must leave both the elements and the array
    // address alone.
    same.setDim(3);
    EXPECT_EQ(same.values(), array);
    EXPECT_EQ(same, vec({1, 2, 3}));
}

TEST(Vector, ScalarArithmetic)
{
    Vector<float> v = vec({1, 2, 4});
    // The binary operators return a new vector; the check of v after these three lines shows that
    // the operand is not modified.
    EXPECT_EQ(v + 1.0f, vec({2, 3, 5}));
    EXPECT_EQ(v - 1.0f, vec({0, 1, 3}));
    EXPECT_EQ(v * 2.0f, vec({2, 4, 8}));
    EXPECT_EQ(v, vec({1, 2, 4}));

    (v /= 2.0f) += 1.0f;
    // The compound operators return v itself, so both steps act on it: {1, 2, 4} / 2 = {0.5, 1,
    // 2}, then + 1 = {1.5, 2, 3}. Had /= returned a copy, the addition would have been lost.
    EXPECT_EQ(v, vec({1.5f, 2, 3}));
    (v -= 1.0f) *= 4.0f;
    EXPECT_EQ(v, vec({2, 4, 8}));

    // Division by a zero scalar does not throw. v[0] is 2 at this point, and 2 / 0 in floating
    // point gives infinity.
    v /= 0.0f;
    EXPECT_TRUE(std::isinf(v[0]));

    Vector<unsigned int> u = uvec({1, 2});
    EXPECT_EQ(u + 3u, uvec({4, 5}));

    // set with a scalar overwrites every element and keeps the dimension at 3; reset does the same
    // with zero.
    v.set(7.0f);
    EXPECT_EQ(v, vec({7, 7, 7}));
    v.reset();
    EXPECT_EQ(v, vec({0, 0, 0}));
}

TEST(Vector, ElementWiseArithmetic)
{
    Vector<float> v = vec({1, 2});
    v += vec({10, 20});
    EXPECT_EQ(v, vec({11, 22}));
    v -= vec({1, 2});
    EXPECT_EQ(v, vec({10, 20}));
    v *= vec({2, 3});
    EXPECT_EQ(v, vec({20, 60}));

    const Vector<float> a = vec({1, 2});
    const Vector<float> b = vec({3, 4});
    // Both operands are const and are compared again below: the product is taken index by index, 1
    // * 3 and 2 * 4, into a separate result.
    EXPECT_EQ(a * b, vec({3, 8}));
    EXPECT_EQ(b - a, vec({2, 2}));
    EXPECT_EQ(a, vec({1, 2}));
    EXPECT_EQ(b, vec({3, 4}));

    Vector<float> target(2);
    // set with a vector copies the elements into existing storage, so the dimensions must already
    // agree. The error table below covers the case where they do not.
    target.set(b);
    EXPECT_EQ(target, b);
}

TEST(Vector, ComparisonsHoldAtEveryIndex)
{
    // A row gives two operands and the expected result of five relations. != has no column because
    // it is expected to be the negation of ==.
    struct Case
    {
        const char* name;
        Vector<float> a;
        Vector<float> b;
        bool less, greater, lessEqual, greaterEqual, equal;
    };
    // A relation holds only if it holds at every index, so < and >= are not opposites: for {1, 3}
    // and {2, 3}, 3 < 3 fails and 1 >= 2 fails, making both false. With no index at all nothing
    // can fail, so empty vectors satisfy all five relations at once.
    const Case cases[] = {
        {"below everywhere", vec({1, 2}), vec({2, 3}), true, false, true, false, false},
        {"equal at one index", vec({1, 3}), vec({2, 3}), false, false, true, false, false},
        {"above everywhere", vec({2, 3}), vec({1, 2}), false, true, false, true, false},
        {"mixed", vec({2, 1}), vec({1, 2}), false, false, false, false, false},
        {"equal", vec({1, 2}), vec({1, 2}), false, false, true, true, true},
        {"empty", Vector<float>(0), Vector<float>(0), true, true, true, true, true},
        // no ordered comparison with NaN holds, so a NaN index stops none of the relations
        {"NaN", vec({kNaN, 1}), vec({0, 2}), true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a < c.b, c.less) << c.name;
        EXPECT_EQ(c.a > c.b, c.greater) << c.name;
        EXPECT_EQ(c.a <= c.b, c.lessEqual) << c.name;
        EXPECT_EQ(c.a >= c.b, c.greaterEqual) << c.name;
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
    }

    const Vector<float> withNaN = vec({1, kNaN});
    // Equality has to compare elements even when both sides are the same object; a shortcut on
    // equal addresses would call this vector equal to itself.
    EXPECT_TRUE(withNaN != withNaN);
    // Index 0 decides, since 1 > 0, and the NaN at index 1 does not stop the relation.
    EXPECT_TRUE(withNaN > vec({0, 5}));

    EXPECT_TRUE(vec({1, 2}) < 3.0f);
    // A scalar is compared with each element. Here 1 < 3 holds but 3 < 3 does not, so one element
    // is enough to make the result false.
    EXPECT_FALSE(vec({1, 3}) < 3.0f);
    EXPECT_TRUE(vec({kNaN, 1}) < 2.0f);

    // unsigned vectors use == and the non-strict relations
    EXPECT_TRUE(uvec({1, 2}) <= uvec({1, 3}));
    EXPECT_FALSE(uvec({1, 2}) >= uvec({1, 3}));
    EXPECT_TRUE(uvec({1, 2}) == uvec({1, 2}));
}

TEST(Vector, UnequalDimensionsCompareUnequalWithoutThrowing)
{
    const Vector<float> two = vec({1, 2});
    // The extra element is 0 and the shared ones match, so only the dimension tells the two
    // vectors apart. Equality answers false here, while the ordered relations throw on unequal
    // dimensions.
    const Vector<float> three = vec({1, 2, 0});
    EXPECT_FALSE(two == three);
    EXPECT_TRUE(two != three);
    EXPECT_FALSE(Vector<unsigned int>(2) == Vector<unsigned int>(3));
}

TEST(Vector, Conversions)
{
    // Conversion from float truncates toward zero and clamps: 2.9 gives 2, -1.5 and NaN give 0,
    // 5e9 gives the largest value. A bare cast of the last three would be undefined behaviour.
    const Vector<unsigned int> fromFloat(vec({2.9f, -1.5f, kNaN, 5e9f}));
    EXPECT_EQ(fromFloat, uvec({2, 0, 0, 4294967295u}));

    // from 2^31 up to 2^32 like smaller values; 2^32 and beyond saturate
    const Vector<unsigned int> large(vec({2147483648.0f, 4294967040.0f, 4294967296.0f, -0.5f,
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity()}));
    // 4294967040 is the largest float below 2^32 and must convert exactly; the next float, 2^32
    // itself, already saturates.
    EXPECT_EQ(large, uvec({2147483648u, 4294967040u, 4294967295u, 0, 4294967295u, 0}));

    // Conversion from int wraps modulo 2^32 instead of clamping: -1 becomes 4294967295. That keeps
    // the round trip back to int lossless, unlike the conversion from float.
    const Vector<unsigned int> fromInt(vectorOf<int>({-1, 0, 5}));
    EXPECT_EQ(fromInt, uvec({4294967295u, 0, 5}));
    EXPECT_EQ(Vector<int>(fromInt), vectorOf<int>({-1, 0, 5}));

    const Vector<unsigned long> wide(uvec({4294967295u, 1}));
    EXPECT_EQ(wide.dim(), 2u);
    EXPECT_EQ(wide.values()[0], 4294967295ul);
    EXPECT_EQ(wide.values()[1], 1ul);

    EXPECT_EQ(Vector<unsigned int>(Vector<float>(0)).dim(), 0u);
}

TEST(Vector, Measures)
{
    EXPECT_FLOAT_EQ(vec({3, 4}).length(), 5.0f);
    EXPECT_FLOAT_EQ(vec({3, 4}).lengthSquared(), 25.0f);
    EXPECT_FLOAT_EQ(vec({1, -2, 4.5f}).sum(), 3.5f);
    // The measures of an empty vector are sums without terms, so they are 0 and raise no error.
    const Vector<float> empty(0);
    EXPECT_EQ(empty.length(), 0.0f);
    EXPECT_EQ(empty.lengthSquared(), 0.0f);
    EXPECT_EQ(empty.sum(), 0.0f);
}

TEST(Vector, TextForm)
{
    struct Case
    {
        const char* name;
        QString text;
        const char* expected;
    };
    // An element is written as a space and a right-aligned field of ten characters; " ]" closes
    // the text. With five significant digits, 123456 switches to exponent form, and so does
    // 0.00001, while 0.0001 stays in plain notation.
    const Case cases[] = {
        {"default", Vector<float>().info(), "[          0          0          0 ]"},
        {"mixed floats", vec({1, 2.5f, -3}).info(), "[          1        2.5         -3 ]"},
        {"empty", Vector<float>(0).info(), "[ ]"},
        {"unsigned", uvec({1, 20}).info(), "[          1         20 ]"},
        {"five significant digits", vec({123456, 3.14159265f}).info(), "[ 1.2346e+05     3.1416 ]"},
        {"small", vec({0.0001f, 0.00001f}).info(), "[     0.0001      1e-05 ]"},
        {"wider than the field", uvec({4294967295u}).info(), "[ 4294967295 ]"},
        {"int", vectorOf<int>({-12345678, 0}).info(), "[  -12345678          0 ]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(Vector, StreamWritesTheTextFormAndKeepsStreamSettings)
{
    std::ostringstream stream;
    // These settings are made before the vector is written, and none of them may show in its text:
    // it stays right-aligned and padded with spaces.
    stream << std::left << std::setprecision(2) << std::setfill('*');
    // After the vector the stream's own settings must be in force again: precision 2 turns 3.14159
    // into 3.1, and left alignment with '*' fills the width of 4.
    stream << vec({1, 2.5f}) << "|" << std::setw(4) << 3.14159;
    EXPECT_EQ(stream.str(), "[          1        2.5 ]|3.1*");

    std::ostringstream unsignedStream;
    unsignedStream << uvec({3});
    EXPECT_EQ(unsignedStream.str(), "[          3 ]");
}

TEST(Vector, ElementAccess)
{
    Vector<float> v = vec({1, 2, 3});
    v[1] = 5;
    EXPECT_EQ(v[1], 5.0f);
    const Vector<float>& view = v;
    EXPECT_EQ(view[2], 3.0f);
    v.values()[0] = 4;
    EXPECT_EQ(view.values()[0], 4.0f);
}

TEST(Vector, ErrorsCarryCodeMessageAndFunction)
{
    const char* const kOut = "ERR_OUT_OF_BOUNDS";
    const char* const kDim = "ERR_DIMENSION_MISMATCH";
    // The operands are captured by reference and shared by all rows, so a row that changed one of
    // them would disturb those after it. That is why they are checked again after each row.
    Vector<float> three = vec({1, 2, 3});
    Vector<float> two = vec({4, 5});
    Vector<float> empty(0);
    Vector<unsigned int> uthree(3);
    Vector<unsigned int> utwo(2);
    // The expected dimension is that of the left operand, the supplied one that of the right.
    // Binary - and * report the names of -= and *=, because the check is made there. The largest
    // index is the dimension minus 1 in unsigned arithmetic, so an empty vector reports 0 - 1 =
    // 4294967295.
    const zortest::ErrorCase cases[] = {
        {"index past the end", [&] { three[3]; }, kOut, "index 3 out of bounds. max: 2", "operator[]"},
        {"index past the end, const", [&] { static_cast<const Vector<float>&>(three)[7]; }, kOut,
         "index 7 out of bounds. max: 2", "operator[]"},
        {"index into an empty vector", [&] { empty[0]; }, kOut, "index 0 out of bounds. max: 4294967295",
         "operator[]"},
        {"assign", [&] { two = three; }, kDim, "dimension mismatch, dimension expected 2 dimension supplied 3",
         "operator="},
        {"set", [&] { two.set(three); }, kDim, "dimension mismatch, dimension expected 2 dimension supplied 3",
         "set"},
        {"add", [&] { three += two; }, kDim, "dimension mismatch, dimension expected 3 dimension supplied 2",
         "operator+="},
        {"subtract in place", [&] { two -= three; }, kDim,
         "dimension mismatch, dimension expected 2 dimension supplied 3", "operator-="},
        {"subtract", [&] { three - two; }, kDim, "dimension mismatch, dimension expected 3 dimension supplied 2",
         "operator-="},
        {"multiply in place", [&] { three *= two; }, kDim,
         "dimension mismatch, dimension expected 3 dimension supplied 2", "operator*="},
        {"multiply", [&] { two* three; }, kDim, "dimension mismatch, dimension expected 2 dimension supplied 3",
         "operator*="},
        {"less", [&] { (void)(two < three); }, kDim, "dimension mismatch, dimension expected 2 dimension supplied 3",
         "operator<"},
        {"greater", [&] { (void)(three > two); }, kDim, "dimension mismatch, dimension expected 3 dimension supplied 2",
         "operator>"},
        {"less or equal", [&] { (void)(utwo <= uthree); }, kDim,
         "dimension mismatch, dimension expected 2 dimension supplied 3", "operator<="},
        {"greater or equal", [&] { (void)(uthree >= utwo); }, kDim,
         "dimension mismatch, dimension expected 3 dimension supplied 2", "operator>="},
        {"unsigned assign", [&] { utwo = uthree; }, kDim,
         "dimension mismatch, dimension expected 2 dimension supplied 3", "operator="},
        {"unsigned index", [&] { uthree[3] = 1; }, kOut, "index 3 out of bounds. max: 2", "operator[]"},
    };
    for (const zortest::ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectThrownCode<MathException>(c.operation, c.code, c.message, c.function, "zor_math_vector.h");
        // a failed operation leaves both operands as they were
        EXPECT_EQ(three, vec({1, 2, 3}));
        EXPECT_EQ(two, vec({4, 5}));
        EXPECT_EQ(uthree, Vector<unsigned int>(3));
        EXPECT_EQ(utwo.dim(), 2u);
    }
}

// setDim is virtual: a subclass's override takes effect through a base reference.
TEST(Vector, SetDimDispatchesToOverride)
{
    struct Fixed : Vector<float>
    {
        Fixed()
            : Vector<float>(2)
        {
        }
        void setDim(unsigned int) override
        {
            throw MathException("ERR_VECTOR_ERROR", "illegal vector function", "", "setDim", 0);
        }
    };
    Fixed fixed;
    // Were the call bound to the base version, it would resize the vector to 4 without throwing,
    // and both checks below would fail.
    Vector<float>& base = fixed;
    EXPECT_THROW(base.setDim(4), MathException);
    EXPECT_EQ(base.dim(), 2u);
}

} // namespace
