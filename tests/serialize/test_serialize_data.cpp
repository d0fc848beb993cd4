/*
 * Exercises a keyed record that holds texts, unsigned numbers, float arrays and unsigned arrays
 * under unique names. Many of the tests start from one shared four-value record and read it back
 * by name or by position, so its order and contents are part of what they expect. Refused calls
 * are checked through a helper that compares the exception's type, message, function and source
 * file. The remaining tests cover ownership of array memory, copying and moving, and the process
 * ending on a position past the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "zor_serialize_data.h"
#include "zor_serialize_exception.h"
#include "zor_test_exceptions.h"

using zor::serialize::SerializeData;
using zor::serialize::SerializeException;
using zortest::expectThrown;

namespace
{

// Fixes the exception class and the source file for every refusal checked here, so a case only
// states type, message and the function that threw. An error with the right text raised from
// another source file does not match.
void expectSerializeError(const std::function<void()>& pCall, const char* pType, const QString& pMessage,
                          const char* pFunction)
{
    expectThrown<SerializeException>(pCall, pType, pMessage, pFunction, "zor_serialize_data.cpp");
}

// One value of every kind, in this order.
SerializeData mixedRecord()
{
    // The expected values below repeat these literals and compare with plain equality, so no
    // tolerance is involved. 4294967295 is the largest 32-bit unsigned value; a detour through
    // float or a signed int would not keep it.
    const float reals[] = {1.5f, -2.0f, 1e30f};
    const unsigned int uints[] = {7u, 0u, 4294967295u};
    SerializeData record;
    record.add("label", QString("gridA"));
    record.add("count", 42u);
    record.add("reals", 3, reals);
    record.add("uints", 3, uints);
    return record;
}

TEST(SerializeDataTest, KeepsValuesOfEveryKindInInsertionOrder)
{
    const SerializeData record = mixedRecord();
    ASSERT_EQ(record.size(), 4u);
    const char* const names[] = {"label", "count", "reals", "uints"};
    const SerializeData::Kind kinds[] = {SerializeData::TextKind, SerializeData::UIntKind,
                                         SerializeData::RealArrayKind, SerializeData::UIntArrayKind};
    // Position and name must lead to the same entry: for i = 2 both kind lookups have to give
    // RealArrayKind, since "reals" was added third.
    for (unsigned int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(record.name(i).toStdString(), names[i]);
        EXPECT_EQ(record.kind(i), kinds[i]);
        EXPECT_EQ(record.kind(names[i]), kinds[i]);
        EXPECT_TRUE(record.contains(names[i]));
    }
    // Differs from "label" only in case, so names are matched case-sensitively.
    EXPECT_FALSE(record.contains("Label"));

    EXPECT_EQ(record.textValue("label").toStdString(), "gridA");
    EXPECT_EQ(record.uintValue("count"), 42u);
    // Starts at a value no array here has as its length, so the 3 checked below must have been
    // written by the read.
    unsigned int count = 99;
    const float* reals = record.realValues("reals", count);
    // Stops the test on a wrong count, because the next line uses it as the end of the range to
    // copy from the returned pointer.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<float>(reals, reals + count), (std::vector<float>{1.5f, -2.0f, 1e30f}));
    const unsigned int* uints = record.uintValues("uints", count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<unsigned int>(uints, uints + count), (std::vector<unsigned int>{7u, 0u, 4294967295u}));
}

// The record keeps its own copies: the caller may release or reuse its buffers at once, and an
// array read back stays valid while later values are read.
TEST(SerializeDataTest, CopiesArraysOnAdd)
{
    std::vector<float> buffer = {1.0f, 2.0f};
    std::vector<unsigned int> counts = {3u};
    SerializeData record;
    record.add("a", 2, buffer.data());
    record.add("b", 1, counts.data());
    // Same length as before, so the vector overwrites its elements in place. A record that had
    // kept the pointer would now show -1.
    buffer.assign({-1.0f, -1.0f});
    counts.clear();
    counts.shrink_to_fit();

    unsigned int count = 0;
    // The pointer is taken before another read and another add, and only then dereferenced. This
    // pins that neither call moves or overwrites the array's storage inside the record.
    const float* first = record.realValues("a", count);
    unsigned int other = 0;
    record.uintValues("b", other);
    record.add("c", 5u);
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[1], 2.0f);
    EXPECT_EQ(record.uintValues("b", other)[0], 3u);
}

TEST(SerializeDataTest, EmptyArraysAndEmptyTexts)
{
    SerializeData record;
    // The cast picks the overload: a bare nullptr would fit the float and the unsigned array
    // version equally well and not compile. With length 0 a null pointer is accepted.
    record.add("none", 0, static_cast<const float*>(nullptr));
    record.add("noCounts", 0, static_cast<const unsigned int*>(nullptr));
    // An empty name is a usable key like any other. The check below only asks for isEmpty(), so it
    // does not tell a null QString from an empty one.
    record.add("", QString());
    // Preset to 5 so that the 0 expected for an empty array has to be written by the read.
    unsigned int count = 5;
    record.realValues("none", count);
    EXPECT_EQ(count, 0u);
    count = 5;
    record.uintValues("noCounts", count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(record.textValue("").isEmpty());
    EXPECT_EQ(SerializeData().size(), 0u);
}

// Reading a name the record lacks, or a value as another kind, is refused with a text that
// names the value and both kinds.
TEST(SerializeDataTest, RefusesUnknownNamesAndOtherKinds)
{
    const SerializeData record = mixedRecord();
    unsigned int count = 0;
    // One refused read with the error it must raise. The lambdas hold record and count by
    // reference, so the cases are only usable inside this test.
    struct Case
    {
        std::function<void()> read;
        const char* type;
        const char* message;
        const char* function;
    };
    // The first five cases use a name that is absent, the last five a name that is present under
    // another kind. The final one shows that a single unsigned is not readable as an array of
    // length one.
    const std::vector<Case> cases = {
        {[&] { record.uintValue("missing"); }, "ERR_NAME_UNKNOWN", "no value named missing in the record", "uintValue"},
        {[&] { record.textValue("missing"); }, "ERR_NAME_UNKNOWN", "no value named missing in the record", "textValue"},
        {[&] { record.realValues("missing", count); }, "ERR_NAME_UNKNOWN", "no value named missing in the record", "realValues"},
        {[&] { record.uintValues("missing", count); }, "ERR_NAME_UNKNOWN", "no value named missing in the record", "uintValues"},
        {[&] { record.kind("missing"); }, "ERR_NAME_UNKNOWN", "no value named missing in the record", "kind"},
        {[&] { record.uintValue("label"); }, "ERR_VALUE_KIND", "value label is of kind text, not unsigned", "uintValue"},
        {[&] { record.textValue("count"); }, "ERR_VALUE_KIND", "value count is of kind unsigned, not text", "textValue"},
        {[&] { record.realValues("uints", count); }, "ERR_VALUE_KIND", "value uints is of kind unsigned array, not float array", "realValues"},
        {[&] { record.uintValues("reals", count); }, "ERR_VALUE_KIND", "value reals is of kind float array, not unsigned array", "uintValues"},
        {[&] { record.uintValues("count", count); }, "ERR_VALUE_KIND", "value count is of kind unsigned, not unsigned array", "uintValues"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Set again for each case. The array reads take count as an output, and they must refuse
        // before writing it, so 77 has to survive.
        count = 77;
        expectSerializeError(c.read, c.type, c.message, c.function);
        EXPECT_EQ(count, 77u) << "count written by a refused read";
    }
}

// A name is added once; a second value under it, of any kind, is refused and the record keeps
// its first value.
TEST(SerializeDataTest, RefusesANameTwice)
{
    SerializeData record = mixedRecord();
    const float reals[] = {9.0f};
    const unsigned int uints[] = {9u};
    // One attempt per add overload, including the one with the kind "count" already has, so the
    // name alone decides the conflict.
    const std::vector<std::function<void()>> adds = {
        [&] { record.add("count", 1u); },
        [&] { record.add("count", QString("x")); },
        [&] { record.add("count", 1, reals); },
        [&] { record.add("count", 1, uints); },
    };
    for (const auto& add : adds)
        expectSerializeError(add, "ERR_NAME_CONFLICT", "value count is already in the record", "add");
    // All four attempts ran on the same record, so an entry added or overwritten by any of them
    // would show up here.
    EXPECT_EQ(record.size(), 4u);
    EXPECT_EQ(record.uintValue("count"), 42u);
}

// Copies and moves are whole, independent records.
TEST(SerializeDataTest, CopiesAreIndependent)
{
    SerializeData original = mixedRecord();
    SerializeData copy(original);
    original.add("extra", 1u);
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_FALSE(copy.contains("extra"));

    SerializeData assigned;
    // Gives the target a value the source lacks. It must be gone after the assignment, which
    // replaces the contents and does not merge them.
    assigned.add("old", 1u);
    assigned = copy;
    EXPECT_FALSE(assigned.contains("old"));
    EXPECT_EQ(assigned.uintValue("count"), 42u);

    SerializeData moved(std::move(assigned));
    EXPECT_EQ(moved.size(), 4u);
    unsigned int count = 0;
    EXPECT_EQ(moved.realValues("reals", count)[2], 1e30f);
    // A moved-to record can still grow: with four values taken over, the new one lands at position
    // 4.
    moved.add("later", 2u);
    EXPECT_EQ(moved.name(4).toStdString(), "later");
}

TEST(SerializeDataTest, KindNames)
{
    // These are the same words that the ERR_VALUE_KIND messages use for the kinds, so changing one
    // affects the refusal test as well.
    EXPECT_EQ(SerializeData::kindName(SerializeData::TextKind).toStdString(), "text");
    EXPECT_EQ(SerializeData::kindName(SerializeData::UIntKind).toStdString(), "unsigned");
    EXPECT_EQ(SerializeData::kindName(SerializeData::RealArrayKind).toStdString(), "float array");
    EXPECT_EQ(SerializeData::kindName(SerializeData::UIntArrayKind).toStdString(), "unsigned array");
}

TEST(SerializeDataDeathTest, PositionPastTheEnd)
{
    // Four values make 0 to 3 the valid positions, so 4 is the first one past the end. Unlike an
    // unknown name, which throws, this ends the process. EXPECT_DEATH runs each statement in a
    // child process, which is why the second check still runs after the first.
    const SerializeData record = mixedRecord();
    EXPECT_DEATH(record.name(4), "serialize value index out of bounds");
    EXPECT_DEATH(record.kind(4u), "serialize value index out of bounds");
}

} // namespace
