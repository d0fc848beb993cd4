#ifndef ZOR_EVENT_MANAGER_H
#define ZOR_EVENT_MANAGER_H

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "zor_event_export.h"

namespace zor
{
namespace event
{

class Event;
class EventListener;
class EventScheduler;

// The entry point of the event library: owns one scheduler,
// keeps listeners per concrete event class, tells them of each event added
// and of each run, and forwards the scheduler's operations.
//
// The listener table has its own lock, taken by the four listener
// operations; listeners are always called outside it, on a snapshot. A
// listener removed while a notification walks its snapshot is skipped, and
// the removal waits for a call of that listener in progress on another
// thread: once removeEventListener() returns, the listener is not called
// again for that class and may be deleted. A call on the removing thread
// itself (a listener removing itself, or one further up the same stack) is
// not waited for. The instance counter is atomic.
class ZOR_EVENT_EXPORT EventManager
{
public:
    // Named manager with a scheduler thread at the default interval.
    EventManager();
    // Named manager whose scheduler pauses that many milliseconds (converted
    // to whole microseconds, clamped to the unsigned range); no thread when
    // the value is not above 0 (NaN included) or converts to 0.
    explicit EventManager(float pUpdateInterval);
    // Deletes the scheduler (which deletes every event); listeners are left.
    ~EventManager();

    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    const QString& name() const;
    EventScheduler* scheduler();

    // Registers the listener for the prototype's dynamic class, in front of
    // those already registered. A null prototype throws std::bad_typeid.
    void addEventListener(Event* pRototype, EventListener* pListener);
    // Removes every registration of the listener for the prototype's dynamic
    // class, then waits until no other thread is inside a call of it for that
    // class. A null prototype throws std::bad_typeid.
    void removeEventListener(Event* pRototype, EventListener* pListener);
    // Calls notify(event) of every listener registered for exactly the
    // event's dynamic class, newest first. A null event throws
    // std::bad_typeid.
    void notifyEventListeners(Event* pEvent);
    // Notifies the listeners in the caller's thread, then hands the event to
    // the scheduler, which takes ownership. A null event throws
    // std::bad_typeid before anything happens.
    void addEvent(Event* pEvent);
    // Deletes all events (queued for the next pass when called from inside
    // one).
    void removeEvents();
    // Ends the scheduler's thread for good; update() keeps working.
    void terminate();
    // One pass in the caller's thread.
    void update();
    // The scheduler's pause between passes, in microseconds.
    void setSchedulerInterval(unsigned int pUpdateInterval);
    // "EventManager:\n" followed by the scheduler's info(full).
    QString info(bool pFull) const;

    static const QString sClassName;
    static std::atomic<unsigned int> sInstanceCount;

private:
    using Listeners = std::vector<EventListener*>;
    // A listener being called for a class, and the thread calling it.
    struct Notification
    {
        EventListener* listener;
        std::type_index type;
        std::thread::id thread;
    };

    // Registers the call (false when the listener is no longer registered
    // for the class); the matching end removes it and wakes waiting removals.
    bool beginNotification(const std::type_index& pType, const std::shared_ptr<const Listeners>& pSnapshot,
                           EventListener* pListener);
    void endNotification(const std::type_index& pType, EventListener* pListener);

    QString mName;
    EventScheduler* mScheduler;
    // Listeners per dynamic event class, most recently registered first. A
    // change replaces the class's list, so a notification holds its snapshot
    // without copying it and sees by the pointer whether anything changed.
    std::unordered_map<std::type_index, std::shared_ptr<const Listeners>> mEventListeners;
    std::vector<Notification> mNotifications;
    int mWaitingRemovals = 0;
    mutable std::mutex mListenerMutex;
    std::condition_variable mNotificationEnded;
};

// Microseconds for EventManager(float): ms * 1000.0 truncated toward zero
// when ms is above 0 (values beyond the unsigned range give its largest
// value), else 0.
ZOR_EVENT_EXPORT unsigned int managerIntervalMicroseconds(float pMilliseconds);

} // namespace event
} // namespace zor

#endif
