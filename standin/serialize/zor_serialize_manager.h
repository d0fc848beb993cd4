#ifndef ZOR_SERIALIZE_MANAGER_H
#define ZOR_SERIALIZE_MANAGER_H

#include <mutex>

#include <QHash>
#include <QString>

#include "zor_serializable.h"
#include "zor_serialize_data.h"
#include "zor_serialize_export.h"

namespace zor
{
namespace serialize
{

// The process-wide table from class name to the factory that rebuilds an object of that class
// from a record. Libraries enter their classes while they are loaded and take them out again
// when they are unloaded; hosts rebuild objects through create(). The table is locked, so
// libraries loaded from several threads may register at once.
class ZOR_SERIALIZE_EXPORT SerializeManager
{
public:
    // builds a new object from a record; the caller owns it
    using Factory = Serializable* (*)(const SerializeData& pData);

    // The manager, created on the first call (also when that call comes from another
    // library's static initialisation); it lives until the serialization library is unloaded.
    static SerializeManager* get();

    // Enters T::deSerialize under the name, replacing an entry of the same name; returns the name.
    template <typename T>
    QString registerSerializable(const QString& pClassName)
    {
        registerFactory(pClassName, &T::deSerialize);
        return pClassName;
    }

    void registerFactory(const QString& pClassName, Factory pFactory);
    // Removes the entry if it still holds this factory (a later registration under the same name
    // by someone else is kept); true if it was removed.
    bool unregisterFactory(const QString& pClassName, Factory pFactory);
    bool contains(const QString& pClassName) const;

    // Rebuilds an object with the factory named by the record's text "className"; the caller
    // owns it. A record without that text or an unregistered class raises SerializeException
    // ("ERR_NAME_UNKNOWN", "ERR_VALUE_KIND"); the factory's own errors pass through.
    Serializable* create(const SerializeData& pData) const;

    SerializeManager(const SerializeManager&) = delete;
    SerializeManager& operator=(const SerializeManager&) = delete;

private:
    SerializeManager();
    ~SerializeManager();

    mutable std::mutex mMutex;
    QHash<QString, Factory> mFactories;
};

} // namespace serialize
} // namespace zor

#endif
