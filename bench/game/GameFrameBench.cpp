// Frames of the real game scene, headless: a running round and the main menu's shop, their cost and
// the heap allocations they make once settled (the goal is none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "AllocationCounter.h"
#include "GameRound.h"
#include "engine/render/RenderSystem.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/pickups/EggButtonScript_.h"
#include "game/pickups/EggCountController_.h"
#include "game/runs/Bot.h"
#include "game/ui/UIController_.h"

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
    // Read before the counters below are filled in: their map allocates.
    const long long allocs = bench::AllocationCount() - before;
    const double cpu = bench::ThreadCpuMicroseconds() - cpuBefore;
    const GameController_* gc = StoredComponents_::GameController_;
    state.counters["frame_us"] = benchmark::Counter(cpu / static_cast<double>(frames));
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames));
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
}
BENCHMARK(BM_RunningRoundFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The same round with an egg dropped every 20 frames: eggs and their twins falling, splats on the
// ground and on archers, kill texts.
static void BM_RoundWithEggsFrame(benchmark::State& state) {
    bench::RoundRun round(R"({"PlayerInvulnerable": true})");
    if (!round.loaded()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    long long frame = 0;
    auto step = [&round, &frame] {
        if (++frame % 20 == 0) {
            EggCountController_* stock = StoredComponents_::EggCountController_;
            if (stock && stock->GetEggCount_() == 0) stock->SetEggCount_(1);
            if (EggButtonScript_* button = StoredComponents_::EggButtonScript_) button->DropEgg_();
        }
        round.Frame();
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
BENCHMARK(BM_RoundWithEggsFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// A round the computer player plays, with the default tuning: its look at the scene, its weighing of
// flight plans and its taps on top of the round's own frame. bot_allocs_per_frame is the bot's share.
static void BM_BotPlaysFrame(benchmark::State& state) {
    bench::RoundRun round;
    if (!round.loaded()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::HeadlessRun& run = round.run();
    runs::Bot bot;
    long long botAllocs = 0;
    auto step = [&] {
        const long long before = bench::AllocationCount();
        bot.Act(run.app());
        botAllocs += bench::AllocationCount() - before;
        run.Step();
    };
    for (int i = 0; i < 600; ++i) step();
    botAllocs = 0;

    const long long before = bench::AllocationCount();
    const double cpuBefore = bench::ThreadCpuMicroseconds();
    for (auto _ : state) step();
    // Read before the counters below are filled in: their map allocates.
    const long long allocs = bench::AllocationCount() - before;
    const double frames = static_cast<double>(state.iterations());
    const GameController_* gc = StoredComponents_::GameController_;
    state.counters["frame_us"] = benchmark::Counter((bench::ThreadCpuMicroseconds() - cpuBefore) / frames);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs) / frames);
    state.counters["bot_allocs_per_frame"] = benchmark::Counter(static_cast<double>(botAllocs) / frames);
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
}
BENCHMARK(BM_BotPlaysFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500);

// The bot's round in a 1920x1080 window without a GPU, each frame beside a bare SDL program's fill
// and present of a frame of that size: cpu_ratio is the CPU of the game's frames (every thread of
// the process) against the bare ones', the goal at most 1.15; p50/p99 the work of a game frame on
// the clock; cpu_ms and xserver_cpu_ms (bare_ for the bare program's) what a frame costs this
// process and the X server that shows it.
static void BM_BotRoundInWindowWithoutGpu(benchmark::State& state) {
    bench::RoundRun round({}, bench::RoundRun::Start::Round, bench::SoftwareWindow());
    const std::unique_ptr<bench::BareWindow> bare = bench::BareWindowBeside(state, round.loaded());
    if (!bare) return;
    runs::Bot bot;
    auto step = [&] {
        bot.Act(round.app());
        round.Step();
    };
    for (int i = 0; i < 120; ++i) step();
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(state.max_iterations));
    bench::WindowCost game, floor;
    const engine::RenderSystem* render = round.app().GetSystem<engine::RenderSystem>();
    double covered = 0, kept = 0;
    for (auto _ : state) {
        ms.push_back(game.Add(step));
        floor.Add([&] { bare->Frame(); });
        covered += render->stats().pixels;
        kept += render->stats().backdropKept;
    }
    state.counters["covered_screens"] = covered / (1920.0 * 1080.0) / static_cast<double>(state.iterations());
    state.counters["backdrop_kept"] = kept / static_cast<double>(state.iterations());
    std::sort(ms.begin(), ms.end());
    const double n = static_cast<double>(state.iterations());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    game.Report(state, "", n);
    floor.Report(state, "bare_", n);
    state.counters["cpu_ratio"] = floor.cpuMicroseconds > 0 ? game.cpuMicroseconds / floor.cpuMicroseconds : 0;
}
BENCHMARK(BM_BotRoundInWindowWithoutGpu)->Unit(benchmark::kMillisecond)->Iterations(900);

// One frame of the main menu with the shop open while the player swipes its pages back and forth:
// the page menus' drag, snap and glide, and the bird's skin swap, every frame.
static void BM_ShopSwipeFrame(benchmark::State& state) {
    bench::RoundRun menu({}, bench::RoundRun::Start::Menu);
    if (!menu.loaded() || !StoredComponents_::UIController_) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::HeadlessRun& run = menu.run();
    StoredComponents_::UIController_->OpenShop_();
    // A swipe of 0.3 page every 40 frames, alternately left and right, across the top of the window.
    long long frame = 0;
    auto step = [&run, &frame] {
        const long long phase = frame % 40;
        const float direction = (frame / 40) % 2 == 0 ? -1.0f : 1.0f;
        const float x = 960 + direction * static_cast<float>(phase) * 40;
        if (phase == 0) run.PointerDown(960, 780);
        if (phase > 0 && phase <= 10) run.PointerMove(x, 780);
        if (phase == 11) run.PointerUp(x, 780);
        run.Step();
        ++frame;
    };
    for (int i = 0; i < 400; ++i) step();

    const long long before = bench::AllocationCount();
    for (auto _ : state) step();
    // Read before the counters below are filled in: their map allocates.
    const long long allocs = bench::AllocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ShopSwipeFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

BENCHMARK_MAIN();
