/*
 * Routes the four global operator new and delete pairs through malloc and free, bumping one atomic
 * count per allocation. Frees leave the count alone, so a caller measures by subtracting two
 * readings.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};

void* Allocate(std::size_t n) {
    ++g_allocations;
    // malloc(0) may return null, which would look like exhaustion.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace bench {
long long AllocationCount() { return g_allocations.load(); }
}  // namespace bench
