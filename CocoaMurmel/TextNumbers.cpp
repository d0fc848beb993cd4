#include "TextNumbers.h"

#include <QLocale>

#include <limits>

namespace {

qsizetype skipSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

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
        digits = digits || fractionEnd > i + 1;
        i = fractionEnd;
    }
    if (!digits)
        return 0.0;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype e = i + 1;
        if (isSign(text, e))
            ++e;
        if (isDigit(text, e))
            i = skipDigits(text, e);
    }
    // The piece is a well-formed number, so the reader can only complain about its range; it then
    // answers infinity for a number too large and 0 for one too small, as a double goes.
    return QLocale::c().toDouble(QStringView(text).mid(start, i - start));
}

int32_t leadingInteger(const QString& text)
{
    qsizetype i = skipSpace(text);
    bool negative = false;
    if (isSign(text, i)) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    for (; isDigit(text, i); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
