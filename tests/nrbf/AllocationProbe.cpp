/*
 * Replaces the global operator new and delete of the program it is linked into, sending each form
 * here through malloc and free. While at least one probe is alive, Allocate records the largest
 * request and the running sum in globals that all probes share.
 */
#include "AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
int g_probes = 0;
std::size_t g_largest = 0;
std::size_t g_total = 0;

void* Allocate(std::size_t n) {
    if (g_probes > 0) {
        if (n > g_largest) g_largest = n;
        g_total += n;
    }
    // malloc may return null for zero bytes, which would look like a failure, so one byte is
    // requested.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

AllocationProbe::AllocationProbe() {
    // The outermost probe resets the figures; a nested one goes on counting from where they stand.
    if (g_probes++ == 0) {
        g_largest = 0;
        g_total = 0;
    }
}
AllocationProbe::~AllocationProbe() { --g_probes; }
std::size_t AllocationProbe::largest() const { return g_largest; }
std::size_t AllocationProbe::total() const { return g_total; }

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// This form must not throw, so a failed allocation becomes null.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
