// One frame of the heaviest round the game can reach (bench/common/HeavyRound.h), headless with
// rendering off, and the same round drawn in a window without a GPU.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "AllocationCounter.h"
#include "GameRound.h"
#include "HeavyRound.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"

using bench::HeavyRound;

static void BM_HeavyRoundFrame(benchmark::State& state) {
    HeavyRound heavy;
    if (!heavy.loaded()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    auto notices = [&heavy] {
        const engine::PhysicsSystem* physics = heavy.app().GetSystem<engine::PhysicsSystem>();
        return physics ? physics->stats().triggerNotices + physics->stats().collisionNotices : 0;
    };
    const std::size_t noticesBefore = notices();
    long long frames = 0;
    const long long before = bench::AllocationCount();
    const double cpuBefore = bench::ThreadCpuMicroseconds();
    for (auto _ : state) {
        heavy.Frame();
        ++frames;
    }
    // Read before the counters below are filled in: their map allocates.
    const long long allocs = bench::AllocationCount() - before;
    const double cpu = bench::ThreadCpuMicroseconds() - cpuBefore;
    const GameController_* gc = StoredComponents_::GameController_;
    state.counters["frame_us"] = benchmark::Counter(cpu / static_cast<double>(frames));
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames));
    state.counters["archers_third_stage"] = heavy.ArchersAtThirdStage();
    state.counters["arrows_out"] = HeavyRound::ArrowsOut();
    // Contact notices told in the timed frames: the same from one build to the next unless what
    // touches what changed.
    state.counters["notices"] = static_cast<double>(notices() - noticesBefore);
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
}
BENCHMARK(BM_HeavyRoundFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The same round drawn at 1920x1080 in a window without a GPU, each frame beside a bare SDL
// program's fill and present of a frame of that size. frame_ms: the work of a frame (logic, drawing,
// present and its wait for the X server) on the clock, the goal below 8; cpu_ms: the CPU it costs
// this process (every thread), xserver_cpu_ms the X server's; window_ratio: frame_ms against the
// bare frame's.
static void BM_HeavyRoundInWindowWithoutGpu(benchmark::State& state) {
    HeavyRound heavy(bench::SoftwareWindow());
    const std::unique_ptr<bench::BareWindow> bare = bench::BareWindowBeside(state, heavy.loaded());
    if (!bare) return;
    bench::WindowCost game, floor;
    for (auto _ : state) {
        game.Add([&] { heavy.Frame(); });
        floor.Add([&] { bare->Frame(); });
    }
    const double n = static_cast<double>(state.iterations());
    game.Report(state, "", n);
    floor.Report(state, "bare_", n);
    state.counters["window_ratio"] = floor.wallMicroseconds > 0 ? game.wallMicroseconds / floor.wallMicroseconds : 0;
}
BENCHMARK(BM_HeavyRoundInWindowWithoutGpu)->Unit(benchmark::kMillisecond)->Iterations(300);
