// Readers of numbers at the start of a text, independent of the locale (the program runs with
// the user's locale, in which a decimal comma may be the rule). Leading white space is skipped;
// a text that does not begin with a number reads as 0.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The longest leading decimal number: sign, digits, fraction and exponent.
double leadingDouble(const QString& text);

// The leading decimal integer with its sign; reading stops at the first other character, so
// "12.9" reads as 12. Values beyond the 32-bit range are clamped to it.
int32_t leadingInteger(const QString& text);

// Whether the text, after white space and a sign, spells infinity or not-a-number ("inf", "nan"
// in any case), which other readers take for numbers that are not finite.
bool spellsNonFinite(const QString& text);

// The leading integer as leadingInteger() reads it, but unclamped; nothing when it lies outside
// [min, max].
std::optional<int32_t> leadingIntegerWithin(const QString& text, int64_t min, int64_t max);
