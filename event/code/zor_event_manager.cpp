/*
 * Routes each added event first to the listeners of its exact class and then to the scheduler.
 * Listener lists are never edited in place: a change installs a new list under the mutex, while
 * running notifications keep walking the old one. Each listener call is bracketed by
 * beginNotification() and endNotification(), whose shared record of calls in progress lets
 * removeEventListener() wait for those on other threads.
 */
#include "zor_event_manager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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
    // Checked before the cast, since an out-of-range conversion to unsigned is undefined. A tiny
    // positive pause truncates to nothing: 0.0005 ms is 0.5 microseconds and gives 0.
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
    // Created in the body, when the listener table, mutex and condition variable already exist, so
    // the scheduler receives a manager whose members are all constructed.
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
    // Deleted while the listener members are still alive; they are destroyed only after this body
    // ends.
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
    // A class seen for the first time gets a null pointer here, hence the tests below. Adding C to
    // {A, B} builds {C, A, B}; a listener registered twice is listed, and called, twice.
    auto& listeners = mEventListeners[type];
    auto changed = std::make_shared<Listeners>();
    changed->reserve((listeners ? listeners->size() : 0) + 1);
    changed->push_back(pListener);
    if (listeners)
        changed->insert(changed->end(), listeners->begin(), listeners->end());
    listeners = std::move(changed);
}

void EventManager::removeEventListener(Event* pRototype, EventListener* pListener)
{
    const std::type_index type(typeid(*pRototype));
    std::unique_lock<std::mutex> lock(mListenerMutex);
    auto found = mEventListeners.find(type);
    if (found != mEventListeners.end())
    {
        const Listeners& listeners = *found->second;
        if (std::find(listeners.begin(), listeners.end(), pListener) != listeners.end())
        {
            auto changed = std::make_shared<Listeners>();
            // Drops every occurrence of the listener, duplicates included. An empty result erases
            // the class's entry, so the table holds no empty lists.
            std::remove_copy(listeners.begin(), listeners.end(), std::back_inserter(*changed), pListener);
            if (changed->empty())
                mEventListeners.erase(found);
            else
                found->second = std::move(changed);
        }
    }
    // The calls already under way elsewhere; this thread's own cannot end
    // while it waits here.
    const std::thread::id self = std::this_thread::get_id();
    auto callElsewhere = [&] {
        return std::any_of(mNotifications.begin(), mNotifications.end(), [&](const Notification& pCall) {
            return pCall.listener == pListener && pCall.type == type && pCall.thread != self;
        });
    };
    ++mWaitingRemovals;
    // The wait releases the mutex, which endNotification() needs to record the end of a call. It
    // runs even when the listener was not found, because an earlier removal may have left a call
    // still in progress.
    mNotificationEnded.wait(lock, [&] { return !callElsewhere(); });
    --mWaitingRemovals;
}

// The check and the recording happen under one lock, so a concurrent removal either comes first
// and the call is skipped, or finds the recorded call and waits for it.
bool EventManager::beginNotification(const std::type_index& pType, const std::shared_ptr<const Listeners>& pSnapshot,
                                     EventListener* pListener)
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    auto found = mEventListeners.find(pType);
    if (found == mEventListeners.end())
        return false;
    // An unchanged pointer means the list still contains the listener, so the search is needed
    // only after a change. The caller's snapshot keeps the old list alive, so its address cannot
    // be reused by a new one.
    if (found->second != pSnapshot)
    {
        const Listeners& listeners = *found->second;
        if (std::find(listeners.begin(), listeners.end(), pListener) == listeners.end())
            return false;
    }
    mNotifications.push_back(Notification{pListener, pType, std::this_thread::get_id()});
    return true;
}

void EventManager::endNotification(const std::type_index& pType, EventListener* pListener)
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    const std::thread::id self = std::this_thread::get_id();
    auto found = std::find_if(mNotifications.rbegin(), mNotifications.rend(), [&](const Notification& pCall) {
        return pCall.listener == pListener && pCall.type == pType && pCall.thread == self;
    });
    // Needs a matching beginNotification() that returned true, or there is no element to erase.
    // Stepping the reverse iterator once before base() gives the forward iterator to the same
    // element.
    mNotifications.erase(std::next(found).base());
    if (mWaitingRemovals > 0)
        mNotificationEnded.notify_all();
}

void EventManager::notifyEventListeners(Event* pEvent)
{
    const std::type_index type(typeid(*pEvent));
    std::shared_ptr<const Listeners> snapshot;
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        auto found = mEventListeners.find(type);
        if (found == mEventListeners.end())
            return;
        snapshot = found->second;
    }
    // Ends the recorded call from a destructor, so it also happens when notify() throws; a
    // leftover record would keep a removal on another thread waiting forever.
    struct CallEnd
    {
        EventManager* manager;
        const std::type_index& type;
        EventListener* listener;
        ~CallEnd() { manager->endNotification(type, listener); }
    };
    for (EventListener* listener : *snapshot)
    {
        // Removed since the snapshot was taken: its removal may have
        // returned already, so it must not be called.
        if (!beginNotification(type, snapshot, listener))
            continue;
        CallEnd callEnd{this, type, listener};
        // Called without the mutex, so a listener may itself add or remove listeners. One added
        // during this walk is not in the snapshot and misses this event.
        listener->notify(pEvent);
    }
}

void EventManager::addEvent(Event* pEvent)
{
    // Must come before scheduling: once the scheduler owns the event it may run and delete it on
    // its own thread. If a listener throws, the event is not scheduled and stays with the caller.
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

// Takes microseconds, unlike the float constructor: a 5 ms pause is 5000 here and 5.0f there.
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
