#include "zor_serialize_manager.h"

#include "zor_serialize_exception.h"

namespace zor
{
namespace serialize
{

SerializeManager::SerializeManager() = default;
SerializeManager::~SerializeManager() = default;

SerializeManager* SerializeManager::get()
{
    // Built on first use, so a library registering from its own static initialisation never
    // meets an unbuilt table; destroyed after every library that registered during its load.
    static SerializeManager sManager;
    return &sManager;
}

void SerializeManager::registerFactory(const QString& pClassName, Factory pFactory)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFactories.insert(pClassName, pFactory);
}

bool SerializeManager::unregisterFactory(const QString& pClassName, Factory pFactory)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mFactories.find(pClassName);
    if (found == mFactories.end() || found.value() != pFactory)
        return false;
    mFactories.erase(found);
    return true;
}

bool SerializeManager::contains(const QString& pClassName) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFactories.contains(pClassName);
}

Serializable* SerializeManager::create(const SerializeData& pData) const
{
    const QString className = pData.textValue(QStringLiteral("className"));
    Factory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        factory = mFactories.value(className, nullptr);
    }
    if (factory == nullptr)
    {
        throw SerializeException("ERR_NAME_UNKNOWN", QString("no factory registered for class %1").arg(className),
                                 __FILE__, "create", __LINE__);
    }
    // called outside the lock: a factory may itself build objects through the manager
    return factory(pData);
}

} // namespace serialize
} // namespace zor
