// The launch as a player sees it: the title scene plays its intro and loads the game scene, which
// replaces it and fades into the main menu. Frames are drawn at 1920x1080 offscreen and paced to
// 60 a second of real time, as in a window, so work done off the main thread overlaps the title.
// Counters: the longest frame of the whole launch, how many frames took over 20 ms (a missed
// refresh at 60 a second), the frame that swaps the scenes, when the menu is
// up, the peak resident memory of the process (run it alone: --benchmark_filter=Launch) and what
// is still resident once the menu is up: the difference is what loading held only for a while.
// The same launch in a 1920x1080 window, after a bare SDL program's first frame (a window, a renderer
// of the kind the game chooses, one clear and present) in the same run: first_frame_ratio is the
// game's first frame against it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ReturningPlayer.h"
#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/app/SceneManager.h"
#include "engine/base/Os.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/GameComponents.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"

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

struct LaunchFigures {
    double first = 0, longest = 0, swap = 0, menu = 0, resident = 0;
    int over20ms = 0;
    bool ok = false;
};

// From nothing to the main menu, frames paced at 60 a second; headless, or in a window.
LaunchFigures Launch(bool window) {
    using Clock = std::chrono::steady_clock;
    const auto data = std::filesystem::temp_directory_path() / ("flapstrike-launch-bench-" + std::to_string(::getpid()));
    LaunchFigures f;
    std::filesystem::remove_all(data);
    bench::SaveReturningPlayer(data);

    const Clock::time_point start = Clock::now();
    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    engine::AppConfig config = bench::GameConfig();
    std::unique_ptr<engine::HeadlessRun> run;
    std::unique_ptr<engine::Application> app;
    // As the game starts: the first scene's images decode while the window opens.
    if (window) {
        config.headless = false;
        std::unique_ptr<engine::FrontEnd> w = engine::MakeFrontEnd(config);
        if (!w) return f;
        app = std::make_unique<engine::Application>(config, std::move(w));
    } else {
        engine::BeginFirstSceneImages(config.assets);
        run = std::make_unique<engine::HeadlessRun>(config);
    }
    engine::Application& a = run ? run->app() : *app;
    engine::InstallStandardSystems(a);
    a.scenes().ReadBuildList();
    if (!a.scenes().LoadNow(a.scenes().buildList().at(0))) return f;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    Clock::time_point next = Clock::now();
    for (int frame = 0; frame < 60 * 30; ++frame) {
        const bool wasGame = a.scenes().activeName() == "Game";
        const Clock::time_point t0 = Clock::now();
        a.RequestRender();
        if (run) {
            run->Step();
        } else {
            a.Frame(1.0f / 60);
        }
        const Clock::time_point t1 = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (frame == 0) f.first = std::chrono::duration<double, std::milli>(t1 - start).count();
        f.longest = std::max(f.longest, ms);
        f.over20ms += ms > 20 ? 1 : 0;
        if (!wasGame && a.scenes().activeName() == "Game") f.swap = ms;
        // The menu takes taps once the round controller has chosen the first screen.
        const GameController_* gc = StoredComponents_::GameController_;
        if (gc && wasGame) {
            f.menu = std::chrono::duration<double>(Clock::now() - start).count();
            f.ok = true;
            break;
        }
        next += kFrame;
        std::this_thread::sleep_until(next);
        if (Clock::now() > next + kFrame) next = Clock::now();
    }
    f.resident = StatusMib("VmRSS:");
    run.reset();
    app.reset();
    std::filesystem::remove_all(data);
    return f;
}

// A bare SDL program's first frame: a window, a renderer as the game chooses one, a clear, a present.
// The cheapest present SDL offers where there is no graphics card: the software renderer straight
// onto the window surface the X server shows (as the game's window does), not through a texture of
// an OpenGL renderer drawn by the processor. The window is closed before the game's opens, so
// neither covers the other. A display server that restarts once its last client leaves (Xvfb
// without -noreset; `make bench` passes it) would charge that restart to the game's window.
double BareFirstFrameMs() {
    const auto t0 = std::chrono::steady_clock::now();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1920, 1080,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = nullptr;
    if (w && engine::Os::HasGraphicsCard())
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (w && !r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    double ms = -1;
    if (r) {
        SDL_SetRenderDrawColor(r, 40, 90, 160, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        SDL_DestroyRenderer(r);
    }
    if (w) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return ms;
}

}  // namespace

static void BM_LaunchThroughTitleIntoMenu(benchmark::State& state) {
    LaunchFigures f;
    for (auto _ : state) f = Launch(false);
    if (!f.ok) {
        state.SkipWithError("the title scene did not load");
        return;
    }
    state.counters["longest_frame_ms"] = f.longest;
    state.counters["frames_over_20ms"] = f.over20ms;
    state.counters["swap_frame_ms"] = f.swap;
    state.counters["menu_s"] = f.menu;
    state.counters["peak_mib"] = StatusMib("VmHWM:");
    state.counters["menu_resident_mib"] = f.resident;
}
BENCHMARK(BM_LaunchThroughTitleIntoMenu)->Unit(benchmark::kMillisecond)->Iterations(1);

// The goals: no frame of the launch over 20 ms, the first frame within 2x of the bare program's.
static void BM_LaunchInWindow(benchmark::State& state) {
    LaunchFigures f;
    double bare = -1;
    for (auto _ : state) {
        bare = BareFirstFrameMs();
        f = Launch(true);
    }
    if (!f.ok || bare <= 0) {
        state.SkipWithError("no display, or the title scene did not load");
        return;
    }
    state.counters["first_frame_ms"] = f.first;
    state.counters["bare_first_frame_ms"] = bare;
    state.counters["first_frame_ratio"] = f.first / bare;
    state.counters["longest_frame_ms"] = f.longest;
    state.counters["frames_over_20ms"] = f.over20ms;
    state.counters["swap_frame_ms"] = f.swap;
    state.counters["menu_s"] = f.menu;
}
BENCHMARK(BM_LaunchInWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
