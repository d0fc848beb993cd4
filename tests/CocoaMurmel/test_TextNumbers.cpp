/*
 * Checks the functions that read a number from the start of a text. They ignore leading white
 * space and trailing text and give 0 when no number is there. They differ when a value does not
 * fit: leadingDouble goes to infinity or zero, leadingInteger stops at the 32-bit limits, and
 * leadingIntegerWithin returns no value.
 */
#include "TextNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

TEST(TextNumbers, LeadingDouble)
{
    struct Case {
        const char* text;
        double value;
    };
    // An exponent without digits is dropped, so "2e+" reads as 2, and a comma ends the number, so
    // "1,5" reads as 1.
    const Case cases[] = {
        {"12.5", 12.5},     {"  -0.25xyz", -0.25}, {"+3", 3.0},      {".5", 0.5},    {"5.", 5.0},
        {"1e3", 1000.0},    {"1E-2", 0.01},        {"2e", 2.0},      {"2e+", 2.0},   {"", 0.0},
        {"abc", 0.0},       {"-", 0.0},            {".", 0.0},       {"1,5", 1.0},   {"\n7", 7.0},
        {"0.1 0.2", 0.1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leadingDouble(QString::fromUtf8(c.text)), c.value) << c.text;
    // Out of range: as far as a double goes, never the wrong way.
    EXPECT_EQ(leadingDouble(QStringLiteral("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(leadingDouble(QStringLiteral("-1e999")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(leadingDouble(QStringLiteral("1e-999")), 0.0);
    // Negative zero compares equal to 0.0, so this accepts either sign.
    EXPECT_EQ(leadingDouble(QStringLiteral("-1e-999 5")), 0.0);
}

TEST(TextNumbers, LeadingInteger)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // Reading stops at the point, so 12.9 gives 12 without rounding.
    const Case cases[] = {
        {"12.9", 12},  {"  -7", -7},          {"+4x", 4},     {"", 0},  {"x1", 0},
        {"7400", 7400}, {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leadingInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(TextNumbers, NonFiniteSpellingsAndIntegersWithinARange)
{
    for (const char* text : {"inf", "-Infinity", " +NaN", "nan(1)", "INF 2"})
        EXPECT_TRUE(spellsNonFinite(QString::fromUtf8(text))) << text;
    // "1e999" reads as infinity but is written as a number, so it does not count as a non-finite
    // spelling.
    for (const char* text : {"", "1e999", "in", "x inf", "0 nan"})
        EXPECT_FALSE(spellsNonFinite(QString::fromUtf8(text))) << text;

    struct Case {
        const char* text;
        int64_t min;
        int64_t max;
        std::optional<int32_t> value;
    };
    // A value outside the range is rejected, not clamped: 65536 with a maximum of 65535 gives
    // nothing.
    const Case cases[] = {
        {"12.9", 0, 100, 12},
        {"", 0, 100, 0},                      // missing reads as 0, which may lie in the range
        {"-1", 0, 100, std::nullopt},
        {"65536", 1, 65535, std::nullopt},
        {"2147483647", 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {"2147483648", 0, std::numeric_limits<int64_t>::max(), std::nullopt},  // beyond 32 bits
        {"99999999999999999999", 0, std::numeric_limits<int64_t>::max(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leadingIntegerWithin(QString::fromUtf8(c.text), c.min, c.max), c.value) << c.text;
}

TEST(TextNumbers, DecimalPointWhateverTheLocale)
{
    // A locale with a decimal comma, if this machine has one; the reader must not follow it.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = previous ? previous : "C";
    // Fails without any change where the locale is not installed; the checks then run under the
    // previous one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(leadingDouble(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(leadingDouble(QStringLiteral("1,5")), 1.0);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
