// One frame of a running round of the real game scene, headless: its cost and the heap allocations
// it makes once the round has settled (the goal is none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GameRound.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"

static void BM_RunningRoundFrame(benchmark::State& state) {
    // Arrows pass through the bird: the bot flies but does not dodge, and the round must go on.
    bench::RoundRun round(R"({"PlayerInvulnerable": true})");
    if (!round.loaded()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    for (int i = 0; i < 600; ++i) round.Frame();  // pools, queues and caches reach their sizes

    long long frames = 0;
    const long long before = bench::AllocationCount();
    const double cpuBefore = bench::ThreadCpuMicroseconds();
    for (auto _ : state) {
        round.Frame();
        ++frames;
    }
    const double cpu = bench::ThreadCpuMicroseconds() - cpuBefore;
    const GameController_* gc = StoredComponents_::GameController_;
    state.counters["frame_us"] = benchmark::Counter(cpu / static_cast<double>(frames));
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames));
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
}
BENCHMARK(BM_RunningRoundFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

BENCHMARK_MAIN();
