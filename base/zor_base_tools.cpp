/*
 * Implements the lazily created clock singleton and a few raw byte helpers. get() builds the
 * instance under a mutex and publishes it through an atomic pointer; destroy() takes the same
 * mutex, so creation and deletion cannot overlap. time(), relTime() and milisecs() all go through
 * elapsed(), while absTime() reads the wall clock on its own.
 */
#include "zor_base_tools.h"

#include <cstring>
#include <mutex>

namespace zor
{
namespace base
{

std::atomic<Tools*> Tools::sTools{nullptr};

namespace
{
std::mutex& singletonMutex()
{
    // The function-local static is built on first use, so the mutex exists even when get() runs
    // during static initialisation.
    static std::mutex m;
    return m;
}
}

Tools* Tools::get()
{
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished object.
    Tools* tools = sTools.load(std::memory_order_acquire);
    if (tools)
        return tools;
    std::lock_guard<std::mutex> lock(singletonMutex());
    // Another thread may have created the instance while this one waited; relaxed is enough
    // because the mutex orders the accesses.
    tools = sTools.load(std::memory_order_relaxed);
    if (!tools)
    {
        tools = new Tools();
        sTools.store(tools, std::memory_order_release);
    }
    return tools;
}

void Tools::destroy()
{
    std::lock_guard<std::mutex> lock(singletonMutex());
    delete sTools.exchange(nullptr, std::memory_order_acq_rel);
}

Tools::Tools()
{
    gettimeofday(&mStartTime, nullptr);
    mStartSteady = std::chrono::steady_clock::now();
}

Tools::~Tools() = default;

qint64 Tools::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - mStartSteady)
        .count();
}

qint64 Tools::time()
{
    return elapsed();
}

qint64 Tools::relTime()
{
    return elapsed();
}

qint64 Tools::absTime()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // Widened before multiplying: 2 s and 5 us give 2000005.
    return static_cast<qint64>(now.tv_sec) * 1000000 + static_cast<qint64>(now.tv_usec);
}

double Tools::milisecs()
{
    return static_cast<double>(elapsed()) * 0.001;
}

void Tools::byteswap(char* pSource, char* pDestination, unsigned int pCount)
{
    for (unsigned int i = 0; i < pCount; ++i)
        pDestination[pCount - 1 - i] = pSource[i];
}

float Tools::byteswap(float pValue)
{
    char in[sizeof(float)];
    char out[sizeof(float)];
    // memcpy reaches the bytes without an aliasing cast.
    std::memcpy(in, &pValue, sizeof(float));
    byteswap(in, out, sizeof(float));
    float result;
    std::memcpy(&result, out, sizeof(float));
    return result;
}

double Tools::byteswap(double pValue)
{
    char in[sizeof(double)];
    char out[sizeof(double)];
    std::memcpy(in, &pValue, sizeof(double));
    byteswap(in, out, sizeof(double));
    double result;
    std::memcpy(&result, out, sizeof(double));
    return result;
}

void Tools::buffer2Buffer(char* pSource, char* pDestination, unsigned int pCount)
{
    if (pCount > 0)
        std::memcpy(pDestination, pSource, pCount);
}

void Tools::buffer2Buffer(const char* pSource, unsigned int pSize, unsigned int pCount, char* pDestination)
{
    const unsigned int bytes = pSize * pCount;
    if (bytes > 0)
        std::memcpy(pDestination, pSource, bytes);
}

} // namespace base
} // namespace zor
