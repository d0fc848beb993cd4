/*
 * Holds a list of numbers and turns keys into positions in it. Reading and writing by key both go
 * through componentIndex(), so they accept the same keys. setValue() stores the new number first
 * and then calls the observers, so an observer that reads the vector sees the new value.
 */
#include "Vector.h"

#include "TextNumbers.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

Vector::Vector(const QList<double>& values) : values_(values) {}

// Leaves out observers_ and nextToken_, so the copy counts its tokens from 1 again; a token means
// something only to the vector that issued it.
Vector::Vector(const Vector& other) : values_(other.values_) {}

Vector& Vector::operator=(const Vector& other)
{
    values_ = other.values_;
    return *this;
}

Vector Vector::vector1dWithValue(double value) { return Vector({value}); }

Vector Vector::vector3dWithValues(double first, double second, double third)
{
    return Vector({first, second, third});
}

Vector Vector::vectorOfDimension(unsigned count, const QList<double>& values)
{
    // With assertions compiled out, mid() takes what there is: a count of 3 with two values gives
    // dimension 2.
    assert(values.size() >= qsizetype(count) && "vector dimension exceeds the values given");
    return Vector(values.mid(0, count));
}

Vector Vector::vectorFromString(const QString& text)
{
    QList<double> values;
    // An empty text still splits into one empty piece, giving dimension 1 with the value 0.
    for (const QString& piece : text.split(QLatin1Char(' ')))
        values.append(leadingDouble(piece));
    return Vector(values);
}

std::optional<qsizetype> Vector::componentIndex(const QString& key) const
{
    static const QString dim = QStringLiteral("dim");
    if (!key.startsWith(dim))
        return std::nullopt;
    // The number ends at the next "dim": "dim2dim3" leaves "2", which is index 1.
    const qsizetype next = key.indexOf(dim, dim.size());
    const QString number = key.mid(dim.size(), next < 0 ? -1 : next - dim.size());
    // "dim0" gives -1, which compared without sign lies beyond every dimension (so do all
    // negative numbers; the subtraction is done in 64 bits so the smallest one cannot overflow).
    const uint64_t index = static_cast<uint64_t>(int64_t(leadingInteger(number)) - 1);
    if (index >= dimension())
        return std::nullopt;
    return static_cast<qsizetype>(index);
}

std::optional<double> Vector::valueForKey(const QString& key) const
{
    const std::optional<qsizetype> index = componentIndex(key);
    if (!index)
        return std::nullopt;
    return values_.at(*index);
}

void Vector::setValue(double value, const QString& key)
{
    const std::optional<qsizetype> index = componentIndex(key);
    if (!index)
        return;
    QList<double> changed = values_;
    changed[*index] = value;
    values_ = changed;
    // An observer may add or remove observers while it is told: tell those present now that
    // have not been removed meanwhile.
    const std::vector<Entry> told = observers_;
    for (const Entry& entry : told) {
        // Keys are compared as text, not by component. hasContext is needed because the pointer is
        // null both for an observer without a context and for one whose context was destroyed.
        if (entry.key != key || (entry.hasContext && !entry.context))
            continue;
        // Entries are matched by token, since std::function objects cannot be compared with each
        // other.
        const bool stillObserving = std::any_of(observers_.begin(), observers_.end(),
                                                [&](const Entry& e) { return e.token == entry.token; });
        if (stillObserving)
            entry.observer(key);
    }
}

int Vector::addObserver(const QString& key, QObject* context, Observer observer)
{
    const int token = nextToken_++;
    observers_.push_back({token, key, context != nullptr, QPointer<QObject>(context), std::move(observer)});
    return token;
}

void Vector::removeObserver(int token)
{
    // Tokens are unique within a vector, so the search ends at the first match; an unknown token
    // changes nothing.
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        if (it->token == token) {
            observers_.erase(it);
            return;
        }
    }
}
