#ifndef ZOR_SERIALIZE_DATA_H
#define ZOR_SERIALIZE_DATA_H

#include <vector>

#include <QHash>
#include <QString>

#include "zor_serialize_export.h"

namespace zor
{
namespace serialize
{

// A record: named values in the order they were added, each a text, an unsigned number, an
// array of floats or an array of unsigned numbers. The record owns copies of everything added;
// an array read back stays valid, unchanged, for as long as the record lives and nothing is
// added to it. Names are unique within a record.
//
// Errors are SerializeException values: "ERR_NAME_CONFLICT" for a name added twice (the record
// is unchanged), "ERR_NAME_UNKNOWN" for a name the record does not hold, "ERR_VALUE_KIND" for a
// value read as another kind than it was added as.
class ZOR_SERIALIZE_EXPORT SerializeData
{
public:
    enum Kind
    {
        TextKind,
        UIntKind,
        RealArrayKind,
        UIntArrayKind
    };

    SerializeData();
    SerializeData(const SerializeData& pData);
    SerializeData(SerializeData&& pData) noexcept;
    SerializeData& operator=(const SerializeData& pData);
    SerializeData& operator=(SerializeData&& pData) noexcept;
    ~SerializeData();

    // Each appends one named value; the arrays are copied (pValues may be null when pCount is 0).
    void add(const QString& pName, const QString& pValue);
    void add(const QString& pName, unsigned int pValue);
    void add(const QString& pName, unsigned int pCount, const float* pValues);
    void add(const QString& pName, unsigned int pCount, const unsigned int* pValues);

    // Each raises SerializeException for an unknown name or a value of another kind.
    QString textValue(const QString& pName) const;
    unsigned int uintValue(const QString& pName) const;
    // the stored array; its number of values goes into pCount
    const float* realValues(const QString& pName, unsigned int& pCount) const;
    const unsigned int* uintValues(const QString& pName, unsigned int& pCount) const;

    // the values in the order they were added
    unsigned int size() const;
    bool contains(const QString& pName) const;
    QString name(unsigned int pIndex) const;
    Kind kind(unsigned int pIndex) const;
    // raises SerializeException "ERR_NAME_UNKNOWN" for a name the record does not hold
    Kind kind(const QString& pName) const;

    // the text of a kind: "text", "unsigned", "float array", "unsigned array"
    static QString kindName(Kind pKind);

private:
    struct Value
    {
        QString mName;
        Kind mKind;
        QString mText;
        unsigned int mUInt;
        std::vector<float> mReals;
        std::vector<unsigned int> mUInts;
    };

    Value& append(const QString& pName, Kind pKind);
    const Value& find(const QString& pName, Kind pKind, const char* pFunction) const;
    const Value& find(const QString& pName, const char* pFunction) const;

    std::vector<Value> mValues;
    QHash<QString, unsigned int> mIndex; // name -> position in mValues
};

} // namespace serialize
} // namespace zor

#endif
