/*
 * Turns millisecond times into saturated 64-bit microsecond values and keeps them as an event's
 * state. Constructors and the millisecond setter go through one helper, which adds the current
 * clock reading unless the mode is absolute, so the stored time is a point on the clock in either
 * mode. The mode is kept for later conversions, and no accessor applies it again.
 */
#include "zor_event.h"

#include <cmath>
#include <limits>

#include "zor_base_tools.h"

namespace zor
{
namespace event
{

qint64 millisecondsToMicroseconds(double pMilliseconds)
{
    const double micro = pMilliseconds * 1000.0;
    if (std::isnan(micro))
        return 0;
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    // Tested before the cast, because converting a double outside the qint64 range is undefined.
    // In range, 2.5 ms gives 2500 and -0.0004 ms gives 0.
    if (micro >= limit)
        return std::numeric_limits<qint64>::max();
    if (micro <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(micro); // truncation toward zero
}

namespace
{

qint64 saturatingAdd(qint64 pA, qint64 pB)
{
    qint64 result;
    // A sum can overflow only when both operands have the same sign, so the sign of pB alone tells
    // which end was passed.
    if (__builtin_add_overflow(pA, pB, &result))
        return pB > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return result;
}

qint64 timeInMode(double pMilliseconds, EventTime pMode)
{
    const qint64 converted = millisecondsToMicroseconds(pMilliseconds);
    if (pMode == AbsoluteTime)
        return converted;
    return saturatingAdd(zor::base::Tools::get()->time(), converted);
}

} // namespace

Event::Event()
    : mTimeMode(AbsoluteTime)
    , mTime(0)
    , mDuration(-1)
    , mStarted(false)
    , mFinished(false)
{
}

// The time is copied as stored, without a new clock reading, so a copy of a relative event is due
// at the same moment as its source.
Event::Event(const Event& pOther)
    : mTimeMode(pOther.mTimeMode)
    , mTime(pOther.mTime)
    , mDuration(pOther.mDuration)
    , mStarted(false)
    , mFinished(false)
{
}

Event::Event(double pTime, const Event& pRototype)
    : mTimeMode(pRototype.mTimeMode)
    , mTime(timeInMode(pTime, pRototype.mTimeMode))
    , mDuration(pRototype.mDuration)
    , mStarted(false)
    , mFinished(false)
{
}

// The duration is a length, so the clock is never added to it. Passing -1.0 stores -1000, not the
// -1 of the default constructor.
Event::Event(double pTime, double pDuration, EventTime pTimeMode)
    : mTimeMode(pTimeMode)
    , mTime(timeInMode(pTime, pTimeMode))
    , mDuration(millisecondsToMicroseconds(pDuration))
    , mStarted(false)
    , mFinished(false)
{
}

Event::~Event() = default;

QString Event::info() const
{
    return QStringLiteral("Event: time: %1    duration: %2    started: %3    finished: %4\n")
        .arg(QString::number(mTime), QString::number(mDuration), QString::number(mStarted ? 1 : 0),
             QString::number(mFinished ? 1 : 0));
}

void Event::setTime(long long pTime)
{
    mTimeMode = AbsoluteTime;
    mTime = pTime;
}

void Event::setTime(double pTime, EventTime pTimeMode)
{
    mTimeMode = pTimeMode;
    mTime = timeInMode(pTime, pTimeMode);
}

long long Event::time() const
{
    return mTime;
}

EventTime Event::timeMode() const
{
    return mTimeMode;
}

long long Event::duration() const
{
    return mDuration;
}

bool Event::started() const
{
    return mStarted;
}

bool Event::finished() const
{
    return mFinished;
}

} // namespace event
} // namespace zor
