#include <bench/allocationcounter.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    std::atomic<uint64_t> gAllocations{0};
}

uint64_t Bench::allocationCount()
{
    return gAllocations.load(std::memory_order_relaxed);
}

// Kept in a translation unit of their own so that the compiler never sees a
// new and its matching free inlined together.
void* operator new(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
