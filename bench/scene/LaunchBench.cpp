// The launch as a player sees it: the title scene plays its intro and loads the game scene, which
// replaces it and fades into the main menu. Frames are drawn at 1920x1080 offscreen and paced to
// 60 a second of real time, as in a window, so work done off the main thread overlaps the title.
// Counters: the longest frame of the whole launch, the frame that swaps the scenes, when the menu is
// up, the peak resident memory of the process (run it alone: --benchmark_filter=Launch) and what
// is still resident once the menu is up: the difference is what loading held only for a while.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/Headless.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/app/StandardSystems.h"
#include "engine/app/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "game/GameComponents.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"

namespace {

// "VmHWM:" the peak resident memory of the process, "VmRSS:" what is resident now.
double StatusMib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == field) {
            double kib = 0;
            in >> kib;
            return kib / 1024.0;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

static void BM_LaunchThroughTitleIntoMenu(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto data = std::filesystem::temp_directory_path() / ("flapstrike-launch-bench-" + std::to_string(::getpid()));
    double longest = 0, swap = 0, menu = 0, resident = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(data);
        engine::Os::SetDataDirectory(data);
        engine::Log::SetStderrLevel(engine::LogLevel::Error);
        DataController_::ResetToLaunchValues();
        DataController_::_hasSeenConsentForm_ = true;
        DataController_::_hasTutPlayed_ = true;
        DataController_::_dailyRewardClaims = 5;
        DataController_::Save_();

        const Clock::time_point start = Clock::now();
        engine::RegisterEngineComponents();
        game::RegisterGameComponents();
        engine::AppConfig config;
        config.width = 1920;
        config.height = 1080;
        config.assets = FLAPSTRIKE_BUILT_ASSETS;
        config.seeded = true;
        config.seed = 7;
        auto run = std::make_unique<engine::HeadlessRun>(config);
        engine::InstallStandardSystems(run->app());
        run->app().scenes().ReadBuildList();
        if (!run->app().scenes().LoadNow(run->app().scenes().buildList().at(0))) {
            state.SkipWithError("the title scene did not load");
            return;
        }
        constexpr auto kFrame = std::chrono::microseconds(16667);
        Clock::time_point next = Clock::now();
        for (int frame = 0; frame < 60 * 30; ++frame) {
            const bool wasGame = run->app().scenes().activeName() == "Game";
            const Clock::time_point t0 = Clock::now();
            run->app().RequestRender();
            run->Step();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            longest = std::max(longest, ms);
            if (!wasGame && run->app().scenes().activeName() == "Game") swap = ms;
            // The menu takes taps once the round controller has chosen the first screen.
            const GameController_* gc = StoredComponents_::GameController_;
            if (gc && wasGame) {
                menu = std::chrono::duration<double>(Clock::now() - start).count();
                break;
            }
            next += kFrame;
            std::this_thread::sleep_until(next);
            if (Clock::now() > next + kFrame) next = Clock::now();
        }
        resident = StatusMib("VmRSS:");
        run.reset();
        std::filesystem::remove_all(data);
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["swap_frame_ms"] = swap;
    state.counters["menu_s"] = menu;
    state.counters["peak_mib"] = StatusMib("VmHWM:");
    state.counters["menu_resident_mib"] = resident;
}
BENCHMARK(BM_LaunchThroughTitleIntoMenu)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
