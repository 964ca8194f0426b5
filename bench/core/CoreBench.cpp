// Frame cost of the engine core and heap allocations in a steady-state frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdlib>

#include "engine/app/Headless.h"
#include "engine/routine/Scheduler.h"


using namespace engine;

namespace {
struct Spinner : Component {
    ENGINE_COMPONENT(Spinner)
public:
    float angle = 0;
    void OnUpdate() override { angle += Time::deltaTime(); }
};

struct Waiter : Component {
    ENGINE_COMPONENT(Waiter)
public:
    int loops = 0;
    Routine Loop() {
        // One wait object, built on first use and shared by all the Loop routines.
        static const Seconds kWait(0.05f);
        // Never ends: each pass waits out 0.05 s, then one more frame, so a single routine keeps
        // using both kinds of wait.
        for (;;) {
            co_await kWait;
            co_await NextFrame();
            ++loops;
        }
    }
    Routine Short() {
        co_await NextFrame();
        ++loops;
    }
};
}  // namespace

static void BM_FrameWith10000UpdatingObjects(benchmark::State& state) {
    HeadlessRun run;
    for (int i = 0; i < 10000; ++i) run.world().CreateObject("O")->AddComponent<Spinner>();
    auto* w = run.world().CreateObject("W")->AddComponent<Waiter>();
    // Fifty endless routines on one component, so the measured frames carry routine waits besides
    // the 10000 updates.
    for (int i = 0; i < 50; ++i) w->StartRoutine(w->Loop());
    run.Step(120);  // warm up pools and vectors
    long long frames = 0;
    // Read after the warm-up, so early growth stays out of the result. 30 allocations over 1000
    // frames would report 0.03.
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        run.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_FrameWith10000UpdatingObjects)->Unit(benchmark::kMicrosecond);

static void BM_RoutineStartAndResume(benchmark::State& state) {
    HeadlessRun run;
    auto* w = run.world().CreateObject("W")->AddComponent<Waiter>();
    // A burst of 64 routines, then two frames to get past their single NextFrame, before the count
    // is read.
    for (int i = 0; i < 64; ++i) w->StartRoutine(w->Short());
    run.Step(2);
    long long n = 0;
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        // One start and one frame per iteration, so routines end as fast as they begin and do not
        // pile up.
        w->StartRoutine(w->Short());
        run.Step();  // resumes and ends it
        ++n;
    }
    state.counters["allocs_per_start"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(n));
}
BENCHMARK(BM_RoutineStartAndResume);

BENCHMARK_MAIN();
