// Events and event errors.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "event_test_support.h"
#include "zor_event_exception.h"
#include "zor_test_exceptions.h"

using namespace eventtest;
using zor::event::AbsoluteTime;
using zor::event::EventException;
using zor::event::EventTime;
using zor::event::RelativeTime;
using zor::event::millisecondsToMicroseconds;

namespace {

// An event with the plain constructors of the base class.
class PlainEvent : public Event
{
public:
    // The constructors only forward to the base class, so what the tests read back is the base's
    // own handling of time, duration, mode and flags.
    PlainEvent() = default;
    PlainEvent(const PlainEvent& other) = default;
    PlainEvent(double time, const Event& prototype)
        : Event(time, prototype)
    {
    }
    PlainEvent(double time, double duration, EventTime mode)
        : Event(time, duration, mode)
    {
    }
    // Goes through the copy constructor, which keeps the time already fixed; the overload below
    // goes through the prototype constructor, which works out a new time from the given
    // milliseconds.
    Event* copy() const override { return new PlainEvent(*this); }
    Event* copy(double time) const override { return new PlainEvent(time, *this); }
    void execute() override {}
    // Writes the inherited flags directly, so that a test can put an event in any state, even
    // finished but never started, without a scheduler running it.
    void setFlags(bool started, bool finished)
    {
        mStarted = started;
        mFinished = finished;
    }
};

} // namespace

// ---- Events ----

TEST(EventTest, DefaultEvent)
{
    PlainEvent e;
    EXPECT_EQ(e.timeMode(), AbsoluteTime);
    EXPECT_EQ(e.time(), 0);
    // A duration of -1 is what an event holds when none was given; an explicit 0.0 is stored as 0,
    // so the two stay distinguishable.
    EXPECT_EQ(e.duration(), -1);
    EXPECT_FALSE(e.started());
    EXPECT_FALSE(e.finished());
    EXPECT_EQ(e.info(), "Event: time: 0    duration: -1    started: 0    finished: 0\n");
}

TEST(EventTest, ModeValues)
{
    EXPECT_EQ(int(AbsoluteTime), 1);
    EXPECT_EQ(int(RelativeTime), 0);
}

TEST(EventTest, AbsoluteTimeAndDuration)
{
    // Arguments are milliseconds and the getters return microseconds: 1.5 becomes 1500. In
    // absolute mode no clock reading is added.
    PlainEvent e(1.5, 0.0, AbsoluteTime);
    EXPECT_EQ(e.time(), 1500);
    EXPECT_EQ(e.duration(), 0);
    EXPECT_EQ(e.timeMode(), AbsoluteTime);
    EXPECT_FALSE(e.started());
    EXPECT_FALSE(e.finished());
}

// The parameter is a plain int so that numbers other than the two named modes can be passed in as
// well.
class RelativeModeTest : public ::testing::TestWithParam<int>
{
};

TEST_P(RelativeModeTest, TimeIsClockAtConstructionPlusOffset)
{
    const auto mode = static_cast<EventTime>(GetParam());
    // The constructor reads the clock somewhere between these two readings, so the exact time is
    // unknown but must lie between before + 2500 and after + 2500.
    const long long before = now();
    PlainEvent e(2.5, 7.25, mode);
    const long long after = now();
    EXPECT_GE(e.time(), before + 2500);
    EXPECT_LE(e.time(), after + 2500);
    EXPECT_EQ(e.duration(), 7250); // no clock base for the duration
    // An unnamed mode such as 42 behaves as relative but is stored as given, not turned into
    // RelativeTime.
    EXPECT_EQ(int(e.timeMode()), GetParam());
}

// The value left out is 1, AbsoluteTime: it alone keeps the clock out of the time.
INSTANTIATE_TEST_SUITE_P(EveryValueButOne, RelativeModeTest, ::testing::Values(0, 2, -1, 42));

TEST(EventTest, CopyCopiesTheFixedTimeNotTheOffset)
{
    PlainEvent relative(1000.0, 3.0, RelativeTime);
    const long long fixed = relative.time();
    // Lets the clock move on by at least 5000 microseconds, so a copy that added the 1000 ms
    // offset to a new reading would end up with a different time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PlainEvent copy(relative);
    EXPECT_EQ(copy.time(), fixed);
    EXPECT_EQ(copy.duration(), 3000);
    EXPECT_EQ(copy.timeMode(), RelativeTime);
}

// A copy is a fresh event that has yet to run: it takes time, duration and mode from its source,
// but not the started and finished flags.
TEST(EventTest, CopyClearsTheFlags)
{
    PlainEvent source(4.0, 1.0, AbsoluteTime);
    source.setFlags(true, true);
    PlainEvent copy(source);
    EXPECT_FALSE(copy.started());
    EXPECT_FALSE(copy.finished());
    EXPECT_EQ(copy.time(), 4000);
}

// Only mode and duration come from the prototype. Its own time is ignored: 3.0 with an absolute
// prototype set to 1.0 gives 3000, and 10.0 with a relative one gives the clock at construction
// plus 10000.
TEST(EventTest, PrototypeGivesModeAndDuration)
{
    PlainEvent absolute(1.0, 9.0, AbsoluteTime);
    absolute.setFlags(true, true);
    PlainEvent fromAbsolute(3.0, absolute);
    EXPECT_EQ(fromAbsolute.time(), 3000);
    EXPECT_EQ(fromAbsolute.duration(), 9000);
    EXPECT_EQ(fromAbsolute.timeMode(), AbsoluteTime);
    EXPECT_FALSE(fromAbsolute.started());
    EXPECT_FALSE(fromAbsolute.finished());

    PlainEvent relative(0.0, 2.0, RelativeTime);
    const long long before = now();
    PlainEvent fromRelative(10.0, relative);
    const long long after = now();
    EXPECT_GE(fromRelative.time(), before + 10000);
    EXPECT_LE(fromRelative.time(), after + 10000);
    EXPECT_EQ(fromRelative.duration(), 2000);
    EXPECT_EQ(fromRelative.timeMode(), RelativeTime);
}

// One input in milliseconds and the microseconds expected from it, whether it is converted
// directly, as a time or as a duration.
struct ConversionCase
{
    double milliseconds;
    long long micros;
};

class ConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(ConversionTest, TruncatesTowardZeroAndClamps)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(millisecondsToMicroseconds(c.milliseconds), c.micros);
    // Absolute mode keeps the clock out, so the stored time can be compared exactly with the
    // converted number.
    PlainEvent e(c.milliseconds, c.milliseconds, AbsoluteTime);
    EXPECT_EQ(e.time(), c.micros);
    EXPECT_EQ(e.duration(), c.micros);
}

// Fractions of a microsecond are cut off, not rounded: 2.9999 ms is 2999.9 and gives 2999, and
// -0.0009 ms is -0.9 and gives 0. The limit of long long is about 9.22e18, so 9e15 ms (9e18) still
// fits while 1e16 ms (1e19) is clamped. NaN has no nearest value and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionTest,
    ::testing::Values(ConversionCase{-1.9, -1900}, ConversionCase{-0.0009, 0}, ConversionCase{0.0009, 0},
                      ConversionCase{2.9999, 2999}, ConversionCase{-0.0, 0}, ConversionCase{1.0, 1000},
                      ConversionCase{0.001, 1}, ConversionCase{1e12, 1000000000000000},
                      ConversionCase{std::nan(""), 0},
                      ConversionCase{1e300, std::numeric_limits<long long>::max()},
                      ConversionCase{-1e300, std::numeric_limits<long long>::min()},
                      ConversionCase{std::numeric_limits<double>::infinity(), std::numeric_limits<long long>::max()},
                      ConversionCase{-std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<long long>::min()},
                      ConversionCase{1e16, std::numeric_limits<long long>::max()},
                      ConversionCase{9e15, 9000000000000000000LL},
                      ConversionCase{-9e15, -9000000000000000000LL}));

TEST(EventTest, RelativeTimeSaturatesInsteadOfOverflowing)
{
    now(); // the clock exists and reads a positive time
    // The offset alone is already clamped to the maximum, so adding a positive clock reading has
    // to stop there; a plain signed addition would overflow.
    PlainEvent late(1e300, 0.0, RelativeTime);
    EXPECT_EQ(late.time(), std::numeric_limits<long long>::max());
    // Here the sum fits: the minimum plus the clock reading lies slightly above the minimum. The
    // upper bound allows for a clock reading below 1e12 microseconds, about 11.5 days.
    PlainEvent early(-1e300, 0.0, RelativeTime);
    EXPECT_GE(early.time(), std::numeric_limits<long long>::min());
    EXPECT_LT(early.time(), std::numeric_limits<long long>::min() + 1000000000000LL);
}

// A single integer is taken as microseconds and stored unchanged, with no clock added even though
// the event was relative before. Negative values are kept too.
TEST(EventTest, SetTimeWithMicrosecondsSwitchesToAbsolute)
{
    PlainEvent e(1.0, 1.0, RelativeTime);
    e.setTime(123456789LL);
    EXPECT_EQ(e.timeMode(), AbsoluteTime);
    EXPECT_EQ(e.time(), 123456789);
    e.setTime(-5LL);
    EXPECT_EQ(e.time(), -5);
}

// Each call replaces both time and mode, so one event can change from absolute to relative; the
// duration keeps its default of -1.
TEST(EventTest, SetTimeInAMode)
{
    PlainEvent e;
    e.setTime(2.5, AbsoluteTime);
    EXPECT_EQ(e.time(), 2500);
    EXPECT_EQ(e.timeMode(), AbsoluteTime);
    const long long before = now();
    e.setTime(2.5, RelativeTime);
    const long long after = now();
    EXPECT_EQ(e.timeMode(), RelativeTime);
    EXPECT_GE(e.time(), before + 2500);
    EXPECT_LE(e.time(), after + 2500);
    EXPECT_EQ(e.duration(), -1);
}

TEST(EventTest, InfoShowsFlagsAndNegativeValues)
{
    PlainEvent e(-1.9, 12.0, AbsoluteTime);
    e.setFlags(true, false);
    EXPECT_EQ(e.info(), "Event: time: -1900    duration: 12000    started: 1    finished: 0\n");
    e.setFlags(false, true);
    EXPECT_EQ(e.info(), "Event: time: -1900    duration: 12000    started: 0    finished: 1\n");
    // The largest long long must be printed in full, digit for digit; the duration of 12000
    // survives the new time.
    e.setTime(9223372036854775807LL);
    e.setFlags(true, true);
    EXPECT_EQ(e.info(), "Event: time: 9223372036854775807    duration: 12000    started: 1    finished: 1\n");
}

// ---- Event exceptions ----

TEST(EventExceptionTest, EventCodes)
{
    // The first argument is a code that is looked up in a table of type texts; the others are
    // message, source file, function and line number.
    EventException event("ERR_EVENT", "something", "zor_event_host", "run", 12);
    EXPECT_EQ(event.type(), "Event Error");
    EXPECT_EQ(event.message(), "something");
    EXPECT_EQ(event.info(), "type: Event Error\nmessage: something\nsourcefile: zor_event_host\nfunction: run\n"
                            "linenumber: 12\n");
    EventException resize("ERR_TARGET_RESIZE_NOT_ALLOWED", "m", "f", "fn", 1);
    EXPECT_EQ(resize.type(), "EventTarget Cannot Be Resized");
    // The table is static and belongs to the base exception class; the constructions above have
    // made sure that the event library's two codes are in it.
    EXPECT_EQ(zor::base::Exception::sExceptionTypes.value("ERR_EVENT"), "Event Error");
    EXPECT_EQ(zor::base::Exception::sExceptionTypes.value("ERR_TARGET_RESIZE_NOT_ALLOWED"),
              "EventTarget Cannot Be Resized");
}

// An unregistered code, an empty one and a null one all end in the same fallback text, and the
// code itself does not appear in it.
TEST(EventExceptionTest, UnregisteredCodeGivesUnknownException)
{
    EventException e("ERR_NOBODY_HAS_THIS", "m", "f", "fn", 1);
    EXPECT_EQ(e.type(), "Unknown Exception");
    EventException empty(QString(""), "m", "f", "fn", 1);
    EXPECT_EQ(empty.type(), "Unknown Exception");
    EventException null(QString(), "m", "f", "fn", 1);
    EXPECT_EQ(null.type(), "Unknown Exception");
}

// Event errors share the base class's table, so its codes can be used here as well.
TEST(EventExceptionTest, BaseCodesResolve)
{
    EventException e("ERR_NAME_UNKNOWN", "m", "f", "fn", 1);
    EXPECT_EQ(e.type(), "Name Unknown");
}

// Without a code the type is the generic one. The line number is passed through unchecked, as -3
// shows.
TEST(EventExceptionTest, FourArgumentsGiveGenericError)
{
    EventException e("message", "file", "function", -3);
    EXPECT_EQ(e.type(), "Generic Error");
    EXPECT_EQ(e.info(), "type: Generic Error\nmessage: message\nsourcefile: file\nfunction: function\nlinenumber: -3\n");
}

TEST(EventExceptionTest, DefaultIsEmpty)
{
    EventException e;
    EXPECT_TRUE(e.type().isEmpty());
    EXPECT_TRUE(e.message().isEmpty());
    EXPECT_EQ(e.info(), "type: \nmessage: \nsourcefile: \nfunction: \nlinenumber: 0\n");
}

// The conversion takes over the finished type text and does not look the code up again: this code
// is unregistered, so a new lookup as an event error would give "Unknown Exception" instead.
TEST(EventExceptionTest, ConversionFromBaseKeepsTheTypeText)
{
    zor::base::Exception base("ERR_SOMETHING_ELSE", "m", "src", "fn", 5);
    ASSERT_EQ(base.type(), "Custom Exception: ERR_SOMETHING_ELSE");
    EventException converted(base);
    EXPECT_EQ(converted.type(), "Custom Exception: ERR_SOMETHING_ELSE");
    EXPECT_EQ(converted.info(), base.info());
    EventException copy(converted);
    EXPECT_EQ(copy.info(), base.info());
}

TEST(EventExceptionTest, CaughtAsBaseException)
{
    try {
        throw EventException("ERR_EVENT", "thrown", "f", "fn", 9);
    } catch (const zor::base::Exception& e) {
        // Catching by reference keeps the thrown object whole; caught by value it would be cut
        // down to the base class and the cast below would fail.
        EXPECT_EQ(e.type(), "Event Error");
        EXPECT_NE(dynamic_cast<const EventException*>(&e), nullptr);
    }
}

TEST(EventExceptionTest, DefaultRegistersNothing)
{
    // Other tests in this executable fill the static table, so its untouched state can only be
    // seen in a newly started process. The result comes back as the exit code: 0 when the
    // conditions held, 1 otherwise.
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            EventException e;
            const bool ok = !EventException::sExceptionTypesInitialized &&
                            zor::base::Exception::sExceptionTypes.isEmpty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Overwriting an entry with "Changed" makes a second registration visible, since that would put
// "Event Error" back. Neither a hundred later constructions nor a conversion from the base may do
// so.
TEST(EventExceptionTest, RegistrationWritesTheEntriesOnce)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            EventException first("ERR_EVENT", "m", "f", "fn", 1);
            bool ok = EventException::sExceptionTypesInitialized && first.type() == "Event Error";
            ok = ok && zor::base::Exception::sExceptionTypes.size() == 16; // 14 base + 2
            zor::base::Exception::sExceptionTypes["ERR_EVENT"] = "Changed";
            for (int i = 0; i < 100; ++i) {
                EventException later("ERR_EVENT", "m", "f", "fn", i);
                ok = ok && later.type() == "Changed";
            }
            EventException converted(zor::base::Exception("m", "f", "fn", 2));
            ok = ok && zor::base::Exception::sExceptionTypes.value("ERR_EVENT") == "Changed";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Converting a base exception is enough to register the types, even when no event error was
// constructed from a code before. Both the event entry and a base entry must then be present.
TEST(EventExceptionTest, ConversionFromBaseRegisters)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            zor::base::Exception base;
            EventException converted(base);
            const bool ok = EventException::sExceptionTypesInitialized &&
                            zor::base::Exception::sExceptionTypes.value("ERR_EVENT") == "Event Error" &&
                            zor::base::Exception::sExceptionTypes.value("ERROR") == "Generic Error";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first construction has to fill the shared table, so the new process starts with it empty and
// lets several constructions compete to be first.
TEST(EventExceptionTest, ConcurrentFirstConstructions)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            std::atomic<int> wrong{0};
            zortest::runAtOnce(8, [&](int) {
                for (int k = 0; k < 50; ++k) {
                    // Checks a code of the event library and the generic type in every pass, so a
                    // table seen half filled would show as a wrong text and be counted.
                    EventException e("ERR_EVENT", "m", "f", "fn", k);
                    EventException g("m", "f", "fn", k);
                    if (e.type() != "Event Error" || g.type() != "Generic Error")
                        ++wrong;
                }
            });
            std::exit(wrong == 0 && zor::base::Exception::sExceptionTypes.size() == 16 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
