// One drawn frame of the real game scene into the offscreen target, with the software renderer, at
// 1280x720 and 1920x1080: the main menu, a running round, and a heavy round (every arrow of the pool
// and every tally coin on screen with the other pools' copies). Only the drawing is timed: the scene
// stands still while the same frame is drawn again and again. floor_ratio: the frame against the
// memory floor in the same run (a memset of the frame and a memcpy of as many pixels as the quads
// drawn cover); draw_cpu_ms: the frame's processor time, every drawing thread's together, the figure
// to compare builds by on a busy machine; menu_720_over_1080: the menu's frame at 1280x720 against
// the one at 1920x1080.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "ReturningPlayer.h"

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Headless.h"
#include "engine/base/Random.h"
#include "engine/app/StandardSystems.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"
#include "game/GameComponents.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/enemies/ObjectPooler_.h"

namespace {

using S = StoredComponents_;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

enum class Shot { Menu, Round, Heavy };

struct Scene {
    std::filesystem::path data;
    std::unique_ptr<engine::HeadlessRun> run;
    ~Scene() {
        run.reset();
        std::filesystem::remove_all(data);
    }
};

std::unique_ptr<Scene> Launch(int width, int height, Shot shot) {
    auto scene = std::make_unique<Scene>();
    scene->data = std::filesystem::temp_directory_path() / ("flapstrike-draw-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(scene->data);
    bench::SaveReturningPlayer(scene->data);
    DataController_::_restartHome = shot == Shot::Menu;

    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    engine::AppConfig config = bench::GameConfig();
    config.width = width;
    config.height = height;
    scene->run = std::make_unique<engine::HeadlessRun>(config);
    engine::InstallStandardSystems(scene->run->app());
    if (!scene->run->app().scenes().LoadNow("Game")) return nullptr;
    engine::HeadlessRun& run = *scene->run;
    run.Step(90);  // the fade-in
    if (shot == Shot::Menu) return scene;
    run.Tap(static_cast<float>(width) * 0.75f, static_cast<float>(height) * 0.5f);
    run.Step(30);
    if (shot == Shot::Round) return scene;
    // Every copy of every pool out, over the whole screen; the round is frozen so nothing moves off.
    // Arrows point along their flight, everything else stands as its template does.
    S::GameController_->PauseGame_(true);
    for (auto& [tag, ring] : S::ObjectPooler_->poolDictionary_) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const engine::Vec3 at(engine::Random::Range(-9.4f, 9.4f), engine::Random::Range(-3.5f, 4.8f), 0);
            const float turn = tag == "Arrow" ? engine::Random::Range(-60.0f, 60.0f) : 0.0f;
            S::ObjectPooler_->SpawnFromPool(tag, at, {0, 0, turn});
        }
    }
    run.Step(2);
    return scene;
}

void DrawFrames(benchmark::State& state, Shot shot) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 9 / 16;
    const std::unique_ptr<Scene> scene = Launch(width, height, shot);
    engine::RenderSystem* render = scene ? scene->run->app().GetSystem<engine::RenderSystem>() : nullptr;
    if (!render) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::Application& app = scene->run->app();
    for (int i = 0; i < 5; ++i) render->OnRender(app);  // caches filled

    double seconds = 0, cpuSeconds = 0;
    long long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long long before = bench::AllocationCount();
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        render->OnRender(app);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuSeconds += ProcessCpuSeconds() - cpu0;
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    const double drawMs = seconds * 1000.0 / static_cast<double>(frames);
    // The floor: the frame written once and every pixel the quads cover copied once.
    const std::size_t screen = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t covered = static_cast<std::size_t>(render->stats().pixels);
    std::vector<std::uint32_t> frame(screen), from(covered + 1, 0x80808080u), to(covered + 1);
    double floorSeconds = 0;
    for (long long i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memset(frame.data(), static_cast<int>(i & 0x7f), screen * sizeof(std::uint32_t));
        std::memcpy(to.data(), from.data(), covered * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(to.data());
        floorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double floorMs = floorSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["draw_ms"] = drawMs;
    state.counters["draw_cpu_ms"] = cpuSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["floor_ms"] = floorMs;
    state.counters["floor_ratio"] = floorMs > 0 ? drawMs / floorMs : 0;
    state.counters["covered_screens"] = static_cast<double>(covered) / static_cast<double>(screen);
    state.counters["draw_calls"] = static_cast<double>(render->stats().batches);
    state.counters["sprites"] = static_cast<double>(render->stats().drawn);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

}  // namespace

static void BM_DrawMenu(benchmark::State& state) { DrawFrames(state, Shot::Menu); }

// The menu at 1280x720 against 1920x1080, one after the other in the same run: on the clock, and
// in processor time (every drawing thread's).
static void BM_DrawMenu720Against1080(benchmark::State& state) {
    struct Cost {
        double ms = -1, cpuMs = -1;
    };
    auto measure = [](int width) {
        const std::unique_ptr<Scene> scene = Launch(width, width * 9 / 16, Shot::Menu);
        engine::RenderSystem* render = scene ? scene->run->app().GetSystem<engine::RenderSystem>() : nullptr;
        if (!render) return Cost{};
        engine::Application& app = scene->run->app();
        for (int i = 0; i < 5; ++i) render->OnRender(app);
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 120; ++i) render->OnRender(app);
        return Cost{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 120,
                    (ProcessCpuSeconds() - cpu0) * 1000.0 / 120};
    };
    Cost big, small;
    for (auto _ : state) {
        big = measure(1920);
        small = measure(1280);
    }
    if (big.ms <= 0 || small.ms <= 0) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    state.counters["menu_1080_ms"] = big.ms;
    state.counters["menu_720_ms"] = small.ms;
    state.counters["menu_720_over_1080"] = small.ms / big.ms;
    state.counters["menu_720_over_1080_cpu"] = big.cpuMs > 0 ? small.cpuMs / big.cpuMs : 0;
}
BENCHMARK(BM_DrawMenu720Against1080)->Unit(benchmark::kMillisecond)->Iterations(1);
static void BM_DrawRunningRound(benchmark::State& state) { DrawFrames(state, Shot::Round); }
static void BM_DrawHeavyRound(benchmark::State& state) { DrawFrames(state, Shot::Heavy); }
BENCHMARK(BM_DrawMenu)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_DrawRunningRound)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_DrawHeavyRound)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK_MAIN();
