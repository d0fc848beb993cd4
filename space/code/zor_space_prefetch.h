#ifndef ZOR_SPACE_PREFETCH_H
#define ZOR_SPACE_PREFETCH_H

// A hint to fetch the cache line of an address before it is used (ZOR_PREFETCH_WRITE: before it
// is written). Never faults, whatever the address; where the compiler has no such hint the
// address is evaluated and nothing else happens.
#if defined(__GNUC__) || defined(__clang__)
#define ZOR_PREFETCH(pAddress) __builtin_prefetch(pAddress)
#define ZOR_PREFETCH_WRITE(pAddress) __builtin_prefetch(pAddress, 1)
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#define ZOR_PREFETCH(pAddress) _mm_prefetch(reinterpret_cast<const char*>(pAddress), _MM_HINT_T0)
#define ZOR_PREFETCH_WRITE(pAddress) ZOR_PREFETCH(pAddress)
#else
#define ZOR_PREFETCH(pAddress) static_cast<void>(pAddress)
#define ZOR_PREFETCH_WRITE(pAddress) static_cast<void>(pAddress)
#endif

#endif
