// Two questions about the scheduler.
//
// Scheduling: N events with random due times (all in the future, so none runs) are handed over
// and stored by passes driven with update(), either one pass for all of them or one pass after
// each, and by the scheduler's own thread at the default interval. Next to them, in the same run,
// three references over the same times: the stable sort of the event pointers (the floor for
// storing them all at once), a std::multimap filled one event at a time (a balanced tree, which
// keeps equal keys in insertion order: the reference for storing them one by one), and a sorted
// list filled by walking back from its end to the insertion place (what a store without a
// search costs). The Big-O lines show how each grows with N.
//
// Lateness: events due at random times over one second are run by the scheduler's own thread at
// the default interval; each records when it ran. The counters give the median and the 99th
// percentile of (run time - due time) next to the interval, in microseconds.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <QList>

#include <benchmark/benchmark.h>

#include "zor_base_tools.h"
#include "zor_event.h"
#include "zor_event_manager.h"
#include "zor_event_scheduler.h"

using zor::event::Event;
using zor::event::EventManager;
using zor::event::EventScheduler;

namespace {

constexpr long long kFarFuture = 1000000000000000LL;

class PlainEvent : public Event
{
public:
    explicit PlainEvent(long long time) { setTime(time); }
    Event* copy() const override { return new PlainEvent(time()); }
    Event* copy(double) const override { return new PlainEvent(time()); }
    void execute() override {}
};

/// The same random due times for every variant of one size.
std::vector<long long> dueTimes(int count)
{
    std::mt19937_64 random(20240601u + unsigned(count));
    std::uniform_int_distribution<long long> offset(0, 10LL * 1000 * 1000); // over 10 s
    std::vector<long long> times(count);
    for (long long& time : times)
        time = kFarFuture + offset(random);
    return times;
}

std::vector<Event*> makeEvents(const std::vector<long long>& times)
{
    std::vector<Event*> events;
    events.reserve(times.size());
    for (long long time : times)
        events.push_back(new PlainEvent(time));
    return events;
}

// Hands every event to a bare scheduler, with one pass at the end or one pass after each event.
void scheduleBare(benchmark::State& state, bool passPerEvent)
{
    const auto times = dueTimes(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto* scheduler = new EventScheduler();
        auto events = makeEvents(times);
        state.ResumeTiming();
        for (Event* event : events) {
            scheduler->scheduleEvent(event);
            if (passPerEvent)
                scheduler->update();
        }
        if (!passPerEvent)
            scheduler->update();
        state.PauseTiming();
        if (scheduler->eventCount() != int(times.size()))
            state.SkipWithError("events lost");
        delete scheduler;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void scheduleAllThenOnePass(benchmark::State& state)
{
    scheduleBare(state, false);
}

void scheduleEachWithAPass(benchmark::State& state)
{
    scheduleBare(state, true);
}

void scheduleWhileTheThreadRuns(benchmark::State& state)
{
    const auto times = dueTimes(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto* manager = new EventManager(); // the thread at the default interval stores them
        auto events = makeEvents(times);
        state.ResumeTiming();
        for (Event* event : events)
            manager->addEvent(event);
        while (manager->scheduler()->eventCount() != int(times.size()))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.PauseTiming();
        delete manager;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void referenceStableSort(benchmark::State& state)
{
    const auto times = dueTimes(int(state.range(0)));
    auto events = makeEvents(times);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Event*> list = events;
        state.ResumeTiming();
        std::stable_sort(list.begin(), list.end(),
                         [](const Event* a, const Event* b) { return a->time() < b->time(); });
        benchmark::DoNotOptimize(list.data());
    }
    for (Event* event : events)
        delete event;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void referenceMultimapOneByOne(benchmark::State& state)
{
    const auto times = dueTimes(int(state.range(0)));
    auto events = makeEvents(times);
    for (auto _ : state) {
        std::multimap<long long, Event*> map;
        for (Event* event : events)
            map.emplace(event->time(), event);
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming(); // the scheduler's own teardown is not timed either
        map.clear();
        state.ResumeTiming();
    }
    for (Event* event : events)
        delete event;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void referenceWalkBackInsertion(benchmark::State& state)
{
    const auto times = dueTimes(int(state.range(0)));
    auto events = makeEvents(times);
    for (auto _ : state) {
        QList<Event*> list;
        for (Event* event : events) {
            qsizetype place = list.size();
            while (place > 0 && list[place - 1]->time() > event->time())
                --place;
            list.insert(place, event);
        }
        benchmark::DoNotOptimize(list.data());
    }
    for (Event* event : events)
        delete event;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// ---------------------------------------------------------------- lateness

class StampingEvent : public Event
{
public:
    StampingEvent(long long time, long long* ranAt, std::atomic<int>* done)
        : mRanAt(ranAt)
        , mDone(done)
    {
        setTime(time);
    }
    Event* copy() const override { return nullptr; }
    Event* copy(double) const override { return nullptr; }
    void execute() override
    {
        *mRanAt = zor::base::Tools::get()->time();
        mFinished = true;
        mDone->fetch_add(1, std::memory_order_release);
    }

private:
    long long* mRanAt;
    std::atomic<int>* mDone;
};

void latenessAtTheDefaultInterval(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<double> lateness;
    for (auto _ : state) {
        EventManager manager; // the scheduler's thread at the default interval
        std::vector<long long> due(count), ranAt(count, 0);
        std::atomic<int> done{0};
        std::mt19937_64 random(7u);
        const long long start = zor::base::Tools::get()->time() + 50 * 1000; // all handed over by then
        std::uniform_int_distribution<long long> offset(0, 1000 * 1000);   // over one second
        for (int i = 0; i < count; ++i) {
            due[i] = start + offset(random);
            manager.addEvent(new StampingEvent(due[i], &ranAt[i], &done));
        }
        while (done.load(std::memory_order_acquire) < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < count; ++i)
            lateness.push_back(double(ranAt[i] - due[i]));
    }
    std::sort(lateness.begin(), lateness.end());
    auto quantile = [&](double q) { return lateness[std::size_t(q * double(lateness.size() - 1))]; };
    state.counters["interval_us"] = double(EventScheduler::sUpdateInterval);
    state.counters["late_median_us"] = quantile(0.5);
    state.counters["late_p99_us"] = quantile(0.99);
    state.counters["late_max_us"] = lateness.back();
}

} // namespace

// The walk-back reference grows quadratically; it stops at 10 000 to keep the run short.
BENCHMARK(scheduleAllThenOnePass)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(scheduleEachWithAPass)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(scheduleWhileTheThreadRuns)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Complexity();
BENCHMARK(referenceStableSort)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(referenceMultimapOneByOne)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(referenceWalkBackInsertion)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(latenessAtTheDefaultInterval)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
