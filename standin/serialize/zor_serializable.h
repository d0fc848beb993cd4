#ifndef ZOR_SERIALIZABLE_H
#define ZOR_SERIALIZABLE_H

#include <QString>

#include "zor_serialize_data.h"
#include "zor_serialize_export.h"

namespace zor
{
namespace serialize
{

// Base of every class that writes itself into a record. A serializable class also offers a
// static factory `Serializable* deSerialize(const SerializeData&)` that builds a new object
// (owned by the caller) from such a record, and registers it with the SerializeManager under
// the class name that it writes as the record's "className".
class ZOR_SERIALIZE_EXPORT Serializable
{
public:
    Serializable();
    // a record of this object's named values; pConfigName is stored as "configName"
    virtual SerializeData serialize(const QString& pConfigName) const = 0;
    virtual ~Serializable();

protected:
    Serializable(const Serializable& pObject);
    Serializable& operator=(const Serializable& pObject);
};

} // namespace serialize
} // namespace zor

#endif
