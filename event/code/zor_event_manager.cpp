#include "zor_event_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "zor_event.h"
#include "zor_event_listener.h"
#include "zor_event_scheduler.h"

namespace zor
{
namespace event
{

const QString EventManager::sClassName = QStringLiteral("EventManager");
std::atomic<unsigned int> EventManager::sInstanceCount{0};

unsigned int managerIntervalMicroseconds(float pMilliseconds)
{
    if (!(pMilliseconds > 0.0f)) // not above 0, NaN included
        return 0;
    const double micro = static_cast<double>(pMilliseconds) * 1000.0;
    if (micro >= 4294967296.0) // 2^32
        return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(micro); // truncation toward zero
}

namespace
{

// Numbers the managers in construction order, on any thread.
QString nextName()
{
    const unsigned int number = EventManager::sInstanceCount.fetch_add(1);
    return QStringLiteral("%1%2").arg(EventManager::sClassName, QString::number(number));
}

} // namespace

EventManager::EventManager()
    : mName(nextName())
    , mScheduler(nullptr)
{
    mScheduler = new EventScheduler(this);
}

EventManager::EventManager(float pUpdateInterval)
    : mName(nextName())
    , mScheduler(nullptr)
{
    mScheduler = new EventScheduler(this, managerIntervalMicroseconds(pUpdateInterval));
}

EventManager::~EventManager()
{
    delete mScheduler;
    mScheduler = nullptr;
}

const QString& EventManager::name() const
{
    return mName;
}

EventScheduler* EventManager::scheduler()
{
    return mScheduler;
}

void EventManager::addEventListener(Event* pRototype, EventListener* pListener)
{
    const std::type_index type(typeid(*pRototype)); // bad_typeid for null
    std::lock_guard<std::mutex> lock(mListenerMutex);
    auto& listeners = mEventListeners[type];
    listeners.insert(listeners.begin(), pListener);
}

void EventManager::removeEventListener(Event* pRototype, EventListener* pListener)
{
    const std::type_index type(typeid(*pRototype));
    std::lock_guard<std::mutex> lock(mListenerMutex);
    auto found = mEventListeners.find(type);
    if (found == mEventListeners.end())
        return;
    auto& listeners = found->second;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), pListener), listeners.end());
    if (listeners.empty())
        mEventListeners.erase(found);
}

void EventManager::notifyEventListeners(Event* pEvent)
{
    const std::type_index type(typeid(*pEvent));
    std::vector<EventListener*> snapshot;
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        auto found = mEventListeners.find(type);
        if (found == mEventListeners.end())
            return;
        snapshot = found->second;
    }
    for (EventListener* listener : snapshot)
        listener->notify(pEvent);
}

void EventManager::addEvent(Event* pEvent)
{
    notifyEventListeners(pEvent);
    mScheduler->scheduleEvent(pEvent);
}

void EventManager::removeEvents()
{
    mScheduler->removeEvents();
}

void EventManager::terminate()
{
    mScheduler->stop();
}

void EventManager::update()
{
    mScheduler->update();
}

void EventManager::setSchedulerInterval(unsigned int pUpdateInterval)
{
    mScheduler->setUpdateInterval(pUpdateInterval);
}

QString EventManager::info(bool pFull) const
{
    return QStringLiteral("EventManager:\n") + mScheduler->info(pFull);
}

} // namespace event
} // namespace zor
