/*
 * Exercises the process-wide table that maps a class name to a factory and rebuilds objects from
 * records. A record carries its class name under "className"; create looks up the factory by it
 * and hands the record over. Two small classes with distinguishable factories show which entry is
 * in force after registering, replacing and removing. Because the table outlives each test, the
 * tests remove what they register, and some depend on "NumberA" being absent at the start.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QString>

#include "zor_serializable.h"
#include "zor_serialize_data.h"
#include "zor_serialize_exception.h"
#include "zor_serialize_manager.h"
#include "zor_test_exceptions.h"

using zor::serialize::Serializable;
using zor::serialize::SerializeData;
using zor::serialize::SerializeException;
using zor::serialize::SerializeManager;
using zortest::expectThrown;

namespace
{

// A serializable of one number, rebuilt from "number".
class NumberA : public Serializable
{
public:
    explicit NumberA(unsigned int pNumber)
        : mNumber(pNumber)
    {
    }
    // NumberB inherits this unchanged, so its records also say "NumberA". The class name written
    // here is the key create uses, and "number" is what both factories read back.
    SerializeData serialize(const QString& pConfigName) const override
    {
        SerializeData record;
        record.add("className", QString("NumberA"));
        record.add("configName", pConfigName);
        record.add("number", mNumber);
        return record;
    }
    // Returns a new object that the caller has to delete. A record without "number" makes
    // uintValue throw, and that exception passes through to whoever called the factory.
    static Serializable* deSerialize(const SerializeData& pData) { return new NumberA(pData.uintValue("number")); }
    unsigned int mNumber;
};

// Another factory, to show which one the table holds.
class NumberB : public NumberA
{
public:
    using NumberA::NumberA;
    // The offset of 1000 marks objects built by this factory: a record with number 7 comes back as
    // 1007.
    static Serializable* deSerialize(const SerializeData& pData) { return new NumberB(pData.uintValue("number") + 1000); }
};

// Takes ownership of the created object, so it is freed on return. The cast accepts a NumberB too,
// since that derives from NumberA, and throws std::bad_cast for an unrelated type.
unsigned int rebuiltNumber(const SerializeData& pRecord)
{
    std::unique_ptr<Serializable> object(SerializeManager::get()->create(pRecord));
    return dynamic_cast<NumberA&>(*object).mNumber;
}

TEST(SerializeManagerTest, OneManagerForTheProcess)
{
    EXPECT_NE(SerializeManager::get(), nullptr);
    EXPECT_EQ(SerializeManager::get(), SerializeManager::get());
}

// The table's life: register, rebuild by the record's class name, replace, and remove only
// while the entry is still the remover's.
TEST(SerializeManagerTest, RegistersReplacesAndRemovesFactories)
{
    SerializeManager* manager = SerializeManager::get();
    const SerializeData record = NumberA(7).serialize("configA");
    // Holds only if no earlier test in the process left this name registered.
    EXPECT_FALSE(manager->contains("NumberA"));

    EXPECT_EQ(manager->registerSerializable<NumberA>("NumberA").toStdString(), "NumberA");
    EXPECT_TRUE(manager->contains("NumberA"));
    EXPECT_EQ(rebuiltNumber(record), 7u);

    // the same name again: the later factory replaces the earlier one
    EXPECT_EQ(manager->registerSerializable<NumberB>("NumberA").toStdString(), "NumberA");
    // Same record as before, yet 1007 and not 7: the lookup goes by name and finds the factory
    // registered last.
    EXPECT_EQ(rebuiltNumber(record), 1007u);

    // the replaced owner cannot take out the entry that is no longer its own
    EXPECT_FALSE(manager->unregisterFactory("NumberA", &NumberA::deSerialize));
    EXPECT_TRUE(manager->contains("NumberA"));
    EXPECT_TRUE(manager->unregisterFactory("NumberA", &NumberB::deSerialize));
    EXPECT_FALSE(manager->contains("NumberA"));
    // The entry is already gone, so removing it again reports false and does not throw.
    EXPECT_FALSE(manager->unregisterFactory("NumberA", &NumberB::deSerialize));
}

TEST(SerializeManagerTest, CreateRefusesRecordsItCannotPlace)
{
    SerializeManager* manager = SerializeManager::get();
    const auto expectError = [&](const SerializeData& pRecord, const char* pType, const char* pMessage,
                                 const char* pFunction, const char* pFile) {
        // The call is expected to throw before delete is reached; the delete only frees the object
        // should create return one after all.
        expectThrown<SerializeException>([&] { delete manager->create(pRecord); }, pType, pMessage, pFunction, pFile);
    };
    // The refusals follow the order of the lookup: className absent, then className of the wrong
    // kind, then a readable name with no factory. The first two come from the record itself, hence
    // the other source file.
    expectError(SerializeData(), "ERR_NAME_UNKNOWN", "no value named className in the record", "textValue",
                "zor_serialize_data.cpp");
    SerializeData numbered;
    numbered.add("className", 3u);
    expectError(numbered, "ERR_VALUE_KIND", "value className is of kind unsigned, not text", "textValue",
                "zor_serialize_data.cpp");
    // Has to run before the registration below, as it needs "NumberA" to be missing from the
    // table.
    expectError(NumberA(1).serialize("c"), "ERR_NAME_UNKNOWN", "no factory registered for class NumberA", "create",
                "zor_serialize_manager.cpp");

    // a factory's own refusal reaches the caller
    manager->registerSerializable<NumberA>("NumberA");
    SerializeData noNumber;
    noNumber.add("className", QString("NumberA"));
    expectError(noNumber, "ERR_NAME_UNKNOWN", "no value named number in the record", "uintValue",
                "zor_serialize_data.cpp");
    // Leaves the shared table without "NumberA", as the other tests expect to find it.
    manager->unregisterFactory("NumberA", &NumberA::deSerialize);
}

// Libraries loaded on several threads register at the same moment: every entry arrives.
TEST(SerializeManagerTest, RegistersFromSeveralThreadsAtOnce)
{
    const int threads = 8;
    // Thread index and counter together give 8 * 200 = 1600 distinct names, so no registration
    // replaces another and a lost entry cannot be hidden by a duplicate.
    zortest::runAtOnce(threads, [](int pIndex) {
        for (int i = 0; i < 200; ++i)
            SerializeManager::get()->registerSerializable<NumberA>(QString("Thread%1_%2").arg(pIndex).arg(i));
    });
    for (int t = 0; t < threads; ++t)
    {
        for (int i = 0; i < 200; ++i)
        {
            // Must be built exactly as in the registering threads, or the lookup would miss
            // entries that did arrive.
            const QString name = QString("Thread%1_%2").arg(t).arg(i);
            ASSERT_TRUE(SerializeManager::get()->contains(name));
            // Removal needs the factory as well as the name; registering NumberA by type stored
            // its deSerialize, so that is the one to pass.
            SerializeManager::get()->unregisterFactory(name, &NumberA::deSerialize);
        }
    }
}

} // namespace
