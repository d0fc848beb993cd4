/*
 * Checks Vector as a list of doubles that is built from text or values, read and written through
 * keys "dim1", "dim2" and so on, and watched by observers. A write through setValue with a valid
 * key tells the observers of that key, whereas replacing the values as a whole tells nobody.
 * Observers belong to the vector object itself: they survive an assignment to it and are not taken
 * along by copy().
 */
#include "Vector.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(VectorFromString, OneComponentPerPieceBetweenSingleBlanks)
{
    struct Case {
        const char* text;
        QList<double> values;
    };
    // Only the blank separates pieces; the tab in the seventh row belongs to its piece and is
    // skipped as leading white space. A piece without a number still counts as a component with
    // value 0, so "5 x" has two.
    const Case cases[] = {
        {"0.1 0.1 0.1", {0.1, 0.1, 0.1}},
        {"1  2", {1.0, 0.0, 2.0}},  // two blanks: an empty piece between them
        {"", {0.0}},
        {"5 x", {5.0, 0.0}},
        {"1 2 ", {1.0, 2.0, 0.0}},  // a trailing blank gives a last 0
        {"-3.5e2 +.25 7.", {-350.0, 0.25, 7.0}},
        {"\t4abc 1e 2e+", {4.0, 1.0, 2.0}},  // leading white space; the longest leading number
        {"abc", {0.0}},
        {"1,5 2", {1.0, 2.0}},  // a comma is no decimal separator, whatever the locale
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vector::vectorFromString(QString::fromUtf8(c.text)).values(), c.values) << c.text;
}

TEST(VectorFactories, DimensionAndOrder)
{
    EXPECT_EQ(Vector::vector1dWithValue(2.5).values(), QList<double>({2.5}));
    EXPECT_EQ(Vector::vector3dWithValues(1, 2, 3).values(), QList<double>({1, 2, 3}));
    // Dimension 0 with no values is allowed, and surplus values are ignored: dimension 2 takes 4
    // and 5 from three.
    EXPECT_EQ(Vector::vectorOfDimension(0, {}).dimension(), 0u);
    EXPECT_EQ(Vector::vectorOfDimension(2, {4, 5, 6}).values(), QList<double>({4, 5}));
    EXPECT_EQ(Vector(QList<double>{7, 8}).values(), QList<double>({7, 8}));
}

TEST(VectorFactoriesDeathTest, MoreComponentsThanValues)
{
    // The statement runs in a child process, which must end with this text in its error output;
    // the test program itself carries on.
    EXPECT_DEATH(Vector::vectorOfDimension(3, {1}), "vector dimension exceeds the values given");
}

TEST(VectorKeys, ReadComponentsByDimensionKey)
{
    const Vector v = Vector::vector3dWithValues(10, 20, 30);
    struct Case {
        const char* key;
        std::optional<double> value;
    };
    // Keys count from 1 and indexes from 0, so "dim3" reads index 2 and "dim4" is already past the
    // end of this vector.
    const Case cases[] = {
        {"dim1", 10.0}, {"dim2", 20.0}, {"dim3", 30.0},
        {"dim4", std::nullopt},     // at the dimension
        {"dim0", std::nullopt},     // index -1, taken without sign
        {"dim-1", std::nullopt},
        {"dim-99999999999", std::nullopt},  // the smallest index there is
        {"dim", std::nullopt},
        {"dimx", std::nullopt},
        {"dim2dim3", 20.0},         // the number ends at the next "dim"
        {"dim02", 20.0},
        {"values", std::nullopt},   // not a component key
        {"xdim1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v.valueForKey(QString::fromUtf8(c.key)), c.value) << c.key;

    // Two digits must be read as one number: "dim12" writes index 11, not index 0 as "dim1" would.
    Vector twelve = Vector::vectorOfDimension(12, QList<double>(12, 0.0));
    twelve.setValue(9.0, QStringLiteral("dim12"));
    EXPECT_EQ(twelve.values().at(11), 9.0);
}

TEST(VectorKeys, WriteTellsExactlyTheObserversOfThatKey)
{
    Vector v = Vector::vector3dWithValues(1, 2, 3);
    QStringList told;
    // One observer per key, all adding to the same list, so the list shows both which keys were
    // announced and how often.
    for (const char* key : {"dim1", "dim2", "dim3"}) {
        v.addObserver(QString::fromUtf8(key), nullptr,
                      [&told](const QString& k) { told.append(k); });
    }
    v.setValue(5.0, QStringLiteral("dim2"));
    EXPECT_EQ(v.values(), QList<double>({1, 5, 3}));
    EXPECT_EQ(told, QStringList({"dim2"}));

    v.setValue(5.0, QStringLiteral("dim2"));  // the same value is announced again
    EXPECT_EQ(told, QStringList({"dim2", "dim2"}));

    // None of these keys names a component of a three-dimensional vector, so the values and the
    // two recorded calls must stay as they were.
    for (const char* key : {"dim0", "dim4", "other"})
        v.setValue(99.0, QString::fromUtf8(key));  // names no component: no change, nobody told
    EXPECT_EQ(v.values(), QList<double>({1, 5, 3}));
    EXPECT_EQ(told.size(), 2);
}

TEST(VectorKeys, SetValuesReplacesTheListWithoutTellingAnyone)
{
    Vector v = Vector::vector3dWithValues(1, 2, 3);
    int told = 0;
    v.addObserver(QStringLiteral("dim1"), nullptr, [&told](const QString&) { ++told; });
    v.setValues({4, 5, 6});
    // Assignment brings new values but leaves the observers of v in place, which the setValue
    // below confirms by raising the count to 1.
    v = Vector::vector3dWithValues(7, 8, 9);
    EXPECT_EQ(told, 0);
    v.setValue(0, QStringLiteral("dim1"));  // the observer stayed with the vector
    EXPECT_EQ(told, 1);
}

TEST(VectorObservers, RemovedOrContextGoneMeansNotTold)
{
    Vector v = Vector::vector1dWithValue(1);
    int told = 0;
    const int token = v.addObserver(QStringLiteral("dim1"), nullptr, [&told](const QString&) { ++told; });
    // Serves only as a lifetime: once it is deleted, the observer registered with it must no
    // longer be called.
    auto* context = new QObject;
    v.addObserver(QStringLiteral("dim1"), context, [&told](const QString&) { told += 10; });
    v.setValue(2, QStringLiteral("dim1"));
    // One observer adds 1 and the other 10, so 11 means each ran exactly once, and an unchanged 11
    // further down means that neither ran.
    EXPECT_EQ(told, 11);
    v.removeObserver(token);
    delete context;
    v.setValue(3, QStringLiteral("dim1"));
    EXPECT_EQ(told, 11);
}

TEST(VectorObservers, AnObserverThatRemovesAnotherStopsIt)
{
    Vector v = Vector::vector1dWithValue(1);
    int second = 0;
    int secondToken = 0;
    // Captures by reference, because secondToken gets its value on the next line. This observer is
    // registered first and runs first, so the removal has to take effect within the announcement
    // already under way.
    v.addObserver(QStringLiteral("dim1"), nullptr, [&](const QString&) { v.removeObserver(secondToken); });
    secondToken = v.addObserver(QStringLiteral("dim1"), nullptr, [&second](const QString&) { ++second; });
    v.setValue(2, QStringLiteral("dim1"));
    EXPECT_EQ(second, 0);
}

TEST(VectorCopy, IsIndependentAndCarriesNoObservers)
{
    Vector original = Vector::vector3dWithValues(1, 2, 3);
    int told = 0;
    original.addObserver(QStringLiteral("dim1"), nullptr, [&told](const QString&) { ++told; });
    Vector copy = original.copy();
    // Writes the very key that the original's observer watches, so a shared list or a copied
    // observer would show in the checks below.
    copy.setValue(42, QStringLiteral("dim1"));
    EXPECT_EQ(original.values(), QList<double>({1, 2, 3}));
    EXPECT_EQ(copy.values(), QList<double>({42, 2, 3}));
    EXPECT_EQ(told, 0);
}

}  // namespace
