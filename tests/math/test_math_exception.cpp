// The math exception: type text from the shared registry, its text form, and
// its identity as a zor::base::Exception across library boundaries.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "zor_base_exception.h"
#include "zor_math_exception.h"

using zor::base::Exception;
using zor::math::MathException;

namespace
{

// Formats through operator<< into a stream with default settings, so the line number comes out in
// decimal. The test with std::hex has to build its own stream for that reason.
std::string streamed(const MathException& pException)
{
    std::ostringstream stream;
    stream << pException;
    return stream.str();
}

TEST(MathException, TypeTextFollowsTheCode)
{
    // Pairs a code with the type text expected for it. The rows cover codes of the math class, one
    // code of the base class and two that have no entry, which must fall back to a fixed text
    // instead of failing.
    struct Case
    {
        const char* code;
        const char* type;
    };
    const Case cases[] = {
        {"ERR_DIMENSION_MISMATCH", "Dimension Mismatch"},
        {"ERR_VECTOR_ERROR", "Vector Error"},
        {"ERR_VECTOR_VECTOR_MISMATCH", "Vector Vector Mismatch"},
        {"ERR_VECTOR_MATRIX_MISMATCH", "Vector Matrix Mismatch"},
        {"ERR_MATRIX_MATRIX_MISMATCH", "Matrix Matrix Mismatch"},
        {"ERR_MATRIX_ERROR", "Matrix Error"},
        // a base code keeps the base description
        {"ERR_OUT_OF_BOUNDS", "Array Out Of Bounds"},
        // no class registered these
        {"ERR_NOT_REGISTERED", "Unknown Exception"},
        {"", "Unknown Exception"},
    };
    for (const Case& c : cases)
    {
        // Apart from the code, the arguments are the same in each round, so a difference in type()
        // can come from the code alone.
        const MathException e(c.code, "m", "zor_math_vector", "calcIndex", 7);
        EXPECT_EQ(e.type(), c.type) << c.code;
        EXPECT_EQ(e.message(), "m") << c.code;
    }
}

TEST(MathException, RegistersItsCodesBesideTheBaseCodes)
{
    // The temporary is constructed for its side effect: the flag and the table entries are
    // expected to be in place once one exception exists. Without this line the test would depend
    // on another test having run before it, which fails when it is run alone.
    MathException("ERR_MATRIX_ERROR", "", "", "", 0);
    const QHash<QString, QString>& table = Exception::sExceptionTypes;
    EXPECT_TRUE(MathException::sExceptionTypesInitialized);
    // QHash::value() gives an empty string for a missing key, so these comparisons fail on a
    // missing entry as well as on a wrong text.
    EXPECT_EQ(table.value("ERR_DIMENSION_MISMATCH"), "Dimension Mismatch");
    EXPECT_EQ(table.value("ERR_MATRIX_ERROR"), "Matrix Error");
    // the base entries that other classes fall back on are untouched
    EXPECT_EQ(table.value("ERROR"), "Generic Error");
    EXPECT_EQ(table.value(""), "Unknown Exception");
    EXPECT_EQ(table.value("ERR_OUT_OF_BOUNDS"), "Array Out Of Bounds");
    EXPECT_EQ(table.value("ERR_NAME_UNKNOWN"), "Name Unknown");
}

TEST(MathException, TextForms)
{
    // One exception per row with the exact text it must stream. The second row puts markers such
    // as %1 into the values: if the text were built by chained QString::arg() calls, a later value
    // would be inserted into a marker brought in by an earlier one.
    struct Case
    {
        const char* name;
        const char* code;
        const char* message;
        const char* file;
        const char* function;
        int line;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "ERR_OUT_OF_BOUNDS", "index 3 out of bounds. max: 2", "zor_math_vector", "operator[]", 120,
         "type: Array Out Of Bounds\nmessage: index 3 out of bounds. max: 2\nsourcefile: zor_math_vector\n"
         "function: operator[]\nlinenumber: 120"},
        {"placeholders in values stay as given", "ERR_MATRIX_ERROR", "name %1 and %3", "file %2", "f%5", -4,
         "type: Matrix Error\nmessage: name %1 and %3\nsourcefile: file %2\nfunction: f%5\nlinenumber: -4"},
        {"empty values", "", "", "", "", 0,
         "type: Unknown Exception\nmessage: \nsourcefile: \nfunction: \nlinenumber: 0"},
    };
    for (const Case& c : cases)
    {
        const MathException e(c.code, c.message, c.file, c.function, c.line);
        // The streamed text ends right after the line number, without a newline. Code that prints
        // several exceptions in a row has to add its own separator.
        EXPECT_EQ(streamed(e), c.expected) << c.name;
        // info() is the base form with its final newline
        EXPECT_EQ(e.info(), QString(c.expected) + "\n") << c.name;
    }
}

TEST(MathException, LineNumberUsesTheStreamsIntegerFormat)
{
    std::ostringstream stream;
    // std::hex stays set on the stream and applies to integers written later. 42 is 2 * 16 + 10,
    // hence "2a", which requires that operator<< hands the number to the caller's stream as an
    // integer and not as ready-made decimal text.
    stream << std::hex << MathException("ERR_MATRIX_ERROR", "m", "f", "g", 42);
    EXPECT_EQ(stream.str(), "type: Matrix Error\nmessage: m\nsourcefile: f\nfunction: g\nlinenumber: 2a");
}

TEST(MathException, CaughtAsBaseExceptionKeepsItsIdentityAndFields)
{
    // The handler takes the base class by reference, so the object keeps its dynamic type and the
    // cast below can find the derived class. If the handler did not match, the exception would
    // leave the test body and GoogleTest would report a failure.
    try
    {
        throw MathException("ERR_DIMENSION_MISMATCH", "dim", "zor_math_vector", "operator=", 9);
    }
    catch (const Exception& e)
    {
        EXPECT_NE(dynamic_cast<const MathException*>(&e), nullptr);
        EXPECT_EQ(e.type(), "Dimension Mismatch");
        EXPECT_EQ(e.info(),
                  "type: Dimension Mismatch\nmessage: dim\nsourcefile: zor_math_vector\nfunction: operator=\n"
                  "linenumber: 9\n");
        // passed on by value as the base type, as the space library does
        const Exception passedOn(e);
        // Copying into the base type slices off the derived part. Equal text afterwards means that
        // info() needs nothing that exists only in MathException.
        EXPECT_EQ(passedOn.info(), e.info());
    }
}

TEST(MathException, CopiesAreIndependentValues)
{
    // Covers both ways of copying: first the copy constructor, then assignment over an existing
    // object. The original is finally compared with a literal text, so a change that reached it
    // through shared state would show.
    const MathException original("ERR_VECTOR_ERROR", "illegal vector function", "zor_math_vector2", "setDim", 3);
    MathException copy(original);
    EXPECT_EQ(streamed(copy), streamed(original));
    copy = MathException("ERR_MATRIX_ERROR", "other", "x", "y", 1);
    EXPECT_EQ(streamed(original),
              "type: Vector Error\nmessage: illegal vector function\nsourcefile: zor_math_vector2\n"
              "function: setDim\nlinenumber: 3");
}

} // namespace
