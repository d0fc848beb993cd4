// The control application's value vector: an ordered list of numbers whose dimension never
// changes, with components reached by the keys "dim1", "dim2", and so on. It carries behaviour
// parameters, the display rotation and the one-number display values sent as bracketed groups.
// A vector is a value: copying copies the numbers, never the observers. Observers watch one
// component key of one vector object and are told after every write through that key.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Vector {
public:
    using Observer = std::function<void(const QString& key)>;

    Vector() = default;
    explicit Vector(const QList<double>& values);  // initWithArray:
    Vector(const Vector& other);                   // copyWithZone: (values only)
    // Replaces the list like setValues(); the observers of this vector stay.
    Vector& operator=(const Vector& other);

    static Vector vector1dWithValue(double value);
    static Vector vector3dWithValues(double first, double second, double third);
    // The first `count` numbers of `values`.
    static Vector vectorOfDimension(unsigned count, const QList<double>& values);
    // One component per piece of the text split at single blanks (two blanks give an empty piece
    // between them); each piece reads as its leading number, 0 when it has none.
    static Vector vectorFromString(const QString& text);

    Vector copy() const { return *this; }

    const QList<double>& values() const { return values_; }
    // Keeps the list handed in, without telling any observer.
    void setValues(const QList<double>& values) { values_ = values; }
    unsigned dimension() const { return static_cast<unsigned>(values_.size()); }

    // The component that `key` names, or nothing for a key that names none.
    std::optional<double> valueForKey(const QString& key) const;
    // Replaces the component that `key` names and tells that key's observers, even when the value
    // is the same; a key that names no component changes nothing and tells nobody.
    void setValue(double value, const QString& key);

    // Watches writes through `key`. With a context, the observer is dropped once the context is
    // destroyed. Answers a token for removeObserver().
    int addObserver(const QString& key, QObject* context, Observer observer);
    void removeObserver(int token);
    void removeAllObservers() { observers_.clear(); }

    friend bool operator==(const Vector& a, const Vector& b) { return a.values_ == b.values_; }
    friend bool operator!=(const Vector& a, const Vector& b) { return !(a == b); }

private:
    struct Entry {
        int token;
        QString key;
        bool hasContext;
        QPointer<QObject> context;
        Observer observer;
    };
    std::optional<qsizetype> componentIndex(const QString& key) const;

    QList<double> values_;
    std::vector<Entry> observers_;
    int nextToken_ = 1;
};
