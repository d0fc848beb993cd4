// The event manager and its listeners.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <typeinfo>

#include "event_test_support.h"

using namespace eventtest;
using zor::event::EventManager;
using zor::event::EventScheduler;

namespace {

// Adds no behaviour of its own. What counts is that its type differs from TestEvent while still
// deriving from it, which lets the exact-class test tell the two apart.
class DerivedEvent : public TestEvent
{
public:
    using TestEvent::TestEvent;
};

} // namespace

// ---- Names and construction ----

TEST(ManagerNameTest, NamesFollowTheInstanceCountInAFreshProcess)
{
    runsInFreshProcess();
    // The block runs in a child process, where a failed EXPECT would not reach the parent, so the
    // checks are folded into ok and handed back as the exit code. The third manager is made after
    // the first two are gone and is still named EventManager2: destruction does not lower the
    // count, so names are not reused.
    EXPECT_EXIT(
        {
            bool ok = EventManager::sInstanceCount.load() == 0 && EventManager::sClassName == "EventManager";
            {
                EventManager first(0.0f);
                EventManager second;
                ok = ok && first.name() == "EventManager0" && second.name() == "EventManager1";
            }
            EventManager third(0.0f);
            ok = ok && third.name() == "EventManager2" && EventManager::sInstanceCount.load() == 3;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ManagerNameTest, EveryConstructionRaisesTheCount)
{
    // The count is shared by the whole process, and tests that ran earlier may have raised it. The
    // names are therefore checked relative to this reading; if it is 12, the managers must be
    // EventManager12 and EventManager13 and the count must end at 14.
    const unsigned int base = EventManager::sInstanceCount.load();
    EventManager a(0.0f);
    EventManager b(0.0f);
    EXPECT_EQ(a.name(), QString("EventManager%1").arg(base));
    EXPECT_EQ(b.name(), QString("EventManager%1").arg(base + 1));
    EXPECT_EQ(EventManager::sInstanceCount.load(), base + 2);
}

TEST(ManagerNameTest, ConcurrentConstructionsGetDistinctNames)
{
    // Qt threads: a QThread object made on a thread that Qt did not start
    // makes QtCore adopt that thread, whose bookkeeping it sometimes leaks.
    // The counter makes the end of each thread visible to ThreadSanitizer,
    // which cannot see the synchronisation inside QThread::wait().
    std::vector<std::unique_ptr<QThread>> threads;
    // Sized in full before any thread starts, so the vector never reallocates while threads write
    // to it. Each thread owns ten slots, for example thread 3 at i = 4 writes slot 34, and no lock
    // is needed.
    std::vector<QString> names(8 * 10);
    std::atomic<int> finished{0};
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; by
        // reference, threads could share or overrun their slots.
        threads.emplace_back(QThread::create([&, t] {
            for (int i = 0; i < 10; ++i) {
                EventManager manager(0.0f);
                names[t * 10 + i] = manager.name();
            }
            // The release here pairs with the acquire load after the waits, so the names written
            // above are visible to the thread that reads them.
            finished.fetch_add(1, std::memory_order_release);
        }));
        threads.back()->start();
    }
    for (auto& t : threads)
        t->wait();
    ASSERT_EQ(finished.load(std::memory_order_acquire), 8);
    // A set drops duplicates, so its size matches the 80 names only if no two managers shared one.
    std::set<QString> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
}

TEST(ManagerTest, DefaultManagerRunsAThreadAtTheDefaultInterval)
{
    EventManager manager;
    ASSERT_NE(manager.scheduler(), nullptr);
    EXPECT_TRUE(manager.scheduler()->isRunning());
    // The interval is in microseconds, so the default is one pass per millisecond.
    EXPECT_EQ(manager.scheduler()->updateInterval(), 1000u);
}

// One row of the table: the constructor's argument, the interval it must convert to, and whether
// the manager must start a thread for it.
struct IntervalCase
{
    float milliseconds;
    unsigned int micros;
    bool thread;
};

class ManagerIntervalTest : public ::testing::TestWithParam<IntervalCase>
{
};

TEST_P(ManagerIntervalTest, IntervalAndThread)
{
    const IntervalCase& c = GetParam();
    // The conversion is checked on its own first, so rows without a thread still have their 0
    // verified even though the scheduler's interval is not looked at for them.
    EXPECT_EQ(zor::event::managerIntervalMicroseconds(c.milliseconds), c.micros);
    // Taken outside the inner block so that the measured time includes the manager's destructor.
    const auto start = std::chrono::steady_clock::now();
    {
        EventManager manager(c.milliseconds);
        EXPECT_EQ(manager.scheduler()->isRunning(), c.thread);
        if (c.thread) {
            EXPECT_EQ(manager.scheduler()->updateInterval(), c.micros);
        }
    }
    // Destruction never waits for a long pause.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Values that are not above zero, and NaN, give 0 and no thread. Ordinary values are multiplied by
// 1000, so 2.5 gives 2500. Too large values are capped: 1e9 milliseconds would be 1e12
// microseconds, beyond unsigned int, and becomes its maximum. That is a pause of over an hour,
// which is why the time limit on destruction matters for those rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerIntervalTest,
    ::testing::Values(IntervalCase{0.5f, 500, true}, IntervalCase{0.0f, 0, false}, IntervalCase{-1.0f, 0, false},
                      IntervalCase{-0.0f, 0, false}, IntervalCase{2.5f, 2500, true},
                      IntervalCase{0.0004f, 0, false}, // rounds down to 0 microseconds: no thread
                      IntervalCase{std::nanf(""), 0, false},
                      IntervalCase{1e9f, std::numeric_limits<unsigned int>::max(), true},
                      IntervalCase{std::numeric_limits<float>::infinity(), std::numeric_limits<unsigned int>::max(),
                                   true},
                      IntervalCase{-std::numeric_limits<float>::infinity(), 0, false}));

TEST(ManagerTest, SetSchedulerInterval)
{
    EventManager manager(0.0f);
    manager.setSchedulerInterval(4321);
    EXPECT_EQ(manager.scheduler()->updateInterval(), 4321u);
    EXPECT_FALSE(manager.scheduler()->isRunning()); // starts no thread
}

TEST(ManagerTest, TerminateEndsTheThreadAndUpdateKeepsWorking)
{
    // Declared before the manager, and so destroyed after it, because events still held by the
    // manager write to the journal when they are deleted.
    Journal journal;
    EventManager manager(0.1f);
    ASSERT_TRUE(manager.scheduler()->isRunning());
    manager.terminate();
    // terminate() is followed by a wait of up to 5000 milliseconds for the thread to end. Only
    // then can the lines below be put down to the update() called here and not to a pass on the
    // scheduler's thread.
    ASSERT_TRUE(manager.scheduler()->wait(5000));
    // Due already and limited to one run, so a single update() both executes and deletes it.
    manager.addEvent(new TestEvent(&journal, "e", kPast, 1));
    manager.update();
    EXPECT_EQ(journal.lines, (Lines{"run e", "delete e"}));
}

TEST(ManagerTest, InfoText)
{
    Journal journal;
    EventManager manager(0.0f);
    EXPECT_EQ(manager.info(false), "EventManager:\nEventScheduler:\n    updateInterval 0\n    eventCount: 0\n");
    // The far-off time keeps the pass below from running the event, so it is still there to be
    // listed.
    manager.addEvent(new TestEvent(&journal, "x", kFuture));
    manager.update();
    EXPECT_EQ(manager.info(false), "EventManager:\nEventScheduler:\n    updateInterval 0\n    eventCount: 1\n"
                                   "    event 0: time: 1000000000000000");
    // With true, the event line comes from the event's fuller text, with duration, started and
    // finished, and ends in a newline. With false it is an indexed line holding only the time,
    // without a newline at the end.
    EXPECT_EQ(manager.info(true), "EventManager:\nEventScheduler:\n    updateInterval 0\n    eventCount: 1\n"
                                  "Event: time: 1000000000000000    duration: -1    started: 0    finished: 0\n");
}

TEST(ManagerTest, RemoveEventsAndDestructionDeleteEveryEvent)
{
    Journal journal;
    {
        EventManager manager(0.0f);
        // This event goes through a pass before the removal, while "b" is added after the pass.
        // removeEvents() has to delete both, giving 2 deletions.
        manager.addEvent(new TestEvent(&journal, "a", kFuture));
        manager.update();
        manager.addEvent(new TestEvent(&journal, "b", kFuture));
        manager.removeEvents();
        EXPECT_EQ(journal.deleted, 2);
        EXPECT_EQ(manager.scheduler()->eventCount(), 0);
        // Left in the manager on purpose: its deletion, the third, has to come from the destructor
        // at the end of the block.
        manager.addEvent(new TestEvent(&journal, "c", kFuture));
    }
    EXPECT_EQ(journal.deleted, 3);
}

// ---- Listeners ----

TEST(ManagerListenerTest, NewestFirstAtAddEventAndBeforeEveryRun)
{
    Journal journal;
    EventManager manager(0.0f);
    // Serves only to name the class to listen for; it is never added to the manager, so the
    // journal gets no lines from it.
    TestEvent prototype(nullptr, "prototype", 0);
    TestListener a(&journal, "A"), b(&journal, "B");
    manager.addEventListener(&prototype, &a);
    manager.addEventListener(&prototype, &b);
    // Three runs give four notifications per listener: one inside addEvent() and one before each
    // run. B was registered last and is called first each time.
    manager.addEvent(new TestEvent(&journal, "e", kPast, 3));
    EXPECT_EQ(journal.lines, (Lines{"B hears e", "A hears e"}));
    manager.update();
    manager.update();
    manager.update();
    EXPECT_EQ(journal.lines, (Lines{"B hears e", "A hears e", "B hears e", "A hears e", "run e", "B hears e",
                                    "A hears e", "run e", "B hears e", "A hears e", "run e", "delete e"}));
    EXPECT_EQ(a.calls(), 4);
    EXPECT_EQ(b.calls(), 4);
}

TEST(ManagerListenerTest, RemovingOneLeavesTheOther)
{
    Journal journal;
    EventManager manager(0.0f);
    TestEvent prototype(nullptr, "p", 0);
    TestListener a(&journal, "A"), b(&journal, "B");
    manager.addEventListener(&prototype, &a);
    manager.addEventListener(&prototype, &b);
    manager.removeEventListener(&prototype, &a);
    manager.addEvent(new TestEvent(&journal, "e", kFuture));
    // The listener left in the table still hears the event during addEvent(), so no update() is
    // needed to see the effect of the removal.
    EXPECT_EQ(journal.lines, (Lines{"B hears e"}));
    EXPECT_EQ(a.calls(), 0);
}

TEST(ManagerListenerTest, RegisteredTwiceIsCalledTwiceAndRemovedAtOnce)
{
    Journal journal;
    EventManager manager(0.0f);
    TestEvent prototype(nullptr, "p", 0);
    TestListener a(&journal, "A"), b(&journal, "B");
    manager.addEventListener(&prototype, &a);
    manager.addEventListener(&prototype, &b);
    // The table keeps duplicates. With the order a, b, a and the newest called first, one
    // notification reads A, B, A.
    manager.addEventListener(&prototype, &a);
    TestEvent probe(nullptr, "probe", 0);
    manager.notifyEventListeners(&probe);
    EXPECT_EQ(journal.lines, (Lines{"A hears probe", "B hears probe", "A hears probe"}));
    journal.lines.clear();
    // A single removal drops both entries of this listener, and the one registered between them
    // stays.
    manager.removeEventListener(&prototype, &a);
    manager.notifyEventListeners(&probe);
    EXPECT_EQ(journal.lines, (Lines{"B hears probe"}));
    manager.removeEventListener(&prototype, &b);
    journal.lines.clear();
    manager.notifyEventListeners(&probe);
    EXPECT_TRUE(journal.lines.empty());
    // Removing from a class with no listeners changes nothing.
    manager.removeEventListener(&prototype, &b);
}

TEST(ManagerListenerTest, OnlyTheExactClassIsNotified)
{
    Journal journal;
    EventManager manager(0.0f);
    // Three prototypes, but only the first two classes get a listener, so that events of the third
    // have nobody to call.
    TestEvent baseProto(nullptr, "base", 0);
    DerivedEvent derivedProto(nullptr, "derived", 0);
    OtherEvent otherProto(nullptr, "other", 0);
    TestListener baseListener(&journal, "base"), derivedListener(&journal, "derived");
    manager.addEventListener(&baseProto, &baseListener);
    manager.addEventListener(&derivedProto, &derivedListener);
    DerivedEvent derived(nullptr, "d", 0);
    TestEvent plain(nullptr, "t", 0);
    OtherEvent other(nullptr, "o", 0);
    // Although a DerivedEvent is also a TestEvent, the listener registered for TestEvent stays
    // silent: the lookup uses the event's dynamic type and does not climb to base classes.
    manager.notifyEventListeners(&derived);
    manager.notifyEventListeners(&plain);
    manager.notifyEventListeners(&other);
    EXPECT_EQ(journal.lines, (Lines{"derived hears d", "base hears t"}));
}

TEST(ManagerListenerTest, ThePrototypeIsOnlyInspected)
{
    Journal journal;
    EventManager manager(0.0f);
    TestListener a(&journal, "A");
    {
        TestEvent shortLived(nullptr, "gone", 0);
        // Registration reads the prototype's type and keeps no pointer to it, so the object may go
        // out of scope while the listener stays registered.
        manager.addEventListener(&shortLived, &a);
    }
    TestEvent later(nullptr, "later", 0);
    manager.notifyEventListeners(&later);
    EXPECT_EQ(journal.lines, (Lines{"A hears later"}));
    TestEvent anotherPrototype(nullptr, "again", 0);
    // Any object of the same class will do for the removal; it need not be the one used to
    // register.
    manager.removeEventListener(&anotherPrototype, &a);
    journal.lines.clear();
    manager.notifyEventListeners(&later);
    EXPECT_TRUE(journal.lines.empty());
}

TEST(ManagerListenerTest, RemovalUnderOneClassKeepsOtherClasses)
{
    Journal journal;
    EventManager manager(0.0f);
    TestEvent testProto(nullptr, "t", 0);
    OtherEvent otherProto(nullptr, "o", 0);
    TestListener a(&journal, "A");
    manager.addEventListener(&testProto, &a);
    manager.addEventListener(&otherProto, &a);
    // The entry is found by class and listener together, so the same listener registered under
    // OtherEvent is untouched.
    manager.removeEventListener(&testProto, &a);
    TestEvent t(nullptr, "t", 0);
    OtherEvent o(nullptr, "o", 0);
    manager.notifyEventListeners(&t);
    manager.notifyEventListeners(&o);
    EXPECT_EQ(journal.lines, (Lines{"A hears o"}));
}

TEST(ManagerListenerTest, DestructionDeletesNoListener)
{
    // Its destructor reports through a flag that lives outside the object, so the flag can be read
    // whether or not the listener has been deleted.
    struct Watched : EventListener
    {
        explicit Watched(bool& gone)
            : gone(gone)
        {
        }
        ~Watched() override { gone = true; }
        void notify(Event*) override {}
        bool& gone;
    };
    bool gone = false;
    // A stack object that outlives the manager's block. The manager only borrows listeners, and
    // their owner must keep them alive while they are registered.
    Watched listener(gone);
    {
        EventManager manager(0.0f);
        TestEvent prototype(nullptr, "p", 0);
        manager.addEventListener(&prototype, &listener);
    }
    EXPECT_FALSE(gone);
}

TEST(ManagerListenerTest, NullPrototypeOrEventThrowsBadTypeidBeforeAnyChange)
{
    Journal journal;
    EventManager manager(0.0f);
    TestListener a(&journal, "A");
    // Applying typeid to a dereferenced null pointer of a polymorphic class throws
    // std::bad_typeid. All four calls look up the type before they touch any state.
    EXPECT_THROW(manager.addEventListener(nullptr, &a), std::bad_typeid);
    EXPECT_THROW(manager.removeEventListener(nullptr, &a), std::bad_typeid);
    EXPECT_THROW(manager.notifyEventListeners(nullptr), std::bad_typeid);
    EXPECT_THROW(manager.addEvent(nullptr), std::bad_typeid);
    // Shows that addEvent(nullptr) threw before anything was handed to the scheduler: a pass finds
    // nothing to run and the count stays 0.
    manager.update();
    EXPECT_EQ(manager.scheduler()->eventCount(), 0);
    EXPECT_TRUE(journal.lines.empty());
}

TEST(ManagerListenerTest, ListenersMayChangeTheTableWhileTheyAreCalled)
{
    // Listeners are called outside the table's lock, on a snapshot.
    Journal journal;
    EventManager manager(0.0f);
    TestEvent prototype(nullptr, "p", 0);
    TestListener a(&journal, "A"), b(&journal, "B"), late(&journal, "late");
    // Changes the table from inside a call: b takes itself out and puts another listener in.
    b.mAction = [&](Event*) {
        manager.removeEventListener(&prototype, &b);
        manager.addEventListener(&prototype, &late);
    };
    manager.addEventListener(&prototype, &a);
    manager.addEventListener(&prototype, &b); // called first
    TestEvent probe(nullptr, "x", 0);
    manager.notifyEventListeners(&probe);
    // The running notification keeps to the list it began with, so A is still called and the new
    // listener is not. The next notification uses the changed table, where the new listener is the
    // newest and comes first.
    EXPECT_EQ(journal.lines, (Lines{"B hears x", "A hears x"}));
    journal.lines.clear();
    manager.notifyEventListeners(&probe);
    EXPECT_EQ(journal.lines, (Lines{"late hears x", "A hears x"}));
}

TEST(ManagerListenerTest, ListenerAddingEventsDuringAPassDoesNotDeadlock)
{
    Journal journal;
    EventManager manager(0.0f);
    TestEvent prototype(nullptr, "p", 0);
    TestListener spawner(&journal, "S");
    int added = 0;
    // The cast relies on this listener being registered for TestEvent only. Children are of
    // another class and so do not call it again, which prevents recursion. The parent is heard
    // twice with no runs behind it, once in addEvent() and once before its run, so two children
    // are made and the limit of 3 is not reached.
    spawner.mAction = [&](Event* event) {
        auto* e = static_cast<TestEvent*>(event);
        if (e->name() == "parent" && e->runs() == 0 && added++ < 3) {
            manager.addEvent(new OtherEvent(&journal, "child", kPast, 1));
        }
    };
    OtherEvent otherProto(nullptr, "o", 0);
    TestListener childListener(&journal, "C");
    manager.addEventListener(&prototype, &spawner);
    manager.addEventListener(&otherProto, &childListener);
    // Outside a pass: child 1 is handed over at once, before the parent.
    manager.addEvent(new TestEvent(&journal, "parent", kPast, 1));
    // The child's notification is nested in the parent's, as addEvent() is called from within the
    // listener.
    EXPECT_EQ(journal.lines, (Lines{"S hears parent", "C hears child"}));
    journal.lines.clear();
    // In the pass: child 1 runs; the parent's notification adds child 2,
    // whose own notification comes at once and whose hand-over is queued.
    manager.update();
    EXPECT_EQ(journal.lines, (Lines{"C hears child", "run child", "delete child", "S hears parent", "C hears child",
                                    "run parent", "delete parent"}));
    journal.lines.clear();
    manager.update();
    // The second child was queued during the previous pass, so it runs in this one. It was already
    // heard once when added and is heard again before its run.
    EXPECT_EQ(journal.lines, (Lines{"C hears child", "run child", "delete child"}));
    EXPECT_EQ(manager.scheduler()->eventCount(), 0);
}

TEST(ManagerListenerTest, ExecuteCallingTheManagerDuringAPass)
{
    Journal journal;
    EventManager manager(0.0f);
    auto* parent = new TestEvent(&journal, "parent", kPast, 1);
    // Requests made inside a pass are queued and applied in order when the next pass starts. The
    // removal therefore hits the child queued before it, but not the survivor queued after it. The
    // parent has finished its only run and is deleted in the first pass as usual.
    parent->mAction = [&] {
        manager.addEvent(new TestEvent(&journal, "child", kPast, 1));
        // A pass started from within a pass returns without running anything; otherwise the
        // journal would show more than the parent after the first update().
        manager.update(); // skipped
        manager.info(true);
        manager.removeEvents(); // queued: deletes the child at the next pass start
        manager.addEvent(new TestEvent(&journal, "survivor", kPast, 1));
    };
    manager.addEvent(parent);
    manager.update();
    EXPECT_EQ(journal.lines, (Lines{"run parent", "delete parent"}));
    manager.update();
    EXPECT_EQ(journal.lines, (Lines{"run parent", "delete parent", "delete child", "run survivor", "delete survivor"}));
}

// ---- Threads ----

TEST(ManagerThreadTest, PassNotificationsRunInTheSchedulersThread)
{
    EventManager manager; // thread at 1000 microseconds
    struct ThreadListener : EventListener
    {
        void notify(Event*) override
        {
            ids.push_back(std::this_thread::get_id());
            ++calls;
        }
        // The vector itself has no lock. The push comes before the increment of calls, so a reader
        // that has seen the count reach 2 also sees both ids.
        std::vector<std::thread::id> ids; // written before the atomic is raised
        std::atomic<int> calls{0};
    } listener;
    TestEvent prototype(nullptr, "p", 0);
    manager.addEventListener(&prototype, &listener);
    manager.addEvent(new TestEvent(nullptr, "e", kPast, 1));
    // One call comes from addEvent() and one from the single pass that runs the event.
    ASSERT_TRUE(eventually([&] { return listener.calls.load() == 2; }));
    ASSERT_TRUE(eventually([&] { return manager.scheduler()->eventCount() == 0; }));
    manager.terminate();
    // The listener is declared after the manager and is destroyed first, so the thread must have
    // ended before this function returns.
    manager.scheduler()->wait();
    ASSERT_EQ(listener.ids.size(), 2u);
    EXPECT_EQ(listener.ids[0], std::this_thread::get_id()); // addEvent: the caller's thread
    EXPECT_NE(listener.ids[1], std::this_thread::get_id()); // the pass: the scheduler's thread
}

TEST(ManagerThreadTest, ListenersChangeWhileThePassesRun)
{
    EventManager manager(0.05f); // 50 microseconds
    struct Counter : EventListener
    {
        void notify(Event*) override { ++calls; }
        std::atomic<int> calls{0};
    };
    // Its time has always passed, so passes keep running it and notifying its class for as long as
    // the test needs.
    struct Forever : Event
    {
        Forever() { setTime(kPast); }
        Event* copy() const override { return nullptr; }
        Event* copy(double) const override { return nullptr; }
        void execute() override { ++runs; }
        std::atomic<int> runs{0};
    };
    Forever prototype;
    auto* endless = new Forever;
    Counter listeners[4];
    // The manager takes over the event and deletes it. The prototype is a separate object on the
    // stack and is never added.
    manager.addEvent(endless);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Adding and removing races with passes 50 microseconds apart, each thread using
                // its own listener.
                manager.addEventListener(&prototype, &listeners[t]);
                manager.removeEventListener(&prototype, &listeners[t]);
            }
            // Leaves the listener registered at the end; without this the wait below for further
            // calls could not succeed.
            manager.addEventListener(&prototype, &listeners[t]);
        });
    }
    for (auto& t : threads)
        t.join();
    // Read once all four listeners are registered for good. A pass under way may still use an
    // older snapshot, so three further calls are awaited: by then at least one whole pass has
    // begun with all four in the table, and each count must be above 0.
    const int before = listeners[0].calls.load();
    ASSERT_TRUE(eventually([&] { return listeners[0].calls.load() > before + 2; }));
    manager.terminate();
    manager.scheduler()->wait();
    for (auto& l : listeners)
        EXPECT_GT(l.calls.load(), 0);
}

// ---- Removal against notifications on other threads ----

namespace {

/// A listener that counts its calls in a counter outside itself, so the
/// count can be read after the listener is deleted.
class CountingListener : public EventListener
{
public:
    explicit CountingListener(std::atomic<int>& calls)
        : mCalls(calls)
    {
    }
    void notify(Event*) override
    {
        // Counted before the action runs, so a call that is held up inside the action is already
        // included.
        ++mCalls;
        if (mAction)
            mAction();
    }
    // Optional. It runs on whichever thread delivers the notification, so it may be changed only
    // while no notification can reach the listener.
    std::function<void()> mAction;

private:
    std::atomic<int>& mCalls;
};

} // namespace

TEST(ManagerRemovalTest, ListenerRemovedAndDeletedDuringAPassIsNotCalled)
{
    // The pass has both listeners in its snapshot and is held inside the
    // first one while another thread removes and deletes the second.
    Watchdog watchdog("removal during a held pass");
    EventManager manager(0.0f);
    TestEvent prototype(nullptr, "p", 0);
    std::atomic<int> slowCalls{0}, victimCalls{0};
    Gate gate;
    CountingListener slow(slowCalls);
    slow.mAction = [&] { gate.stopHere(); };
    auto* victim = new CountingListener(victimCalls);
    // Registered first and therefore called last, which leaves it waiting in the snapshot while
    // the newer listener is held at the gate.
    manager.addEventListener(&prototype, victim);
    manager.addEventListener(&prototype, &slow); // called first
    // Given straight to the scheduler, which sends no notification on scheduling. With addEvent()
    // the slow listener would stop this very thread at the gate, and its count would be 3 instead
    // of 2.
    manager.scheduler()->scheduleEvent(new TestEvent(nullptr, "e", kPast, 2));
    std::thread pass([&] { manager.update(); });
    ASSERT_TRUE(gate.awaitArrival());
    // Returns although the pass is still going on, because the victim's own call has not begun.
    // From here on the pass must skip it, or it would call a deleted object.
    manager.removeEventListener(&prototype, victim);
    delete victim;
    gate.open();
    pass.join();
    // Cleared only after the join, since the pass thread uses the action. The event's second run
    // then passes through without stopping at the gate.
    slow.mAction = nullptr;
    manager.update();
    EXPECT_EQ(slowCalls.load(), 2);
    EXPECT_EQ(victimCalls.load(), 0);
}

TEST(ManagerRemovalTest, RemovalWaitsForACallInProgressOnAnotherThread)
{
    Watchdog watchdog("removal waiting for a call");
    EventManager manager(0.0f);
    TestEvent prototype(nullptr, "p", 0);
    std::atomic<int> calls{0};
    Gate gate;
    CountingListener listener(calls);
    listener.mAction = [&] { gate.stopHere(); };
    manager.addEventListener(&prototype, &listener);
    manager.scheduler()->scheduleEvent(new TestEvent(nullptr, "e", kPast));
    std::thread pass([&] { manager.update(); });
    ASSERT_TRUE(gate.awaitArrival());
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        manager.removeEventListener(&prototype, &listener);
        // Set only after the removal has returned, so the flag tells whether the remover is still
        // blocked.
        removed = true;
    });
    // Gives the remover time to reach its wait. On a slow machine the thread may not have got that
    // far, but then the flag is still false and the check holds all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load()); // the call is still under way
    // Must come before the joins: the remover waits for the listener's call, and that call waits
    // for the gate.
    gate.open();
    remover.join();
    pass.join();
    EXPECT_TRUE(removed.load());
    // Another pass after the removal must leave the count at the one call that was held.
    manager.update();
    EXPECT_EQ(calls.load(), 1);
}

TEST(ManagerRemovalTest, RemovalOnTheCallingThreadDoesNotWaitForItself)
{
    // A listener removing itself, or one whose call is further up the same
    // thread's stack, from a pass and from addEvent's own notification.
    struct Case
    {
        const char* name;
        bool inAPass;
        bool nested; // removed by a second listener called from inside the first
    };
    const Case cases[] = {
        {"itself in a pass", true, false},
        {"itself in addEvent", false, false},
        {"caller's listener in a pass", true, true},
        {"caller's listener in addEvent", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watchdog watchdog(c.name);
        Journal journal;
        EventManager manager(0.0f);
        TestEvent prototype(nullptr, "p", 0);
        OtherEvent otherPrototype(nullptr, "o", 0);
        TestListener first(&journal, "first"), second(&journal, "second");
        manager.addEventListener(&prototype, &first);
        if (c.nested) {
            manager.addEventListener(&otherPrototype, &second);
            // Builds the nested call: notifying with an event of the other class brings in the
            // second listener while this call is still on the stack. The second then removes the
            // first, and waiting for the first's call to end would never finish on this thread.
            first.mAction = [&](Event*) {
                OtherEvent inner(nullptr, "inner", 0);
                manager.notifyEventListeners(&inner);
            };
            second.mAction = [&](Event*) { manager.removeEventListener(&prototype, &first); };
        } else {
            first.mAction = [&](Event*) { manager.removeEventListener(&prototype, &first); };
        }
        if (c.inAPass) {
            // Scheduling directly keeps addEvent()'s notification out of this case, so the first
            // call happens inside the pass.
            manager.scheduler()->scheduleEvent(new TestEvent(nullptr, "e", kPast));
            manager.update();
        } else {
            // The far-off time keeps passes from running the event, so the only notification is
            // the one addEvent() sends on this thread.
            manager.addEvent(new TestEvent(nullptr, "e", kFuture));
        }
        manager.update();
        // One call is the one that made the removal. A second would mean that the entry survived
        // it.
        EXPECT_EQ(first.calls(), 1);
    }
}

// ---- Two managers ----

TEST(ManagerThreadTest, ManagersReadingEachOtherDuringTheirPassesDoNotDeadlock)
{
    // Each manager's thread, inside a pass, asks the other manager for its
    // count and text, from an event's execute or from a listener. The first
    // reads of both wait until both passes are under way, so they overlap.
    struct Reader : Event
    {
        explicit Reader(std::function<void()> read)
            : read(std::move(read))
        {
            setTime(kPast);
        }
        Event* copy() const override { return nullptr; }
        Event* copy(double) const override { return nullptr; }
        void execute() override
        {
            // A Reader made with nullptr holds an empty function, and calling that would throw.
            // Such events serve as prototypes, or just to trigger notifications when a listener
            // does the reading.
            if (read)
                read();
        }
        std::function<void()> read;
    };
    for (const bool fromListener : {false, true}) {
        SCOPED_TRACE(fromListener ? "from a listener" : "from execute");
        Watchdog watchdog("two managers reading each other");
        std::atomic<int> arrived{0};
        std::atomic<int> reads[2] = {{0}, {0}};
        constexpr int kReads = 100;
        Reader prototype(nullptr);
        struct ReadingListener : EventListener
        {
            std::function<void()> read;
            void notify(Event*) override { read(); }
        } firstReading, secondReading;
        // Made last, so they and their threads end before what they use.
        EventManager first(0.05f), second(0.05f);
        // Builds the function that one side runs in its own manager's thread. side is copied
        // because the parameter ends with this call, while other refers to a manager that lives
        // on.
        auto reading = [&](int side, EventManager& other) {
            return [&, side] {
                // Passes continue after the goal is met, so later calls return at once.
                if (reads[side].load() >= kReads)
                    return;
                // Before its first read each side reports in and waits for the other. Both threads
                // are then inside a pass when they start reading, which is the situation in which
                // two locks taken in opposite order would block each other.
                if (reads[side].load() == 0) {
                    ++arrived;
                    eventually([&] { return arrived.load() >= 2; });
                }
                EXPECT_GE(other.scheduler()->eventCount(), 0);
                EXPECT_TRUE(other.info(true).startsWith("EventManager:\n"));
                EXPECT_TRUE(other.info(false).startsWith("EventManager:\n"));
                // Raised only after all three reads, so it counts completed rounds, and zero marks
                // the side's first call. Only that side's thread writes it.
                ++reads[side];
            };
        };
        if (fromListener) {
            firstReading.read = reading(0, second);
            secondReading.read = reading(1, first);
            first.addEventListener(&prototype, &firstReading);
            second.addEventListener(&prototype, &secondReading);
            // Using addEvent() here would notify the reading listener on this thread, outside any
            // pass, and it would be counted as that side's arrival.
            first.scheduler()->scheduleEvent(new Reader(nullptr));
            second.scheduler()->scheduleEvent(new Reader(nullptr));
        } else {
            first.addEvent(new Reader(reading(0, second)));
            second.addEvent(new Reader(reading(1, first)));
        }
        // Blocked threads would stop the counts short of 100, so a deadlock shows up as this wait
        // running out.
        EXPECT_TRUE(eventually([&] { return reads[0].load() >= kReads && reads[1].load() >= kReads; },
                               std::chrono::milliseconds(30000)));
        // Both threads end before either manager goes: each one reads the other.
        first.terminate();
        second.terminate();
        first.scheduler()->wait();
        second.scheduler()->wait();
    }
}
