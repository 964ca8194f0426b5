// Frames played with keys: the main menu walked with the arrows (the focus search, and the
// interface's draw list with the ring in it built every frame, as a window would), and a round
// flown with the arrow keys instead of taps. Settled, neither may allocate.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "GameRound.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiDraw.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/player/PlayerControls_.h"

static void BM_MenuWalkedByKeysFrame(benchmark::State& state) {
    bench::RoundRun menu({}, bench::RoundRun::Start::Menu);
    if (!menu.loaded()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::HeadlessRun& run = menu.run();
    // An arrow every 10 frames, round the menu's buttons.
    engine::EventSystem* events = engine::EventSystem::current();
    engine::UiDrawList list;
    const engine::Key walk[] = {engine::Key::Down, engine::Key::Right, engine::Key::Up, engine::Key::Left};
    long long frame = 0;
    auto step = [&] {
        const long long phase = frame % 10;
        const engine::Key k = walk[(frame / 10) % 4];
        if (phase == 0) run.KeyDown(k);
        if (phase == 1) run.KeyUp(k);
        run.Step();
        if (events) events->BuildDrawList(list, events->view());
        ++frame;
    };
    for (int i = 0; i < 400; ++i) step();

    const long long before = bench::AllocationCount();
    const double cpuBefore = bench::ThreadCpuMicroseconds();
    for (auto _ : state) step();
    // Read before the counters below are filled in: their map allocates.
    const long long allocs = bench::AllocationCount() - before;
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_us"] = benchmark::Counter((bench::ThreadCpuMicroseconds() - cpuBefore) / frames);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs) / frames);
    state.counters["focused"] = events && events->focused() ? 1 : 0;
}
BENCHMARK(BM_MenuWalkedByKeysFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

static void BM_RoundFlownByKeysFrame(benchmark::State& state) {
    bench::RoundRun round(R"({"PlayerInvulnerable": true})");
    if (!round.loaded()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::HeadlessRun& run = round.run();
    // A flap key whenever the bird sinks below the middle, toward where it flies; the arrow is let
    // go on the next frame.
    long long frame = 0;
    engine::Key held = engine::Key::Other;
    auto step = [&] {
        if (held != engine::Key::Other) {
            run.KeyUp(held);
            held = engine::Key::Other;
        } else if (StoredComponents_::Player_ && StoredComponents_::Player_->transform().position().y < 0) {
            const PlayerControls_* bird = StoredComponents_::PlayerControlsScript_;
            held = bird && bird->_isMovingRight_ ? engine::Key::Right : engine::Key::Left;
            run.KeyDown(held);
        }
        run.Step();
        ++frame;
    };
    for (int i = 0; i < 600; ++i) step();

    const long long before = bench::AllocationCount();
    const double cpuBefore = bench::ThreadCpuMicroseconds();
    for (auto _ : state) step();
    // Read before the counters below are filled in: their map allocates.
    const long long allocs = bench::AllocationCount() - before;
    const double frames = static_cast<double>(state.iterations());
    const GameController_* gc = StoredComponents_::GameController_;
    state.counters["frame_us"] = benchmark::Counter((bench::ThreadCpuMicroseconds() - cpuBefore) / frames);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs) / frames);
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
}
BENCHMARK(BM_RoundFlownByKeysFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);
