// The named index container: positions in insertion order, lookups by name and
// position, removal closing up the positions, the errors with their texts, and
// that the container never touches the objects it lists.

#include <functional>

#include <gtest/gtest.h>

#include "zor_base_exception.h"
#include "zor_data_indexhash.h"
#include "zor_test_exceptions.h"

using zor::base::Exception;
using zor::data::IndexHash;
using zortest::expectThrown;

namespace
{

// Counts its destructions, so a test sees that the container deleted nothing.
struct Item
{
    explicit Item(int pId, int* pDestroyed = nullptr)
        : id(pId)
        , destroyed(pDestroyed)
    {
    }
    ~Item()
    {
        if (destroyed)
            ++*destroyed;
    }
    int id;
    int* destroyed;
};

using Hash = IndexHash<QString, Item>;

// names in position order, checked against the lookups by name
QStringList namesOf(const Hash& pHash)
{
    // Each position is followed both ways: its name must give the same object as the position and
    // must map back to that position. A test that compares the returned list therefore also checks
    // that the two kinds of lookup agree.
    QStringList names;
    for (unsigned int i = 0; i < pHash.size(); ++i)
    {
        names << pHash.key(i);
        EXPECT_EQ(pHash[pHash.key(i)], pHash[i]) << pHash.key(i).toStdString();
        EXPECT_EQ(pHash.index(pHash.key(i)), i) << pHash.key(i).toStdString();
    }
    return names;
}

// Each test starts with a, b, c at positions 0, 1, 2. The container keeps the addresses of the
// items, so they are declared before it and outlive it.
class IndexHashAbc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hash.add("a", a);
        hash.add("b", b);
        hash.add("c", c);
    }
    Item a{1};
    Item b{2};
    Item c{3};
    Hash hash;
};

TEST(IndexHash, EmptyContainer)
{
    const Hash hash;
    EXPECT_EQ(hash.size(), 0u);
    EXPECT_FALSE(hash.contains("a"));
    EXPECT_FALSE(hash.contains(""));
}

TEST_F(IndexHashAbc, PositionsFollowInsertionOrder)
{
    EXPECT_EQ(hash.size(), 3u);
    EXPECT_EQ(hash.key(1), "b");
    EXPECT_EQ(hash.index("c"), 2u);
    EXPECT_EQ(hash[2u], &c);
    EXPECT_EQ(hash["c"], &c);
    const Hash& view = hash;
    EXPECT_EQ(view[0u], &a);
    EXPECT_EQ(view["b"], &b);
    EXPECT_EQ(namesOf(hash), QStringList({"a", "b", "c"}));
}

TEST_F(IndexHashAbc, RemoveByNameClosesUpPositions)
{
    // Removing position 1 moves c from 2 to 1, so positions noted earlier must be looked up again
    // after a removal.
    hash.remove(QString("b"));
    EXPECT_EQ(namesOf(hash), QStringList({"a", "c"}));
    EXPECT_EQ(hash.index("c"), 1u);
    EXPECT_FALSE(hash.contains("b"));
    EXPECT_EQ(b.id, 2);

    // a removed name can come back, at the last position
    hash.add("b", b);
    EXPECT_EQ(namesOf(hash), QStringList({"a", "c", "b"}));
}

TEST_F(IndexHashAbc, RemoveByPositionClosesUpPositions)
{
    hash.remove(0u);
    EXPECT_EQ(namesOf(hash), QStringList({"b", "c"}));
    EXPECT_FALSE(hash.contains("a"));
    hash.remove(1u);
    EXPECT_EQ(namesOf(hash), QStringList({"b"}));
    EXPECT_EQ(hash[0u], &b);
}

TEST_F(IndexHashAbc, ClearForgetsEntriesAndKeepsObjects)
{
    hash.clear();
    EXPECT_EQ(hash.size(), 0u);
    EXPECT_FALSE(hash.contains("a"));
    EXPECT_EQ(a.id, 1);
    // Adding a name already stored is an error, so these calls succeed only if clear() dropped the
    // names along with the positions; numbering starts again at 0 in the new order c, a.
    hash.add("c", c);
    hash.add("a", a);
    EXPECT_EQ(namesOf(hash), QStringList({"c", "a"}));
}

TEST(IndexHash, NamesCompareExactly)
{
    Item lower(1), upper(2), unnamed(3);
    Hash hash;
    hash.add("space", lower);
    hash.add("Space", upper);
    hash.add("", unnamed);
    EXPECT_EQ(hash["space"], &lower);
    EXPECT_EQ(hash["Space"], &upper);
    EXPECT_EQ(hash[""], &unnamed);
    EXPECT_EQ(hash.index(""), 2u);
    EXPECT_FALSE(hash.contains("SPACE"));
    hash.remove(QString(""));
    EXPECT_EQ(namesOf(hash), QStringList({"space", "Space"}));
}

// One object under two names: each removal takes out exactly the entry named,
// and the other name still reaches the object.
TEST(IndexHash, OneObjectUnderTwoNamesStaysConsistent)
{
    Item shared(1), other(2);
    {
        Hash hash;
        hash.add("first", shared);
        hash.add("middle", other);
        hash.add("second", shared);
        // shared stands at 0 and 2. A removal that looked for the object's address would meet
        // position 0 first and drop "first"; the entry has to be found by name.
        hash.remove(QString("second"));
        EXPECT_EQ(namesOf(hash), QStringList({"first", "middle"}));
        EXPECT_EQ(hash["first"], &shared);
    }
    {
        Hash hash;
        hash.add("first", shared);
        hash.add("second", shared);
        // The same trap from the other side: position 1 must lead to the name "second", not to
        // whichever name holds this address.
        hash.remove(1u);
        EXPECT_EQ(namesOf(hash), QStringList({"first"}));
        EXPECT_FALSE(hash.contains("second"));
        EXPECT_EQ(hash["first"], &shared);
    }
}

// The container never follows an address: removing the entry of an object that
// is already gone leaves every other entry in place and in order.
TEST(IndexHash, RemovesEntriesOfDestroyedObjects)
{
    int destroyed = 0;
    Item* items[4];
    Hash hash;
    const char* const names[] = {"w", "x", "y", "z"};
    for (int i = 0; i < 4; ++i)
    {
        items[i] = new Item(i, &destroyed);
        hash.add(names[i], *items[i]);
    }
    // The object dies before its entry goes, so a removal that read through the address would
    // touch freed memory. Removing x turns w, x, y, z into w, y, z, which puts z at position 2 for
    // the second removal.
    delete items[1];
    hash.remove(QString("x"));
    delete items[3];
    hash.remove(2u);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(namesOf(hash), QStringList({"w", "y"}));
    EXPECT_EQ(hash["y"], items[2]);
    // The container still lists these two when they are deleted, and is destroyed after them, so
    // its destructor must not follow the addresses either.
    delete items[0];
    delete items[2];
}

TEST(IndexHash, DestroyingTheContainerDestroysNoObject)
{
    int destroyed = 0;
    Item a(1, &destroyed), b(2, &destroyed);
    {
        Hash hash;
        hash.add("a", a);
        hash.add("b", b);
        hash.remove(0u);
    }
    // a has left by removal and b was still listed when the container ended, so both ways out are
    // covered. The check comes before the items' own destructors run.
    EXPECT_EQ(destroyed, 0);
}

TEST(IndexHash, ErrorsCarryCodeMessageAndFunction)
{
    struct Case
    {
        const char* name;
        std::function<void(Hash&)> operation;
        const char* type;
        const char* message;
        const char* function;
    };
    const Case emptyCases[] = {
        {"position of empty", [](Hash& h) { h[0u]; }, "Array Out Of Bounds", "vector size 0 index 0", "operator[]"},
        {"position of empty, const", [](Hash& h) { static_cast<const Hash&>(h)[0u]; }, "Array Out Of Bounds",
         "vector size 0 index 0", "operator[]"},
        {"key of empty", [](Hash& h) { h.key(0); }, "Array Out Of Bounds", "vector size 0 index 0", "key"},
        {"remove position of empty", [](Hash& h) { h.remove(0u); }, "Array Out Of Bounds", "vector size 0 index 0",
         "remove"},
    };
    // intruder is offered under the name b, which is taken; afterwards b must still lead to the
    // first object.
    Item a(1), b(2), c(3), intruder(4);
    // The index 4000000000 does not fit a signed 32-bit int, so its message shows that positions
    // are printed as unsigned. The name %1 %2 must appear unaltered: chained QString::arg() calls
    // could replace markers that came in with the name.
    const Case fullCases[] = {
        {"position past the end", [](Hash& h) { h[3u]; }, "Array Out Of Bounds", "vector size 3 index 3",
         "operator[]"},
        {"key past the end", [](Hash& h) { h.key(4000000000u); }, "Array Out Of Bounds",
         "vector size 3 index 4000000000", "key"},
        {"remove past the end", [](Hash& h) { h.remove(3u); }, "Array Out Of Bounds", "vector size 3 index 3",
         "remove"},
        {"unknown name", [](Hash& h) { h["d"]; }, "Name Unknown", "hash key not found d", "operator[]"},
        {"unknown name, const", [](Hash& h) { static_cast<const Hash&>(h)["A"]; }, "Name Unknown",
         "hash key not found A", "operator[]"},
        {"index of unknown name", [](Hash& h) { h.index("d"); }, "Name Unknown", "hash key not found d", "index"},
        {"remove unknown name", [](Hash& h) { h.remove(QString("d")); }, "Name Unknown", "hash key not found d",
         "remove"},
        {"name with placeholders", [](Hash& h) { h["%1 %2"]; }, "Name Unknown", "hash key not found %1 %2",
         "operator[]"},
        {"name given twice", [&](Hash& h) { h.add("b", intruder); }, "Name Conflict", "hash key already stored b",
         "add"},
    };
    // The failed call must leave the container as it was. Several cases ask for the unknown name
    // d, so a lookup that inserted a missing key, as QHash's non-const operator[] does, would show
    // here.
    auto run = [](const Case& c, Hash& hash, const QStringList& expectedNames) {
        SCOPED_TRACE(c.name);
        expectThrown<Exception>([&] { c.operation(hash); }, c.type, c.message, c.function, "zor_data_indexhash.h");
        // nothing changed, and a failed lookup added no entry
        EXPECT_EQ(namesOf(hash), expectedNames);
        EXPECT_FALSE(hash.contains("d"));
    };
    for (const Case& c : emptyCases)
    {
        Hash hash;
        run(c, hash, {});
    }
    for (const Case& fullCase : fullCases)
    {
        Hash hash;
        hash.add("a", a);
        hash.add("b", b);
        hash.add("c", c);
        run(fullCase, hash, {"a", "b", "c"});
        EXPECT_EQ(hash["b"], &b) << fullCase.name;
        EXPECT_EQ(hash[2u], &c) << fullCase.name;
    }
}

} // namespace
