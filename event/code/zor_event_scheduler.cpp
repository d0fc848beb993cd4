#include "zor_event_scheduler.h"

#include <QtGlobal>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <chrono>
#include <exception>
#include <vector>

#include "zor_base_exception.h"
#include "zor_base_tools.h"
#include "zor_event.h"
#include "zor_event_manager.h"

namespace zor
{
namespace event
{

unsigned int EventScheduler::sUpdateInterval = 1000;
const QString EventScheduler::sClassName = QStringLiteral("EventScheduler");

namespace
{

// The schedulers whose pass runs on this thread, innermost last.
thread_local std::vector<const EventScheduler*> tPasses;

struct PassScope
{
    explicit PassScope(const EventScheduler* pScheduler) { tPasses.push_back(pScheduler); }
    ~PassScope() { tPasses.pop_back(); }
};

bool insideAnyPass()
{
    return !tPasses.empty();
}

} // namespace

EventScheduler::EventScheduler()
    : mUpdateInterval(sUpdateInterval)
    , mStopped(false)
    , mEventManager(nullptr)
    , mBusyWaiters(0)
    , mRunEnded(false)
{
}

EventScheduler::EventScheduler(EventManager* pEventManager)
    : mUpdateInterval(sUpdateInterval)
    , mStopped(false)
    , mEventManager(pEventManager)
    , mBusyWaiters(0)
    , mRunEnded(false)
{
    start(QThread::InheritPriority);
}

EventScheduler::EventScheduler(EventManager* pEventManager, unsigned int pUpdateInterval)
    : mUpdateInterval(pUpdateInterval)
    , mStopped(false)
    , mEventManager(pEventManager)
    , mBusyWaiters(0)
    , mRunEnded(false)
{
    if (pUpdateInterval != 0)
        start(QThread::InheritPriority);
}

EventScheduler::~EventScheduler()
{
    stop();
    removeEvents();
    wait();
    // Pairs with the store at the end of run(): ThreadSanitizer cannot see the
    // synchronisation inside QThread::wait(), this makes it explicit.
    (void)mRunEnded.load(std::memory_order_acquire);
    // Anything queued after the removal (by the last pass) goes as well.
    acquireGuard();
    deleteEvents(true);
    releaseGuard();
}

void EventScheduler::acquireGuard()
{
    // Blocking rather than polling: the lock is handed over as soon as the
    // pass in progress releases it, and no new pass starts while we wait.
    mBusyWaiters.fetch_add(1);
    mBusy.lock();
    mBusyWaiters.fetch_sub(1);
}

bool EventScheduler::tryAcquireGuard()
{
    if (mBusyWaiters.load() != 0)
        return false;
    return mBusy.try_lock();
}

void EventScheduler::releaseGuard()
{
    mBusy.unlock();
}

void EventScheduler::scheduleEvent(Event* pEvent)
{
    // Checked before the guard: a null event never waits for a pass.
    assert(pEvent != nullptr && "null event scheduled!");
    if (insideAnyPass())
    {
        // Waiting here could wait for the very pass that calls: queue instead.
        std::lock_guard<std::mutex> lock(mDeferredMutex);
        mDeferred.append(pEvent);
        return;
    }
    acquireGuard();
    {
        // Behind calls still queued (a removal among them) the event queues
        // too, so the next pass applies all of them in call order.
        std::lock_guard<std::mutex> lock(mDeferredMutex);
        if (mDeferred.isEmpty())
            mNewEvents.append(pEvent);
        else
            mDeferred.append(pEvent);
    }
    releaseGuard();
}

void EventScheduler::removeEvents()
{
    if (insideAnyPass())
    {
        std::lock_guard<std::mutex> lock(mDeferredMutex);
        mDeferred.append(nullptr);
        return;
    }
    acquireGuard();
    deleteEvents(true);
    releaseGuard();
}

void EventScheduler::deleteEvents(bool pQueuedToo)
{
    // Taken out under the list's lock, deleted outside it: a destructor is
    // host code.
    QVector<Event*> stored;
    {
        std::lock_guard<std::recursive_mutex> lock(mListMutex);
        mEvents.takeAll(stored);
    }
    QVector<Event*> doomed;
    doomed.swap(mNewEvents);
    if (pQueuedToo)
    {
        std::lock_guard<std::mutex> lock(mDeferredMutex);
        doomed += mDeferred; // removal marks are null
        mDeferred.clear();
    }
    for (Event* event : stored)
        delete event;
    for (Event* event : doomed)
        delete event;
}

void EventScheduler::applyDeferred()
{
    QVector<Event*> deferred;
    {
        std::lock_guard<std::mutex> lock(mDeferredMutex);
        deferred.swap(mDeferred);
    }
    for (Event* event : deferred)
    {
        if (event)
        {
            mNewEvents.append(event);
        }
        else
        {
            deleteEvents(false);
        }
    }
}

int EventScheduler::eventCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    return int(mEvents.size());
}

void EventScheduler::setUpdateInterval(unsigned int pUpdateInterval)
{
    mUpdateInterval.store(pUpdateInterval);
}

unsigned int EventScheduler::updateInterval() const
{
    return mUpdateInterval.load();
}

void EventScheduler::stop()
{
    mStopped.store(true);
    {
        // Taking the pause's mutex orders the request before a pause that is
        // about to begin, so no wake-up is lost.
        std::lock_guard<std::mutex> lock(mPauseMutex);
    }
    mPauseCondition.notify_all();
}

void EventScheduler::update()
{
    processEvents();
}

void EventScheduler::notifyAndExecute(Event* pEvent)
{
    if (mEventManager)
        mEventManager->notifyEventListeners(pEvent);
    pEvent->execute();
}

void EventScheduler::processEvents()
{
    if (!tryAcquireGuard())
        return; // skipped pass
    struct GuardRelease
    {
        EventScheduler* scheduler;
        ~GuardRelease() { scheduler->releaseGuard(); }
    } guardRelease{this};
    PassScope passScope(this);

    mRanInNewEventStage.clear();
    applyDeferred();
    checkEvents();

    const qint64 now = zor::base::Tools::get()->time();
    int looked = 0;
    auto dropFinished = [&] {
        // Finished events leave the list under its lock, the rest closing up
        // in one move; they are deleted after it, from the last one looked at
        // back to the first.
        mRanInNewEventStage.clear();
        mFinishedScratch.clear();
        {
            std::lock_guard<std::recursive_mutex> lock(mListMutex);
            mEvents.takeFinished(looked, mFinishedScratch);
        }
        for (auto event = mFinishedScratch.rbegin(); event != mFinishedScratch.rend(); ++event)
            delete *event;
        mFinishedScratch.clear();
    };
    try
    {
        // Nothing changes the list during the walk: calls from inside the
        // pass are queued, callers on other threads wait for the guard.
        for (auto at = mEvents.begin(), end = mEvents.end(); at != end && (*at)->time() <= now; ++at)
        {
            Event* event = *at;
            ++looked;
            if (mRanInNewEventStage.isEmpty() || !mRanInNewEventStage.contains(event))
                notifyAndExecute(event);
        }
    }
    catch (...)
    {
        dropFinished();
        throw;
    }
    dropFinished();
}

void EventScheduler::checkEvents()
{
    const int n = int(mNewEvents.size());
    QVector<Event*>& toStore = mStoreScratch;
    toStore.clear();
    zor::base::Tools* clock = zor::base::Tools::get();
    int i = 0;
    auto settle = [&](Event* pEvent, bool pRan) {
        if (pEvent->finished())
        {
            delete pEvent;
        }
        else
        {
            toStore.append(pEvent);
            if (pRan)
                mRanInNewEventStage.insert(pEvent);
        }
    };
    try
    {
        for (; i < n; ++i)
        {
            Event* event = mNewEvents[i];
            assert(event != nullptr && "panik: event is null");
            bool ran = false;
            if (event->time() < clock->time())
            {
                ran = true;
                notifyAndExecute(event);
            }
            settle(event, ran);
        }
    }
    catch (...)
    {
        // The event whose run threw counts as examined; the rest stay new.
        settle(mNewEvents[i], true);
        mNewEvents.remove(0, i + 1);
        storeEvents(toStore);
        throw;
    }
    mNewEvents.remove(0, n);
    storeEvents(toStore);
    toStore.clear();
}

void EventScheduler::storeEvent(Event* pEvent)
{
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    mEvents.insert(pEvent);
}

void EventScheduler::storeEvents(const QVector<Event*>& pEvents)
{
    if (pEvents.isEmpty())
        return;
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    mEvents.insert(pEvents);
}

void EventScheduler::run()
{
    while (!mStopped.load())
    {
        try
        {
            processEvents();
        }
        catch (const zor::base::Exception& exception)
        {
            qWarning("EventScheduler: a pass raised\n%s", qPrintable(exception.info()));
        }
        catch (const std::exception& exception)
        {
            qWarning("EventScheduler: a pass raised %s", exception.what());
        }
        catch (...)
        {
            qWarning("EventScheduler: a pass raised an unknown exception");
        }
        std::unique_lock<std::mutex> lock(mPauseMutex);
        mPauseCondition.wait_for(lock, std::chrono::microseconds(mUpdateInterval.load()),
                                 [this] { return mStopped.load(); });
    }
    mRunEnded.store(true, std::memory_order_release);
}

QString EventScheduler::info(bool pFull) const
{
    // Held while the events give their texts: no pass deletes one meanwhile.
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    QString text = QStringLiteral("EventScheduler:\n    updateInterval %1\n    eventCount: %2\n")
                       .arg(mUpdateInterval.load())
                       .arg(mEvents.size());
    int position = 0;
    for (Event* event : mEvents)
    {
        if (pFull)
            text += event->info();
        else
            text += QStringLiteral("    event %1: time: %2").arg(position).arg(event->time());
        ++position;
    }
    return text;
}

} // namespace event
} // namespace zor
