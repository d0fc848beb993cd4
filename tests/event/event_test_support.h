// Helpers shared by the event library's tests.
#ifndef EVENT_TEST_SUPPORT_H
#define EVENT_TEST_SUPPORT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "zor_base_tools.h"
#include "zor_event.h"
#include "zor_event_listener.h"
#include "zor_event_manager.h"
#include "zor_event_scheduler.h"

// QThread ends its threads inside QtCore, which is not built for
// ThreadSanitizer: when QThread::wait() finds the thread already finished it
// synchronises through a futex the tool cannot see, and the destruction of the
// thread's wait condition is then reported against the wake-up that ended it.
// Only that wake-up is excused. Each test executable includes this header
// once, so the hook is defined once per program.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::wakeAll\n";
}

namespace eventtest {

using zor::event::Event;
using zor::event::EventListener;

/// What the events and listeners of one test write: single-threaded tests
/// read it directly after update().
struct Journal
{
    std::vector<std::string> lines;
    int deleted = 0;
    void add(const std::string& line) { lines.push_back(line); }
};

/// An event that writes "run <name>" at every run and finishes after a given
/// number of runs (0: never).
class TestEvent : public Event
{
public:
    TestEvent(Journal* journal, std::string name, long long timeMicros, int finishAfter = 0)
        : mJournal(journal)
        , mName(std::move(name))
        , mFinishAfter(finishAfter)
    {
        setTime(timeMicros);
    }
    ~TestEvent() override
    {
        if (mJournal) {
            ++mJournal->deleted;
            mJournal->add("delete " + mName);
        }
    }
    Event* copy() const override { return new TestEvent(mJournal, mName, time(), mFinishAfter); }
    Event* copy(double time) const override
    {
        auto* event = new TestEvent(mJournal, mName, 0, mFinishAfter);
        event->setTime(time, timeMode());
        return event;
    }
    void execute() override
    {
        ++mRuns;
        if (mJournal)
            mJournal->add("run " + mName);
        if (mFinishAfter > 0 && mRuns >= mFinishAfter)
            mFinished = true;
        if (mAction)
            mAction();
    }
    void setStarted(bool started) { mStarted = started; }
    void setFinished(bool finished) { mFinished = finished; }
    int runs() const { return mRuns; }
    const std::string& name() const { return mName; }

    std::function<void()> mAction;

private:
    Journal* mJournal;
    std::string mName;
    int mFinishAfter;
    int mRuns = 0;
};

/// A second, unrelated event class.
class OtherEvent : public TestEvent
{
public:
    using TestEvent::TestEvent;
};

/// A listener that writes "<name> hears <event name>".
class TestListener : public EventListener
{
public:
    TestListener(Journal* journal, std::string name)
        : mJournal(journal)
        , mName(std::move(name))
    {
    }
    void notify(Event* event) override
    {
        auto* testEvent = dynamic_cast<TestEvent*>(event);
        mJournal->add(mName + " hears " + (testEvent ? testEvent->name() : std::string("?")));
        ++mCalls;
        if (mAction)
            mAction(event);
    }
    int calls() const { return mCalls; }
    std::function<void(Event*)> mAction;

private:
    Journal* mJournal;
    std::string mName;
    int mCalls = 0;
};

/// A scheduler whose guard a test can hold, and whose new-event list it can
/// reach.
class GuardedScheduler : public zor::event::EventScheduler
{
public:
    using zor::event::EventScheduler::EventScheduler;
    void holdGuard() { acquireGuard(); }
    bool tryHoldGuard() { return tryAcquireGuard(); }
    void freeGuard() { releaseGuard(); }
    void pushRawNewEvent(Event* event) { mNewEvents.append(event); }
    void store(Event* event) { storeEvent(event); }
    std::vector<Event*> storedEvents() const { return std::vector<Event*>(mEvents.begin(), mEvents.end()); }
};

/// Microseconds on the clock; negative absolute times are always past.
inline long long now()
{
    return zor::base::Tools::get()->time();
}

constexpr long long kPast = -1000000;           // always overdue
constexpr long long kFuture = 1000000000000000; // never due in a test

using Lines = std::vector<std::string>;

/// Death tests in the "threadsafe" style run the test body in a newly started
/// copy of the program: static state is as at load time, and the threads of
/// the test itself are not forked along.
inline void runsInFreshProcess()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

/// Waits until the condition holds, up to the limit; true when it held.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

/// A point where one thread stops until another opens it; the stopped thread
/// tells that it has arrived. The wait is bounded so that a fault shows as a
/// failed expectation, not as a hang.
struct Gate
{
    std::atomic<bool> arrived{false};
    std::atomic<bool> opened{false};
    std::atomic<bool> left{false}; // the stopped thread went on, opened or not
    void stopHere()
    {
        arrived = true;
        eventually([&] { return opened.load(); }, std::chrono::milliseconds(30000));
        left = true;
    }
    bool awaitArrival() { return eventually([&] { return arrived.load(); }); }
    void open() { opened = true; }
};

/// Ends the test program with a message when its scope is not left within
/// the limit: a deadlock becomes a failure that says what hung.
class Watchdog
{
public:
    explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
        : mThread([this, what, limit] {
            std::unique_lock<std::mutex> lock(mMutex);
            if (!mCondition.wait_for(lock, limit, [this] { return mDone; })) {
                std::fprintf(stderr, "watchdog: %s did not finish within %lld s\n", what,
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mCondition.notify_all();
        mThread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mDone = false;
    std::thread mThread;
};

} // namespace eventtest

#endif
