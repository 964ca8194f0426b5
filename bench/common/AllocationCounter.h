#pragma once
// Heap allocations made by the benchmark program, counted by its replaced global operator new.
// Link flapstrike_bench_support into a benchmark to get the counter.
namespace bench {
long long AllocationCount();
}  // namespace bench
