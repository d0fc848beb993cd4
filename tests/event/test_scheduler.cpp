// The event scheduler, driven pass by pass with update() wherever
// timing is not the point.
#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include "event_test_support.h"

using namespace eventtest;
using zor::event::EventManager;
using zor::event::EventScheduler;

// ---- Construction ----

TEST(SchedulerTest, DefaultSchedulerHasNoThreadAndTheDefaultInterval)
{
    // The interval counts microseconds: 60u * 1000u * 1000u stands for a minute in the thread
    // tests below, so this default is one millisecond.
    EXPECT_EQ(EventScheduler::sUpdateInterval, 1000u);
    EXPECT_EQ(EventScheduler::sClassName, "EventScheduler");
    EventScheduler scheduler;
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_EQ(scheduler.updateInterval(), 1000u);
    EXPECT_EQ(scheduler.eventCount(), 0);
}

TEST(SchedulerTest, IntervalZeroStartsNoThread)
{
    Journal journal;
    EventManager manager(0.0f);
    // A manager is given here, so the zero interval alone must keep the thread from starting. The
    // default scheduler above is the opposite case: an interval but no manager.
    GuardedScheduler scheduler(&manager, 0);
    EXPECT_FALSE(scheduler.isRunning());
    scheduler.scheduleEvent(new TestEvent(&journal, "a", kPast));
    // The event is already overdue, so a thread running by mistake would have ample time to log it
    // during this sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(journal.lines.empty()); // nothing runs without update()
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run a"}));
}

TEST(SchedulerTest, ManagerAndIntervalStartTheThread)
{
    EventManager manager(0.0f);
    // Declared after the manager and so destroyed before it, which keeps the manager pointer valid
    // for as long as either scheduler's thread may use it.
    EventScheduler withDefault(&manager);
    EXPECT_TRUE(withDefault.isRunning());
    EXPECT_EQ(withDefault.updateInterval(), 1000u);
    EventScheduler withInterval(&manager, 250);
    EXPECT_TRUE(withInterval.isRunning());
    EXPECT_EQ(withInterval.updateInterval(), 250u);
}

// ---- Ordering ----

TEST(SchedulerTest, EqualTimesRunInArrivalOrderInEveryPass)
{
    Journal journal;
    EventScheduler scheduler;
    // Three distinct times with two ties: a and e at -30, c at -20, b and d at -10. Arrival order
    // (a b c d e) and time order (a e c b d) therefore differ, and the journal shows which one a
    // pass followed.
    scheduler.scheduleEvent(new TestEvent(&journal, "a", kPast - 30));
    scheduler.scheduleEvent(new TestEvent(&journal, "b", kPast - 10));
    scheduler.scheduleEvent(new TestEvent(&journal, "c", kPast - 20));
    scheduler.scheduleEvent(new TestEvent(&journal, "d", kPast - 10));
    scheduler.scheduleEvent(new TestEvent(&journal, "e", kPast - 30));
    // First pass: the overdue new events run in arrival order, once each.
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run a", "run b", "run c", "run d", "run e"}));
    // None of the five was given a number of runs after which it finishes, so all of them move
    // from the new events into the store.
    EXPECT_EQ(scheduler.eventCount(), 5);
    // Later passes: time order, equal times in arrival order.
    for (int pass = 0; pass < 3; ++pass) {
        journal.lines.clear();
        scheduler.update();
        EXPECT_EQ(journal.lines, (Lines{"run a", "run e", "run c", "run b", "run d"})) << "pass " << pass;
    }
}

TEST(SchedulerTest, EqualTimesKeepArrivalOrderAcrossPasses)
{
    Journal journal;
    EventScheduler scheduler;
    // This event is already stored when "second" arrives with the same time, so the tie is between
    // a stored event and a new one rather than within one batch.
    scheduler.scheduleEvent(new TestEvent(&journal, "first", kPast));
    scheduler.update();
    scheduler.scheduleEvent(new TestEvent(&journal, "second", kPast));
    scheduler.scheduleEvent(new TestEvent(&journal, "earlier", kPast - 1));
    scheduler.update();
    // The second pass ran the two new events in arrival order before the stored one. Dropping
    // those lines leaves the third pass, which shows the stored order alone.
    journal.lines.clear();
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run earlier", "run first", "run second"}));
}

TEST(SchedulerTest, ManyNewEventsAreStoredInTheSameOrderAsOneByOne)
{
    // More than a handful of new events in one pass are merged in one step;
    // the order must be that of storing them one after another.
    Journal journal;
    // One scheduler gets its events through scheduleEvent() and a pass, the other through direct
    // single insertions. All times lie in the future, so no event runs or finishes and both must
    // end up with the same 200.
    GuardedScheduler batched;
    GuardedScheduler single;
    std::vector<long long> times;
    // 7919 leaves remainder 2 when divided by 13, so the offsets go 0, 2, 4, ... 12, 1, 3 and so
    // on. 200 events share 13 times, about 15 on each, and neighbours in arrival rarely arrive in
    // time order.
    for (int i = 0; i < 200; ++i)
        times.push_back(kFuture + (i * 7919) % 13); // many equal times
    // The first 50 are stored by a pass of their own, so the 150 that follow are merged into a
    // store that already holds events with the same times.
    for (int i = 0; i < 50; ++i)
        batched.scheduleEvent(new TestEvent(nullptr, "old" + std::to_string(i), times[i]));
    batched.update();
    for (int i = 0; i < 50; ++i)
        single.store(new TestEvent(nullptr, "old" + std::to_string(i), times[i]));
    for (int i = 50; i < 200; ++i) {
        batched.scheduleEvent(new TestEvent(nullptr, "new" + std::to_string(i), times[i]));
        single.store(new TestEvent(nullptr, "new" + std::to_string(i), times[i]));
    }
    batched.update();
    ASSERT_EQ(batched.eventCount(), 200);
    const auto a = batched.storedEvents();
    const auto b = single.storedEvents();
    // The loop indexes both lists with one counter, so a difference in length has to end the test
    // here.
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < int(a.size()); ++i) {
        // Comparing names catches two events of equal time that changed places, which the
        // comparison of times below cannot see.
        EXPECT_EQ(static_cast<TestEvent*>(a[i])->name(), static_cast<TestEvent*>(b[i])->name()) << i;
        if (i > 0) {
            EXPECT_LE(a[i - 1]->time(), a[i]->time());
        }
    }
}

TEST(SchedulerTest, StoreEventInsertsAfterEqualTimes)
{
    GuardedScheduler scheduler;
    // Traced: 20a; then 10 20a; then 10 20a 30; 20b goes behind 20a; 5 goes to the front; 30b goes
    // behind 30.
    scheduler.store(new TestEvent(nullptr, "t20a", 20));
    scheduler.store(new TestEvent(nullptr, "t10", 10));
    scheduler.store(new TestEvent(nullptr, "t30", 30));
    scheduler.store(new TestEvent(nullptr, "t20b", 20));
    scheduler.store(new TestEvent(nullptr, "t5", 5));
    scheduler.store(new TestEvent(nullptr, "t30b", 30));
    std::vector<std::string> names;
    for (Event* e : scheduler.storedEvents())
        names.push_back(static_cast<TestEvent*>(e)->name());
    EXPECT_EQ(names, (Lines{"t5", "t10", "t20a", "t20b", "t30", "t30b"}));
}

// The store against a plain sorted vector: each event inserted after every
// stored one whose time is less than or equal to its own; finished events
// taken out of a prefix.
TEST(SchedulerStoreTest, TimelineKeepsTheOrderOfAPlainSortedList)
{
    using zor::event::EventTimeline;
    struct Case
    {
        const char* name;
        long long timeRange; // times drawn from [0, timeRange): small ranges tie often
        // Each step performs one random operation on both the timeline and the reference, followed
        // by a full comparison.
        int steps;
        int largestBatch;
        // A number is drawn from 1 to this value and 1 means finished: with 1 every event
        // finishes, with 4 about a quarter of them.
        int finishOneIn; // the share of events that finish before a pass takes them out
    };
    // A largest batch of 1 makes every insertion use the single-event overload, while 3000 puts
    // far more events into one merge. Finishing one in one empties the whole prefix that a pass
    // looked at.
    const Case cases[] = {
        {"many ties", 7, 400, 40, 4},
        {"few ties", 1000000, 400, 40, 4},
        {"large batches", 50, 30, 3000, 4},
        {"single insertions only", 300, 3000, 1, 4},
        {"whole blocks finish", 100, 300, 400, 1},
        {"half of them finish", 100, 300, 400, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed seed makes a failing step come back on the next run with the same standard
        // library. The generator is created anew for each case, so a case does not depend on those
        // before it.
        std::mt19937 random(1234u);
        // The pool owns the events; the timeline and the reference hold plain pointers. Events
        // taken out of the timeline stay alive here, so the reference can still be asked for their
        // time and state.
        std::vector<std::unique_ptr<TestEvent>> pool;
        auto makeEvent = [&](long long time) {
            // The name is the event's index in the pool, because size() is read before the event
            // is pushed.
            pool.push_back(std::make_unique<TestEvent>(nullptr, std::to_string(pool.size()), time));
            return pool.back().get();
        };
        std::uniform_int_distribution<long long> time(0, c.timeRange - 1);
        EventTimeline timeline;
        std::vector<Event*> reference;
        auto referenceInsert = [&](Event* event) {
            // upper_bound finds the first stored event with a later time, so a tie lands behind
            // its equals: inserting 5 into 3 5 5 8 gives position 3, just before the 8.
            auto place = std::upper_bound(reference.begin(), reference.end(), event->time(),
                                          [](long long t, const Event* stored) { return t < stored->time(); });
            reference.insert(place, event);
        };
        for (int step = 0; step < c.steps; ++step) {
            // 0 to 5 inserts, 6 to 8 takes finished events out of a prefix, 9 empties the
            // timeline: six, three and one step in ten on average.
            const int what = std::uniform_int_distribution<int>(0, 9)(random);
            if (what < 6) {
                const int count = std::uniform_int_distribution<int>(1, c.largestBatch)(random);
                QVector<Event*> batch;
                for (int i = 0; i < count; ++i)
                    batch.append(makeEvent(time(random)));
                // The batch is inserted into the reference one event at a time in batch order,
                // which is the result that the single merge in the timeline has to match.
                for (Event* event : batch)
                    referenceInsert(event);
                // insert() has two overloads, one for a single event and one for a batch; a count
                // of 1 picks the first.
                if (count == 1)
                    timeline.insert(batch.front());
                else
                    timeline.insert(batch);
            } else if (what < 9) {
                // Some events finish; a pass takes them out of the prefix it looked at.
                for (Event* event : reference)
                    static_cast<TestEvent*>(event)->setFinished(std::uniform_int_distribution<int>(1, c.finishOneIn)(random) == 1);
                // Both ends are included, so a pass that looked at nothing and a pass that looked
                // at the whole store are drawn as well.
                const int looked = std::uniform_int_distribution<int>(0, int(reference.size()))(random);
                std::vector<Event*> taken, expected;
                timeline.takeFinished(looked, taken);
                std::vector<Event*> kept;
                for (int i = 0; i < int(reference.size()); ++i) {
                    // A finished event beyond the prefix must stay. With looked = 3 and events 1
                    // and 4 finished, only event 1 is taken out, and event 4 keeps its place among
                    // the kept ones.
                    if (i < looked && reference[i]->finished())
                        expected.push_back(reference[i]);
                    else
                        kept.push_back(reference[i]);
                }
                reference.swap(kept);
                // This compares order as well as content: the taken events must come in store
                // order.
                ASSERT_EQ(taken, expected) << "step " << step;
                // Events beyond the prefix may still be marked finished. Clearing the marks leaves
                // every stored event unfinished until the next step that draws them anew.
                for (Event* event : reference)
                    static_cast<TestEvent*>(event)->setFinished(false);
            } else {
                QVector<Event*> taken;
                timeline.takeAll(taken);
                // takeAll() must hand the events over in store order. That it also leaves the
                // timeline empty is checked by the size comparison after the branches, against the
                // cleared reference.
                ASSERT_EQ(std::vector<Event*>(taken.begin(), taken.end()), reference) << "step " << step;
                reference.clear();
            }
            // Size and iteration are checked after each step, so a failure names the operation
            // that broke the order and not a later one.
            ASSERT_EQ(timeline.size(), int(reference.size())) << "step " << step;
            ASSERT_EQ(std::vector<Event*>(timeline.begin(), timeline.end()), reference) << "step " << step;
        }
    }
}

TEST(SchedulerStoreTest, RisingAndFallingTimesFillAndSplitBlocks)
{
    // Appending at the end, inserting at the front and into the middle of
    // full blocks, far beyond one block.
    using zor::event::EventTimeline;
    // Nine full blocks' worth of events plus three, so the count is not a multiple of the block
    // size.
    const int count = int(EventTimeline::kBlockSize) * 9 + 3;
    std::vector<std::unique_ptr<TestEvent>> pool;
    EventTimeline timeline;
    for (int i = 0; i < count; ++i) {
        // Even times 0, 2, 4, ... in rising order: each insertion goes to the end.
        pool.push_back(std::make_unique<TestEvent>(nullptr, "up", 2 * i));
        timeline.insert(pool.back().get());
    }
    for (int i = 0; i < count; ++i) {
        // Odd times in falling order, from 2 * count - 1 down to 1. Except for the first, which
        // goes to the end, each falls between two even times already stored.
        pool.push_back(std::make_unique<TestEvent>(nullptr, "between", 2 * (count - 1 - i) + 1));
        timeline.insert(pool.back().get());
        // Times -1, -2, ... down to -count: each is earlier than everything stored and goes to the
        // very front.
        pool.push_back(std::make_unique<TestEvent>(nullptr, "front", -1 - i));
        timeline.insert(pool.back().get());
    }
    ASSERT_EQ(timeline.size(), 3 * count);
    // Together the three series cover every whole number from -count to 2 * count - 1 once. With a
    // count of 3 that is 0 2 4, 5 3 1 and -1 -2 -3, which iterate as -3 to 5, so a lost, doubled
    // or misplaced event breaks the sequence.
    long long expected = -count;
    for (Event* event : timeline) {
        EXPECT_EQ(event->time(), expected);
        ++expected;
    }
    EXPECT_EQ(expected, 2 * count);
}

TEST(SchedulerTest, FutureEventsWaitAndThePassStopsAtTheFirstOneNotDue)
{
    Journal journal;
    EventScheduler scheduler;
    // The event that is not due arrives first. It must not keep the due one behind it from running
    // in the new-event stage.
    scheduler.scheduleEvent(new TestEvent(&journal, "later", kFuture));
    scheduler.scheduleEvent(new TestEvent(&journal, "due", kPast));
    scheduler.scheduleEvent(new TestEvent(&journal, "muchLater", kFuture + 1));
    scheduler.update();
    scheduler.update();
    // The first run comes from the new-event stage, the second from the store, where "due" stands
    // ahead of the two future events.
    EXPECT_EQ(journal.lines, (Lines{"run due", "run due"}));
    EXPECT_EQ(scheduler.eventCount(), 3);
}

TEST(SchedulerTest, EventBecomesDueLater)
{
    Journal journal;
    EventScheduler scheduler;
    // The last constructor argument is the number of runs after which the event is finished; where
    // it is left out, the event never finishes. The time 0 is replaced on the next line.
    auto* event = new TestEvent(&journal, "soon", 0, 1);
    event->setTime(300.0, zor::event::RelativeTime); // 300 ms from now
    scheduler.scheduleEvent(event);
    scheduler.update();
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(scheduler.eventCount(), 1);
    // 350 ms is 50 ms more than the event needs, counted from the setTime() call. The first pass
    // above has to come before those 300 ms are over.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run soon", "delete soon"}));
    EXPECT_EQ(scheduler.eventCount(), 0);
}

// ---- Runs per pass and deletion of finished events ----

TEST(SchedulerTest, OverdueUnfinishedNewEventRunsOncePerPass)
{
    // Every event runs at most once per pass: an overdue new event that ran in
    // the new-event stage is not run again in step 4 of the same pass.
    Journal journal;
    EventScheduler scheduler;
    auto* event = new TestEvent(&journal, "never", kPast);
    scheduler.scheduleEvent(event);
    scheduler.update();
    // A count of 2 here would mean that the event ran both as a new event and again from the store
    // within one pass.
    EXPECT_EQ(event->runs(), 1);
    scheduler.update();
    EXPECT_EQ(event->runs(), 2);
    scheduler.update();
    EXPECT_EQ(event->runs(), 3);
}

TEST(SchedulerTest, EventFinishedInTheNewEventStageIsDeletedAndNeverStored)
{
    Journal journal;
    EventScheduler scheduler;
    scheduler.scheduleEvent(new TestEvent(&journal, "once", kPast, 1));
    EXPECT_EQ(scheduler.eventCount(), 0); // not yet examined
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run once", "delete once"}));
    EXPECT_EQ(scheduler.eventCount(), 0);
    scheduler.update();
    // A further pass finds nothing left of the event: the number of deletions stays at one.
    EXPECT_EQ(journal.deleted, 1);
}

TEST(SchedulerTest, EventAlreadyFinishedWhenScheduledIsDeletedWithoutRunning)
{
    Journal journal;
    EventScheduler scheduler;
    // The time lies in the future, so being due cannot be the reason for the deletion: the
    // finished state decides before the time does.
    auto* event = new TestEvent(&journal, "done", kFuture);
    event->setFinished(true);
    scheduler.scheduleEvent(event);
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"delete done"}));
    EXPECT_EQ(scheduler.eventCount(), 0);
}

TEST(SchedulerTest, EventFinishedInStepFourIsDeletedAtTheEndOfThatPass)
{
    Journal journal;
    EventScheduler scheduler;
    // The first pass already uses up one run of each, so "two" finishes in the second pass and
    // "three" in the third, both while stored.
    scheduler.scheduleEvent(new TestEvent(&journal, "three", kPast, 3));
    scheduler.scheduleEvent(new TestEvent(&journal, "two", kPast, 2));
    scheduler.scheduleEvent(new TestEvent(&journal, "stay", kPast));
    scheduler.update();
    EXPECT_EQ(scheduler.eventCount(), 3);
    journal.lines.clear();
    scheduler.update();
    // "delete two" follows "run stay": in step 4 all due events run before the finished ones are
    // deleted. In the new-event stage, by contrast, a finished event is deleted before the next
    // one runs.
    EXPECT_EQ(journal.lines, (Lines{"run three", "run two", "run stay", "delete two"}));
    EXPECT_EQ(scheduler.eventCount(), 2);
    journal.lines.clear();
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run three", "run stay", "delete three"}));
    EXPECT_EQ(scheduler.eventCount(), 1);
}

TEST(SchedulerTest, FinishedEventsAreDeletedFromTheLastRunToTheFirst)
{
    Journal journal;
    EventScheduler scheduler;
    // With two runs each, all three survive the first pass and finish together in step 4 of the
    // second, which makes the order of deletion visible.
    scheduler.scheduleEvent(new TestEvent(&journal, "x", kPast - 2, 2));
    scheduler.scheduleEvent(new TestEvent(&journal, "y", kPast - 1, 2));
    scheduler.scheduleEvent(new TestEvent(&journal, "z", kPast, 2));
    scheduler.update();
    journal.lines.clear();
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run x", "run y", "run z", "delete z", "delete y", "delete x"}));
}

TEST(SchedulerTest, NeverFinishingEventRunsAtEveryPass)
{
    Journal journal;
    EventScheduler scheduler;
    auto* event = new TestEvent(&journal, "loop", kPast);
    scheduler.scheduleEvent(event);
    for (int i = 0; i < 10; ++i)
        scheduler.update();
    // One run as a new event and nine from the store.
    EXPECT_EQ(event->runs(), 10);
    EXPECT_EQ(scheduler.eventCount(), 1);
}

// ---- Removal ----

TEST(SchedulerTest, RemoveEventsDeletesStoredAndNewEvents)
{
    Journal journal;
    EventScheduler scheduler;
    scheduler.scheduleEvent(new TestEvent(&journal, "stored1", kFuture));
    scheduler.scheduleEvent(new TestEvent(&journal, "stored2", kFuture));
    scheduler.update();
    scheduler.scheduleEvent(new TestEvent(&journal, "new", kPast));
    // Three events are waiting, but the count covers stored ones only; "new" has not been through
    // a pass yet.
    EXPECT_EQ(scheduler.eventCount(), 2);
    scheduler.removeEvents();
    EXPECT_EQ(scheduler.eventCount(), 0);
    // The stored events go first, in store order, then the new ones. The overdue "new" is deleted
    // without ever having run.
    EXPECT_EQ(journal.lines, (Lines{"delete stored1", "delete stored2", "delete new"}));
    scheduler.update();
    // Still three: a pass after the removal finds no leftover event to run or delete.
    EXPECT_EQ(journal.deleted, 3);
    // The scheduler keeps working.
    scheduler.scheduleEvent(new TestEvent(&journal, "after", kPast, 1));
    scheduler.update();
    EXPECT_EQ(journal.deleted, 4);
}

TEST(SchedulerTest, DestructionDeletesEveryEvent)
{
    // Declared outside the scope because the events report their deletion to it while the
    // scheduler is being destroyed.
    Journal journal;
    {
        EventScheduler scheduler;
        scheduler.scheduleEvent(new TestEvent(&journal, "stored", kFuture));
        scheduler.update();
        // No pass follows, so this event is still among the new ones when the scheduler goes,
        // while "stored" has reached the store. Both places must be emptied.
        scheduler.scheduleEvent(new TestEvent(&journal, "new", kFuture));
    }
    EXPECT_EQ(journal.deleted, 2);
}

// ---- The guard ----

TEST(SchedulerGuardTest, PassIsSkippedWhileTheGuardIsHeld)
{
    Journal journal;
    GuardedScheduler scheduler;
    scheduler.scheduleEvent(new TestEvent(&journal, "a", kPast));
    scheduler.holdGuard(); // as a scheduling call in progress would
    scheduler.update();    // skipped: returns at once, runs nothing
    EXPECT_TRUE(journal.lines.empty());
    scheduler.freeGuard();
    // The skipped pass lost nothing: the event stayed among the new ones and runs now.
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run a"}));
}

TEST(SchedulerGuardTest, SchedulingWaitsForTheGuard)
{
    Journal journal;
    GuardedScheduler scheduler;
    scheduler.holdGuard();
    std::atomic<bool> returned{false};
    // The call needs a thread of its own, since this thread holds the guard and would otherwise
    // wait for itself.
    std::thread caller([&] {
        scheduler.scheduleEvent(new TestEvent(&journal, "waiting", kPast));
        returned = true;
    });
    // Gives the caller time to reach the guard; a call that did not wait would have returned long
    // before this ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    scheduler.freeGuard();
    caller.join();
    EXPECT_TRUE(returned.load());
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run waiting"}));
}

TEST(SchedulerGuardTest, RemovalWaitsForTheGuardAndReadingDoesNot)
{
    Watchdog watchdog("reading while the guard is held");
    Journal journal;
    GuardedScheduler scheduler;
    scheduler.scheduleEvent(new TestEvent(&journal, "a", kFuture));
    scheduler.update();
    scheduler.holdGuard();
    // This thread holds the guard itself, so a count or text form that tried to take it would
    // never come back.
    EXPECT_EQ(scheduler.eventCount(), 1);
    EXPECT_EQ(scheduler.info(false), "EventScheduler:\n    updateInterval 1000\n    eventCount: 1\n"
                                     "    event 0: time: 1000000000000000");
    std::atomic<bool> removed{false};
    // Removal does take the guard, so it has to run on another thread while this one holds it.
    std::thread remover([&] {
        scheduler.removeEvents();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed.load());
    scheduler.freeGuard();
    remover.join();
    EXPECT_EQ(scheduler.eventCount(), 0);
}

TEST(SchedulerGuardTest, ReadingDoesNotWaitForAPassInProgress)
{
    // The pass on another thread is held inside an event's execute with the
    // guard taken; the count and both text forms come back meanwhile.
    Watchdog watchdog("reading during a held pass");
    EventScheduler scheduler;
    scheduler.scheduleEvent(new TestEvent(nullptr, "stored", kFuture));
    scheduler.update();
    Gate gate;
    // Overdue and finished after one run, the holder is held in the new-event stage and never
    // reaches the store. The count therefore stays 1 during the pass as well as after it.
    auto* holder = new TestEvent(nullptr, "holder", kPast, 1);
    // The action runs on the pass thread and stops there until gate.open(), which keeps the pass,
    // and with it the guard, in progress.
    holder->mAction = [&] { gate.stopHere(); };
    scheduler.scheduleEvent(holder);
    std::thread pass([&] { scheduler.update(); });
    ASSERT_TRUE(gate.awaitArrival());
    EXPECT_EQ(scheduler.eventCount(), 1);
    // The full form closes each event with a line break, the short form ends right after the time.
    EXPECT_TRUE(scheduler.info(true).endsWith("finished: 0\n"));
    EXPECT_TRUE(scheduler.info(false).endsWith("event 0: time: 1000000000000000"));
    EXPECT_FALSE(gate.left.load()); // read while the pass was still held
    gate.open();
    pass.join();
    EXPECT_EQ(scheduler.eventCount(), 1);
}

TEST(SchedulerGuardTest, APassHoldsTheGuardWhileItRunsEvents)
{
    // A pass on another thread, held inside an event's execute: a pass here
    // is skipped, a scheduling call waits until that pass is over.
    Journal journal;
    EventScheduler scheduler;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    auto* blocker = new TestEvent(nullptr, "blocker", kPast, 1);
    // The action refers to the two flags of this test, which is why passThread is joined before
    // they go out of scope.
    blocker->mAction = [&] {
        inside = true;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    scheduler.scheduleEvent(blocker);
    std::thread passThread([&] { scheduler.update(); });
    // Without this wait the update() below could take the guard before passThread does, and
    // nothing would be skipped.
    ASSERT_TRUE(eventually([&] { return inside.load(); }));
    // Given no number of runs, this event is never finished and so never deleted by a pass, which
    // keeps the pointer usable for runs() at the end.
    auto* waiting = new TestEvent(nullptr, "w", kPast);
    // Waiting instead of skipping would hang the test, because release is set by this same thread
    // further down.
    scheduler.update(); // skipped
    std::atomic<bool> scheduled{false};
    std::thread caller([&] {
        scheduler.scheduleEvent(waiting);
        scheduled = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(scheduled.load());
    release = true;
    passThread.join();
    caller.join();
    // Both threads are joined by now, so nobody holds the guard and this pass cannot be skipped.
    // It is the first to see the waiting event, hence one run.
    scheduler.update();
    EXPECT_EQ(waiting->runs(), 1);
}

// ---- Null events ----

TEST(SchedulerDeathTest, NullEventScheduled)
{
    runsInFreshProcess();
    // EXPECT_DEATH runs the block in a child process and matches the text against its error
    // output. The pattern contains the asserted expression, so renaming pEvent or rewording the
    // message means changing it here too.
    EXPECT_DEATH(
        {
            EventScheduler scheduler;
            scheduler.scheduleEvent(nullptr);
        },
        "pEvent != nullptr && \"null event scheduled!\"");
}

TEST(SchedulerDeathTest, NullEventIsCaughtBeforeTheGuardIsTaken)
{
    runsInFreshProcess();
    EXPECT_DEATH(
        {
            GuardedScheduler scheduler;
            scheduler.holdGuard(); // waiting for it would hang
            scheduler.scheduleEvent(nullptr);
        },
        "null event scheduled!");
}

TEST(SchedulerDeathTest, NullAmongTheNewEvents)
{
    runsInFreshProcess();
    // pushRawNewEvent() gets the null past the check in scheduleEvent(), so it is the pass's own
    // check that must stop it.
    EXPECT_DEATH(
        {
            GuardedScheduler scheduler;
            scheduler.pushRawNewEvent(nullptr);
            scheduler.update();
        },
        "event != nullptr && \"panik: event is null\"");
}

// ---- A pass without a manager ----

TEST(SchedulerTest, PassWithoutManagerRunsEventsWithoutNotifying)
{
    Journal journal;
    EventScheduler scheduler; // no manager
    // Two runs take the event through both places that execute events: the new-event stage in the
    // first pass and step 4 in the second.
    auto* event = new TestEvent(&journal, "alone", kPast, 2);
    scheduler.scheduleEvent(event);
    scheduler.update();
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run alone", "run alone", "delete alone"}));
}

// ---- Calls from inside a pass: queued for the next pass ----

TEST(SchedulerReentryTest, SchedulingFromExecuteIsQueuedForTheNextPass)
{
    Journal journal;
    EventScheduler scheduler;
    auto* parent = new TestEvent(&journal, "parent", kPast, 1);
    // The pass already holds the guard on this thread, so a scheduling call that waited for it
    // would never return. The child is queued instead.
    parent->mAction = [&] { scheduler.scheduleEvent(new TestEvent(&journal, "child", kPast, 1)); };
    scheduler.scheduleEvent(parent);
    scheduler.scheduleEvent(new TestEvent(&journal, "sibling", kPast));
    scheduler.update();
    // The child is overdue and was handed over before the sibling ran, yet it has no part in this
    // pass.
    EXPECT_EQ(journal.lines, (Lines{"run parent", "delete parent", "run sibling"}));
    EXPECT_EQ(scheduler.eventCount(), 1); // the child is not yet examined
    journal.lines.clear();
    scheduler.update();
    // The child runs first because new events come before stored ones; the sibling was stored by
    // the first pass.
    EXPECT_EQ(journal.lines, (Lines{"run child", "delete child", "run sibling"}));
}

TEST(SchedulerReentryTest, SchedulingFromStepFourIsQueuedForTheNextPass)
{
    Journal journal;
    EventScheduler scheduler;
    auto* parent = new TestEvent(&journal, "parent", kPast);
    int spawned = 0;
    parent->mAction = [&] {
        // runs() already includes the run in progress, so 2 means the second pass, where the
        // parent runs from the store.
        if (parent->runs() == 2 && spawned++ == 0)
            scheduler.scheduleEvent(new TestEvent(&journal, "child", kPast - 1));
    };
    scheduler.scheduleEvent(parent);
    scheduler.update(); // run 1 (new-event stage)
    journal.lines.clear();
    scheduler.update(); // run 2 (step 4), queues the child
    EXPECT_EQ(journal.lines, (Lines{"run parent"}));
    journal.lines.clear();
    scheduler.update(); // child examined first, then stored ahead of parent
    // The child's time is one earlier than the parent's, so it is stored ahead of it, but having
    // run as a new event it does not run again in step 4.
    EXPECT_EQ(journal.lines, (Lines{"run child", "run parent"}));
    journal.lines.clear();
    scheduler.update();
    // The same lines as before, reached another way: both events now run from the store, in time
    // order.
    EXPECT_EQ(journal.lines, (Lines{"run child", "run parent"}));
}

TEST(SchedulerReentryTest, RemovalFromExecuteTakesEffectAtTheStartOfTheNextPass)
{
    Journal journal;
    EventScheduler scheduler;
    auto* remover = new TestEvent(&journal, "remover", kPast - 1);
    int calls = 0;
    remover->mAction = [&] {
        // The second run happens in step 4, with both events stored. Deleting them at once would
        // destroy the remover while its own action is still running, and "other" before its turn.
        if (++calls == 2) {
            scheduler.removeEvents();
            scheduler.scheduleEvent(new TestEvent(&journal, "afterRemoval", kPast));
        }
    };
    scheduler.scheduleEvent(remover);
    scheduler.scheduleEvent(new TestEvent(&journal, "other", kPast));
    scheduler.update();
    journal.lines.clear();
    scheduler.update(); // the remover's second run queues a removal
    EXPECT_EQ(journal.lines, (Lines{"run remover", "run other"}));
    // The removal is only queued, so the count still includes both events.
    EXPECT_EQ(scheduler.eventCount(), 2);
    journal.lines.clear();
    scheduler.update(); // removal first, then the event queued after it
    // The removal takes the remover itself as well. "afterRemoval" was queued after the removal
    // and so is not covered by it.
    EXPECT_EQ(journal.lines, (Lines{"delete remover", "delete other", "run afterRemoval"}));
    EXPECT_EQ(scheduler.eventCount(), 1);
}

TEST(SchedulerReentryTest, EventScheduledAfterAQueuedRemovalSurvivesIt)
{
    // The removal was asked for first, so it must not take the event that a
    // caller outside the pass hands over after it.
    Journal journal;
    EventScheduler scheduler;
    auto* remover = new TestEvent(&journal, "remover", kPast, 1);
    remover->mAction = [&] { scheduler.removeEvents(); };
    // The stored event is not due, so the removal alone can account for its deletion.
    scheduler.scheduleEvent(new TestEvent(&journal, "old", kFuture));
    scheduler.update();
    scheduler.scheduleEvent(remover);
    scheduler.update(); // queues the removal
    EXPECT_EQ(journal.lines, (Lines{"run remover", "delete remover"}));
    // Handed over between two passes, with the removal still pending; the next pass has to carry
    // out the removal before it looks at this event.
    scheduler.scheduleEvent(new TestEvent(&journal, "later", kPast, 1));
    journal.lines.clear();
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"delete old", "run later", "delete later"}));
    EXPECT_EQ(scheduler.eventCount(), 0);
}

TEST(SchedulerReentryTest, UpdateCountAndInfoFromInsideAPass)
{
    Journal journal;
    EventScheduler scheduler;
    scheduler.scheduleEvent(new TestEvent(&journal, "stored", kPast - 1));
    scheduler.update();
    auto* event = new TestEvent(&journal, "probe", kPast);
    // -1 is no possible count, so it would show that the action never ran.
    int seenCount = -1;
    QString seenInfo;
    event->mAction = [&] {
        scheduler.update(); // nested pass: skipped, no deadlock
        seenCount = scheduler.eventCount();
        seenInfo = scheduler.info(false);
    };
    scheduler.scheduleEvent(event);
    scheduler.update();
    // The first line belongs to the first pass. In the second, the probe runs as a new event, then
    // "stored" from the store; the nested update() adds no run.
    EXPECT_EQ(journal.lines, (Lines{"run stored", "run probe", "run stored"}));
    EXPECT_EQ(seenCount, 1); // checked in the new-event stage, before storing
    EXPECT_TRUE(seenInfo.startsWith("EventScheduler:\n"));
}

TEST(SchedulerReentryTest, SchedulingIntoAnotherSchedulerFromAPassDoesNotWait)
{
    Journal journal;
    EventScheduler first;
    GuardedScheduler second;
    second.holdGuard(); // waiting for it from inside first's pass would hang
    auto* event = new TestEvent(&journal, "crosser", kPast, 1);
    // The call comes from inside a pass of the first scheduler but goes to the second one, so
    // being in any pass must be enough to queue instead of waiting.
    event->mAction = [&] { second.scheduleEvent(new TestEvent(&journal, "crossed", kPast, 1)); };
    first.scheduleEvent(event);
    first.update();
    second.freeGuard();
    second.update();
    // "crossed" appears only after the second scheduler's own pass: the first one passes it on but
    // never runs it.
    EXPECT_EQ(journal.lines, (Lines{"run crosser", "delete crosser", "run crossed", "delete crossed"}));
}

TEST(SchedulerReentryTest, QueuedEventsAreDeletedWithTheScheduler)
{
    Journal journal;
    {
        EventScheduler scheduler;
        auto* event = new TestEvent(&journal, "spawner", kPast, 1);
        // The child is queued during the only pass, so it is never examined. Of the two deletions,
        // the spawner's comes from the pass and the child's from the destructor.
        event->mAction = [&] { scheduler.scheduleEvent(new TestEvent(&journal, "queued", kPast)); };
        scheduler.scheduleEvent(event);
        scheduler.update();
    }
    EXPECT_EQ(journal.deleted, 2);
}

// ---- An event that throws ----

TEST(SchedulerTest, ThrowingEventLeavesTheSchedulerUsable)
{
    // The exception reaches the caller of update(); the guard is free again
    // and the events stay where they were.
    Journal journal;
    EventScheduler scheduler;
    auto* thrower = new TestEvent(&journal, "thrower", kPast);
    int runs = 0;
    thrower->mAction = [&] {
        // Throwing on the second run puts the exception into step 4, with the event already
        // stored, rather than into the new-event stage.
        if (++runs == 2)
            throw std::runtime_error("host failure");
    };
    scheduler.scheduleEvent(thrower);
    scheduler.scheduleEvent(new TestEvent(&journal, "after", kPast));
    scheduler.update();
    EXPECT_THROW(scheduler.update(), std::runtime_error);
    EXPECT_EQ(scheduler.eventCount(), 2);
    // Had the exception left the guard taken, this call would wait forever.
    scheduler.scheduleEvent(new TestEvent(&journal, "new", kPast, 1));
    journal.lines.clear();
    scheduler.update();
    // The third run of the thrower does not throw, so the pass gets through, with the two stored
    // events in their old order.
    EXPECT_EQ(journal.lines, (Lines{"run new", "delete new", "run thrower", "run after"}));
}

// ---- Text forms ----

TEST(SchedulerInfoTest, FullAndShortForms)
{
    Journal journal;
    EventScheduler scheduler;
    scheduler.setUpdateInterval(250);
    // With no events to list, the full and the short form are the same text.
    EXPECT_EQ(scheduler.info(true), "EventScheduler:\n    updateInterval 250\n    eventCount: 0\n");
    EXPECT_EQ(scheduler.info(false), "EventScheduler:\n    updateInterval 250\n    eventCount: 0\n");
    // Scheduled in the order +5, +0, +9; the text lists them by time, as they are stored.
    scheduler.scheduleEvent(new TestEvent(&journal, "b", kFuture + 5));
    scheduler.scheduleEvent(new TestEvent(&journal, "a", kFuture));
    auto* withDuration = new TestEvent(&journal, "c", kFuture + 9);
    scheduler.scheduleEvent(withDuration);
    scheduler.update();
    EXPECT_EQ(scheduler.info(true),
              "EventScheduler:\n    updateInterval 250\n    eventCount: 3\n"
              "Event: time: 1000000000000000    duration: -1    started: 0    finished: 0\n"
              "Event: time: 1000000000000005    duration: -1    started: 0    finished: 0\n"
              "Event: time: 1000000000000009    duration: -1    started: 0    finished: 0\n");
    // The short form numbers the events from 0 and puts no line break between them, so the entries
    // follow one another on one line.
    EXPECT_EQ(scheduler.info(false), "EventScheduler:\n    updateInterval 250\n    eventCount: 3\n"
                                     "    event 0: time: 1000000000000000"
                                     "    event 1: time: 1000000000000005"
                                     "    event 2: time: 1000000000000009");
}

TEST(SchedulerInfoTest, NewEventsAreNotListedBeforeAPass)
{
    Journal journal;
    EventScheduler scheduler;
    // The time is long past, but without a pass the event is neither run nor stored, and the text
    // covers the store only.
    scheduler.scheduleEvent(new TestEvent(&journal, "n", -7));
    EXPECT_EQ(scheduler.info(false), "EventScheduler:\n    updateInterval 1000\n    eventCount: 0\n");
}

// ---- The thread ----

TEST(SchedulerThreadTest, TheThreadRunsDueEventsInTimeOrder)
{
    EventManager manager(0.0f);
    EventScheduler scheduler(&manager, 200);
    std::atomic<int> order{0};
    std::atomic<int> firstAt{-1}, secondAt{-1};
    // Finishes after one run and is given no journal, so the scheduler's thread shares nothing but
    // the atomics with the test.
    struct Marker : TestEvent
    {
        Marker(long long time, std::atomic<int>& order, std::atomic<int>& at)
            : TestEvent(nullptr, "m", time, 1)
            , order(order)
            , at(at)
        {
        }
        void execute() override
        {
            at = order++;
            TestEvent::execute();
        }
        std::atomic<int>& order;
        std::atomic<int>& at;
    };
    // now() counts microseconds. The 100 ms give both events time to be stored before either is
    // due; if they fell due while still new, they would run in arrival order.
    const long long base = now() + 100000; // both due in 100 ms
    // The later event is scheduled first, so running in arrival order would give the opposite
    // result.
    scheduler.scheduleEvent(new Marker(base + 20000, order, secondAt));
    scheduler.scheduleEvent(new Marker(base, order, firstAt));
    ASSERT_TRUE(eventually([&] { return order.load() == 2; }));
    EXPECT_EQ(firstAt.load(), 0);
    EXPECT_EQ(secondAt.load(), 1);
    // A marker counts itself before its run is over, and the pass deletes it after that, so the
    // count can reach 0 a little later than order reaches 2.
    ASSERT_TRUE(eventually([&] { return scheduler.eventCount() == 0; }));
}

TEST(SchedulerThreadTest, StopEndsThePauseAtOnce)
{
    EventManager manager(0.0f);
    const auto start = std::chrono::steady_clock::now();
    {
        EventScheduler scheduler(&manager, 60u * 1000u * 1000u); // a minute between passes
        EXPECT_TRUE(scheduler.isRunning());
        // Lets the thread finish its first pass and enter the long pause that the destructor then
        // has to break off.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The clock also covers the destruction at the end of the scope. Sitting out the pause would
    // take about 60 seconds, far beyond the limit of 5.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SchedulerThreadTest, StopEndsTheThreadAndUpdateStillWorks)
{
    Journal journal;
    EventManager manager(0.0f);
    EventScheduler scheduler(&manager, 100);
    scheduler.stop();
    // wait() takes milliseconds and returns true once the thread has ended, so a thread that
    // ignored stop() fails here after 5 seconds. From here on the journal is used by this thread
    // alone.
    ASSERT_TRUE(scheduler.wait(5000));
    EXPECT_FALSE(scheduler.isRunning());
    scheduler.scheduleEvent(new TestEvent(&journal, "manual", kPast, 1));
    scheduler.update();
    EXPECT_EQ(journal.lines, (Lines{"run manual", "delete manual"}));
}

TEST(SchedulerThreadTest, IntervalChangesFromTheNextPause)
{
    EventManager manager(0.0f);
    EventScheduler scheduler(&manager, 60u * 1000u * 1000u);
    scheduler.setUpdateInterval(100);
    // The getter returns the new value at once, although the pause in progress still follows the
    // old one.
    EXPECT_EQ(scheduler.updateInterval(), 100u);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The thread is still in the long pause (the new value counts from the
    // next one); destruction does not wait for it.
}

TEST(SchedulerThreadTest, SchedulingGetsThroughPassesCalledBackToBack)
{
    // Three threads call update() without a pause, and every pass lasts about
    // a millisecond, so the guard is free only between two passes. A waiting
    // scheduling call must get it once the pass in progress is over. The
    // passes run meanwhile are counted against a generous limit, at which
    // the loops stop in any case.
    Watchdog watchdog("scheduling against busy update loops");
    // Without a manager the scheduler has no thread of its own, so the passes all come from the
    // threads below.
    EventScheduler scheduler;
    std::atomic<int> passes{0};
    auto* ticker = new TestEvent(nullptr, "ticker", kPast);
    // The ticker never finishes and runs once per pass, so passes counts the passes that really
    // took place; a skipped update() adds nothing.
    ticker->mAction = [&] {
        ++passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    scheduler.scheduleEvent(ticker);
    constexpr int kAdders = 2;
    constexpr int kEach = 100;
    // 20 passes for each scheduling call: 20 * 2 * 100 = 4000.
    constexpr int kPassLimit = 20 * kAdders * kEach;
    std::atomic<bool> addersDone{false};
    std::vector<std::thread> updaters;
    for (int t = 0; t < 3; ++t) {
        updaters.emplace_back([&] {
            while (!addersDone.load() && passes.load() < kPassLimit)
                scheduler.update();
        });
    }
    // The adders must start against loops that are already busy, or the first calls would find the
    // guard free.
    ASSERT_TRUE(eventually([&] { return passes.load() > 0; }));
    const int passesBefore = passes.load();
    std::atomic<int> added{0};
    std::vector<std::thread> adders;
    for (int t = 0; t < kAdders; ++t) {
        adders.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // Future events are stored but never run, so the length of a pass stays that of
                // the ticker however many are added.
                scheduler.scheduleEvent(new TestEvent(nullptr, "late", kFuture));
                ++added;
            }
        });
    }
    for (auto& adder : adders)
        adder.join();
    // Read before the loops are told to stop, so passes run after the last scheduling call hardly
    // count.
    const int passesWhileAdding = passes.load() - passesBefore;
    addersDone = true;
    for (auto& updater : updaters)
        updater.join();
    EXPECT_EQ(added.load(), kAdders * kEach);
    // With passesBefore on both sides, this asks whether passes was still below kPassLimit when
    // the adders were done. Adders that got the guard only after the loops had given up would find
    // the limit reached and fail here.
    EXPECT_LT(passesWhileAdding, kPassLimit - passesBefore);
    // Events added after the last pass are still new and not counted; this pass stores them. The
    // updaters are joined, so it cannot be skipped.
    scheduler.update();
    // The ticker and 2 * 100 added events: 201.
    EXPECT_EQ(scheduler.eventCount(), 1 + kAdders * kEach);
}

TEST(SchedulerThreadTest, ConcurrentSchedulingWhileTheThreadRuns)
{
    EventManager manager(0.0f);
    EventScheduler scheduler(&manager, 50);
    std::atomic<int> runs{0};
    // Shares nothing but an atomic counter, since its runs happen on the scheduler's thread as
    // well as on the producers'.
    struct Counting : Event
    {
        explicit Counting(std::atomic<int>& runs)
            : runs(runs)
        {
            // Overdue from the start, so the event runs in the new-event stage of the first pass
            // that sees it.
            setTime(kPast);
        }
        Event* copy() const override { return nullptr; }
        Event* copy(double) const override { return nullptr; }
        void execute() override
        {
            ++runs;
            // Finished after its first run, so each event adds exactly one to the counter.
            mFinished = true;
        }
        std::atomic<int>& runs;
    };
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                scheduler.scheduleEvent(new Counting(runs));
                // True for i = 0, 50, 100, 150 and 200: five calls per producer, twenty in all,
                // competing with the passes of the scheduler's own thread.
                if (i % 50 == 0)
                    scheduler.update(); // passes from callers too, skipped or not
            }
        });
    }
    for (auto& p : producers)
        p.join();
    // 4 producers with 250 events each. A lost event would keep the counter below 1000, an event
    // run twice would carry it beyond.
    ASSERT_TRUE(eventually([&] { return runs.load() == 1000; }));
    // No waiting is needed here: events that finish in the new-event stage are never stored, so
    // they never enter this count.
    EXPECT_EQ(scheduler.eventCount(), 0);
}
