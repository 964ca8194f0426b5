#pragma once
// Watches heap allocations made through operator new while a probe is alive, so tests can show that
// hostile input never makes the reader allocate in proportion to a length it claims.
#include <cstddef>

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largest() const;  // the largest single request
    std::size_t total() const;    // bytes requested in all
};
