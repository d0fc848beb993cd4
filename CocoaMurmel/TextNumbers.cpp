/*
 * Reads numbers off the front of a text by moving an index over it. The scanners test the index
 * against the size before they look at a character, so a reader may stand one past the end.
 * leadingDouble() marks out the longest well-formed piece and leaves the conversion to the C
 * locale. The integer readers share leadingWideInteger() and differ in what they do with a value
 * out of range: one clamps it, the other answers nothing.
 */
#include "TextNumbers.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

qsizetype skipSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// ASCII digits only; QChar::isDigit() would also accept digits of other scripts, which the
// subtraction of '0' in leadingWideInteger() would turn into wrong values.
bool isDigit(const QString& text, qsizetype i)
{
    return i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
}

qsizetype skipDigits(const QString& text, qsizetype i)
{
    while (isDigit(text, i))
        ++i;
    return i;
}

bool isSign(const QString& text, qsizetype i)
{
    return i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'));
}

}  // namespace

double leadingDouble(const QString& text)
{
    const qsizetype start = skipSpace(text);
    qsizetype i = start;
    if (isSign(text, i))
        ++i;
    const qsizetype integerEnd = skipDigits(text, i);
    bool digits = integerEnd > i;
    i = integerEnd;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        const qsizetype fractionEnd = skipDigits(text, i + 1);
        // A digit on either side of the point is enough: "5." and ".5" are numbers, a lone "." is
        // not.
        digits = digits || fractionEnd > i + 1;
        i = fractionEnd;
    }
    if (!digits)
        return 0.0;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype e = i + 1;
        if (isSign(text, e))
            ++e;
        // The exponent is taken only when a digit follows, so "2e" and "2e+" read as 2.
        if (isDigit(text, e))
            i = skipDigits(text, e);
    }
    // The piece is a well-formed number, so the reader can only complain about its range; it then
    // answers infinity for a number too large and 0 for one too small, as a double goes.
    return QLocale::c().toDouble(QStringView(text).mid(start, i - start));
}

namespace {

// The leading integer, saturated far beyond the 32-bit range so that clamping stays visible.
int64_t leadingWideInteger(const QString& text)
{
    constexpr int64_t kCeiling = int64_t(1) << 40;
    qsizetype i = skipSpace(text);
    bool negative = false;
    if (isSign(text, i)) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    // Capping at every step keeps the product near 10 * 2^40, so no length of digits can overflow
    // 64 bits.
    for (; isDigit(text, i); ++i)
        value = std::min(value * 10 + (text.at(i).unicode() - '0'), kCeiling);
    return negative ? -value : value;
}

}  // namespace

int32_t leadingInteger(const QString& text)
{
    return static_cast<int32_t>(std::clamp<int64_t>(leadingWideInteger(text), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool spellsNonFinite(const QString& text)
{
    qsizetype i = skipSpace(text);
    if (isSign(text, i))
        ++i;
    const QStringView rest = QStringView(text).mid(i);
    return rest.startsWith(QLatin1String("inf"), Qt::CaseInsensitive)
           || rest.startsWith(QLatin1String("nan"), Qt::CaseInsensitive);
}

std::optional<int32_t> leadingIntegerWithin(const QString& text, int64_t min, int64_t max)
{
    const int64_t value = leadingWideInteger(text);
    // The 32-bit tests protect the cast when the caller's bounds are wider; a value capped at 2^40
    // fails them too.
    if (value < min || value > max || value < std::numeric_limits<int32_t>::min()
        || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}
