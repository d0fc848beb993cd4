#ifndef ZOR_BASE_TOOLS_H
#define ZOR_BASE_TOOLS_H

#include <sys/time.h>

#include <QtGlobal>

#include <atomic>
#include <chrono>

#include "zor_base_export.h"

namespace zor
{
namespace base
{

// The clock of the system and byte tools.
//
// time(), relTime() and milisecs() count from the clock's creation on a
// monotonic clock, so a change of the wall clock never moves them back;
// absTime() is wall-clock microseconds since the epoch. A reading writes no
// shared state, so readings on several threads are safe. The first get() is
// safe when two threads race for it.
class ZOR_BASE_EXPORT Tools
{
public:
    // The process-wide clock, created on the first call (which starts the
    // time base).
    static Tools* get();
    // Deletes the singleton, if any; the next get() creates a new one with a
    // new start. Must not run while another thread still uses the old one.
    static void destroy();

    // An independent clock whose time base starts now.
    Tools();
    ~Tools();

    // Microseconds since this clock's creation (monotonic). The time base of
    // the whole system.
    qint64 time();
    // The same value as time().
    qint64 relTime();
    // Wall-clock microseconds since the epoch.
    qint64 absTime();
    // Milliseconds since this clock's creation: elapsed microseconds as
    // double, multiplied by 0.001.
    double milisecs();

    // Writes source byte i to destination byte count - 1 - i. Source and
    // destination must not overlap.
    void byteswap(char* pSource, char* pDestination, unsigned int pCount);
    // The float whose 4 bytes are those of value in reverse order.
    float byteswap(float pValue);
    // The double whose 8 bytes are those of value in reverse order.
    double byteswap(double pValue);
    // Copies count bytes from source to destination (no overlap).
    void buffer2Buffer(char* pSource, char* pDestination, unsigned int pCount);
    // Copies size * count bytes (product as unsigned int) from source to
    // destination (no overlap). Destination comes last here.
    void buffer2Buffer(const char* pSource, unsigned int pSize, unsigned int pCount, char* pDestination);

    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;

private:
    qint64 elapsed() const;

    // Wall-clock time when the instance was built.
    timeval mStartTime;
    // Monotonic time when the instance was built: the zero of time().
    std::chrono::steady_clock::time_point mStartSteady;

    static std::atomic<Tools*> sTools;
};

} // namespace base
} // namespace zor

#endif
