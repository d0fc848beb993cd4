#ifndef ZOR_EVENT_H
#define ZOR_EVENT_H

#include <QString>
#include <QtGlobal>

#include "zor_event_export.h"

namespace zor
{
namespace event
{

// Time modes. Every value other than AbsoluteTime acts as
// RelativeTime; the fixed underlying type makes such values well defined.
enum EventTime : int
{
    RelativeTime = 0,
    AbsoluteTime = 1
};

// Converts milliseconds to microseconds: multiplied by 1000.0 in double
// precision and truncated toward zero. NaN gives 0; values beyond the signed
// 64-bit range give its nearest end.
ZOR_EVENT_EXPORT qint64 millisecondsToMicroseconds(double pMilliseconds);

// The abstract base of every timed event. Times are signed
// 64-bit microseconds on the clock of zor::base::Tools.
//
// The scheduler runs execute() each time the event is due, until the event
// sets mFinished; then it deletes the event.
class ZOR_EVENT_EXPORT Event
{
public:
    // Absolute mode, time 0, duration -1, both flags false.
    Event();
    // Copies mode, time and duration; both flags false.
    Event(const Event& pOther);
    // Mode and duration from the prototype, time (milliseconds) converted in
    // that mode; both flags false.
    Event(double pTime, const Event& pRototype);
    // Time and duration in milliseconds, converted in the given mode.
    Event(double pTime, double pDuration, EventTime pTimeMode);
    virtual ~Event();

    Event& operator=(const Event&) = delete;

    // A new event of the same class with the same settings; the library does
    // not call it.
    virtual Event* copy() const = 0;
    // A new event of the same class due at the given time (milliseconds,
    // converted in this event's mode); the library does not call it.
    virtual Event* copy(double pTime) const = 0;
    // What the scheduler runs each time the event is due.
    virtual void execute() = 0;
    // "Event: time: %1    duration: %2    started: %3    finished: %4\n".
    virtual QString info() const;

    // Mode becomes absolute; the time (microseconds) is stored unchanged.
    void setTime(long long pTime);
    // Stores the mode and the time (milliseconds) converted in that mode: a
    // relative time is added to the clock reading now.
    void setTime(double pTime, EventTime pTimeMode);

    long long time() const;
    EventTime timeMode() const;
    long long duration() const;
    bool started() const;
    bool finished() const;

protected:
    EventTime mTimeMode;
    qint64 mTime;
    qint64 mDuration;
    bool mStarted;
    bool mFinished;
};

} // namespace event
} // namespace zor

#endif
