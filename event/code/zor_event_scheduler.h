#ifndef ZOR_EVENT_SCHEDULER_H
#define ZOR_EVENT_SCHEDULER_H

#include <QSet>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "zor_event_export.h"
#include "zor_event_timeline.h"

namespace zor
{
namespace event
{

class Event;
class EventManager;

// Holds events sorted by due time and runs every due one in each pass: first
// its listeners are told through the manager, then its execute() runs.
// An event runs at every pass until it is finished; then it is
// deleted. Passes run on the scheduler's own thread with a pause between
// them, or one at a time in the caller's thread through update().
//
// The guard mBusy protects both event lists: a pass that finds it taken, or
// a caller waiting for it, is skipped; scheduleEvent and removeEvents block
// on it until the pass in progress is over, so passes called back to back
// from several threads cannot starve them. eventCount and info never wait
// for a pass: they read the stored list under a short lock of its own, which
// a pass takes only to change the list and never while it calls out to
// events or listeners.
// A call of scheduleEvent or removeEvents made from inside a pass (of any
// scheduler, on the pass's thread) never waits: it is queued and takes
// effect at the start of this scheduler's next pass. Every event runs at most
// once per pass. A pass without a manager runs its events without notifying.
class ZOR_EVENT_EXPORT EventScheduler : public QThread
{
public:
    // Interval sUpdateInterval, no manager, thread not started.
    EventScheduler();
    // Interval sUpdateInterval, thread started at once (InheritPriority).
    explicit EventScheduler(EventManager* pEventManager);
    // Given interval (microseconds); the thread starts only when it is not 0.
    EventScheduler(EventManager* pEventManager, unsigned int pUpdateInterval);
    // Stop request (the pause ends at once), all events deleted, waits for
    // the thread to end.
    ~EventScheduler() override;

    // Hands the event over (takes ownership); it is examined at the next
    // pass. A null event stops the program (assertion), before the guard is
    // taken.
    void scheduleEvent(Event* pEvent);
    // Deletes every stored and every new event.
    void removeEvents();
    // Number of stored events (events not yet examined by a pass are not
    // counted).
    int eventCount() const;
    // The pause between passes in microseconds, from the next pause on.
    void setUpdateInterval(unsigned int pUpdateInterval);
    unsigned int updateInterval() const;
    // Requests the thread to end; a pause in progress ends at once.
    void stop();
    // One pass in the caller's thread.
    void update();
    // One pass.
    void processEvents();
    // "EventScheduler:\n    updateInterval %1\n    eventCount: %2\n", then each
    // stored event's info() (full) or "    event %1: time: %2" (short).
    QString info(bool pFull) const;

    static unsigned int sUpdateInterval;
    static const QString sClassName;

protected:
    // The new-event stage of a pass; expects the guard held by the pass.
    void checkEvents();
    // Stores the event in mEvents after every event with a time less than or
    // equal to its own; expects the guard held.
    void storeEvent(Event* pEvent);
    // The thread body: passes and pauses until the stop request.
    void run() override;

    // Takes the guard, waiting for the pass in progress; passes that would
    // start meanwhile are skipped.
    void acquireGuard();
    // Takes the guard in one step if it is free and nobody waits for it.
    bool tryAcquireGuard();
    void releaseGuard();

    std::atomic<unsigned int> mUpdateInterval;
    std::atomic<bool> mStopped;
    EventTimeline mEvents;
    QVector<Event*> mNewEvents;
    EventManager* const mEventManager;
    std::mutex mBusy;
    // Callers blocked in acquireGuard(): passes give way to them.
    std::atomic<int> mBusyWaiters;
    // Held while mEvents changes, and by eventCount and info while they read
    // it; never held while calling out, except by info(true) for the
    // events' own texts.
    mutable std::recursive_mutex mListMutex;

private:
    // Calls of scheduleEvent (event) and removeEvents (null) made from inside
    // a pass, in call order; applied at the start of the next pass.
    QVector<Event*> mDeferred;
    mutable std::mutex mDeferredMutex;

    // The pause between passes, cut short by stop().
    std::mutex mPauseMutex;
    std::condition_variable mPauseCondition;
    // Set as the last step of the thread body.
    std::atomic<bool> mRunEnded;

    // Events run in the new-event stage of the current pass and stored: step
    // 4 of the same pass does not run them again.
    QSet<Event*> mRanInNewEventStage;
    // The events a pass found finished, kept between passes for its capacity.
    std::vector<Event*> mFinishedScratch;
    // The new events a pass stores, likewise.
    QVector<Event*> mStoreScratch;

    void applyDeferred();
    void storeEvents(const QVector<Event*>& pEvents);
    // Deletes the stored events, then the new ones, each from the first on;
    // with pQueuedToo also the calls queued from inside passes.
    void deleteEvents(bool pQueuedToo);
    void notifyAndExecute(Event* pEvent);
};

} // namespace event
} // namespace zor

#endif
