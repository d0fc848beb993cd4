#ifndef ZOR_BENCH_ALLOCATIONS_H
#define ZOR_BENCH_ALLOCATIONS_H

// Heap allocations counted by replacing the global operator new and delete. Include this in
// exactly one source file of a benchmark program; sAllocations counts every allocation since
// the program started.
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<unsigned long long> sAllocations{0};

void* countedAllocation(std::size_t pSize)
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(pSize == 0 ? 1 : pSize);
}
}

void* operator new(std::size_t pSize)
{
    if (void* memory = countedAllocation(pSize)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t pSize)
{
    if (void* memory = countedAllocation(pSize)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t pSize, const std::nothrow_t&) noexcept { return countedAllocation(pSize); }
void* operator new[](std::size_t pSize, const std::nothrow_t&) noexcept { return countedAllocation(pSize); }
void operator delete(void* pMemory) noexcept { std::free(pMemory); }
void operator delete[](void* pMemory) noexcept { std::free(pMemory); }
void operator delete(void* pMemory, std::size_t) noexcept { std::free(pMemory); }
void operator delete[](void* pMemory, std::size_t) noexcept { std::free(pMemory); }
void operator delete(void* pMemory, const std::nothrow_t&) noexcept { std::free(pMemory); }
void operator delete[](void* pMemory, const std::nothrow_t&) noexcept { std::free(pMemory); }

#endif
