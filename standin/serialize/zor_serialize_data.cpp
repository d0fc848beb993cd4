/*
 * Keeps a record as a vector of tagged values in the order they were added, plus a hash from name
 * to position, so walking by index and looking up by name work on the same storage. The add()
 * overloads go through append(), which updates both containers together; the typed reads go
 * through find(), which checks name and kind before a field is read. No method removes a single
 * value, so a stored position stays right.
 */
#include "zor_serialize_data.h"

#include <cassert>

#include "zor_serialize_exception.h"

namespace zor
{
namespace serialize
{

SerializeData::SerializeData() = default;
SerializeData::SerializeData(const SerializeData& pData) = default;
SerializeData::SerializeData(SerializeData&& pData) noexcept = default;
SerializeData& SerializeData::operator=(const SerializeData& pData) = default;
SerializeData& SerializeData::operator=(SerializeData&& pData) noexcept = default;
SerializeData::~SerializeData() = default;

// The caller fills the one field that belongs to pKind. The returned reference holds only until
// the next append, which may move the vector's storage.
SerializeData::Value& SerializeData::append(const QString& pName, Kind pKind)
{
    // a second value under one name would make reads ambiguous: refused, the record unchanged
    if (mIndex.contains(pName))
    {
        throw SerializeException("ERR_NAME_CONFLICT", QString("value %1 is already in the record").arg(pName),
                                 __FILE__, "add", __LINE__);
    }
    Value value;
    value.mName = pName;
    value.mKind = pKind;
    // A plain member without an initialiser: set here so that values of the other kinds do not
    // carry an indeterminate number.
    value.mUInt = 0;
    mValues.push_back(std::move(value));
    // The position is taken after the push: the third value makes the size 3 and is entered as 2.
    mIndex.insert(pName, static_cast<unsigned int>(mValues.size() - 1));
    return mValues.back();
}

void SerializeData::add(const QString& pName, const QString& pValue)
{
    append(pName, TextKind).mText = pValue;
}

void SerializeData::add(const QString& pName, unsigned int pValue)
{
    append(pName, UIntKind).mUInt = pValue;
}

void SerializeData::add(const QString& pName, unsigned int pCount, const float* pValues)
{
    // Null with a count of 0 is an empty range and stores an empty array.
    assert((pValues != nullptr || pCount == 0) && "serialize value array missing");
    // copied before the record changes, so a failed add leaves it as it was
    std::vector<float> values(pValues, pValues + pCount);
    append(pName, RealArrayKind).mReals = std::move(values);
}

void SerializeData::add(const QString& pName, unsigned int pCount, const unsigned int* pValues)
{
    assert((pValues != nullptr || pCount == 0) && "serialize value array missing");
    std::vector<unsigned int> values(pValues, pValues + pCount);
    append(pName, UIntArrayKind).mUInts = std::move(values);
}

// pFunction is the public method's name, so the exception names the call that failed and not this
// helper.
const SerializeData::Value& SerializeData::find(const QString& pName, const char* pFunction) const
{
    const auto found = mIndex.constFind(pName);
    if (found == mIndex.constEnd())
    {
        throw SerializeException("ERR_NAME_UNKNOWN", QString("no value named %1 in the record").arg(pName),
                                 __FILE__, pFunction, __LINE__);
    }
    return mValues[found.value()];
}

const SerializeData::Value& SerializeData::find(const QString& pName, Kind pKind, const char* pFunction) const
{
    // The name is checked first, so an unknown name is reported as such and never as a wrong kind.
    const Value& value = find(pName, pFunction);
    if (value.mKind != pKind)
    {
        throw SerializeException("ERR_VALUE_KIND",
                                 QString("value %1 is of kind %2, not %3").arg(pName, kindName(value.mKind), kindName(pKind)),
                                 __FILE__, pFunction, __LINE__);
    }
    return value;
}

QString SerializeData::textValue(const QString& pName) const
{
    return find(pName, TextKind, "textValue").mText;
}

unsigned int SerializeData::uintValue(const QString& pName) const
{
    return find(pName, UIntKind, "uintValue").mUInt;
}

// The pointer leads into the record itself. For an empty array it may be null, so go by pCount,
// which keeps its old value if the lookup throws.
const float* SerializeData::realValues(const QString& pName, unsigned int& pCount) const
{
    const Value& value = find(pName, RealArrayKind, "realValues");
    pCount = static_cast<unsigned int>(value.mReals.size());
    return value.mReals.data();
}

const unsigned int* SerializeData::uintValues(const QString& pName, unsigned int& pCount) const
{
    const Value& value = find(pName, UIntArrayKind, "uintValues");
    pCount = static_cast<unsigned int>(value.mUInts.size());
    return value.mUInts.data();
}

unsigned int SerializeData::size() const
{
    return static_cast<unsigned int>(mValues.size());
}

bool SerializeData::contains(const QString& pName) const
{
    return mIndex.contains(pName);
}

QString SerializeData::name(unsigned int pIndex) const
{
    // The caller keeps pIndex below size(); this is checked only in builds with asserts on.
    assert(pIndex < mValues.size() && "serialize value index out of bounds");
    return mValues[pIndex].mName;
}

SerializeData::Kind SerializeData::kind(unsigned int pIndex) const
{
    assert(pIndex < mValues.size() && "serialize value index out of bounds");
    return mValues[pIndex].mKind;
}

SerializeData::Kind SerializeData::kind(const QString& pName) const
{
    return find(pName, "kind").mKind;
}

QString SerializeData::kindName(Kind pKind)
{
    switch (pKind)
    {
    case TextKind: return QStringLiteral("text");
    case UIntKind: return QStringLiteral("unsigned");
    case RealArrayKind: return QStringLiteral("float array");
    case UIntArrayKind: return QStringLiteral("unsigned array");
    }
    // Reached only by a number outside the enumerators.
    return QString();
}

} // namespace serialize
} // namespace zor
