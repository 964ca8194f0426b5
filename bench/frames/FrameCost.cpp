// What a frame costs, built the same for the desktop and for the browser (web/bench) so that the two
// are held side by side in one run (scripts/bench-web):
//   frame_cost heavy FRAMES [WxH]  the heaviest round (bench/common/HeavyRound.h), FRAMES frames timed
//                                  one by one: the logic, and the drawing up to the picture finished
//   frame_cost round FRAMES [WxH]  a bot's round that the bird cannot lose, FRAMES frames as fast as
//                                  they compute, and the memory's high-water mark
// The screen is 1280x720 unless given.
// Prints one line of JSON. In a browser the drawing goes through the page's WebGL context, or where
// that would be drawn by the processor, through the game's rasteriser into the canvas's 2D context:
// the frame's drawing counts until one pixel of it is read back, which waits for the browser to
// finish the frame (not only for its commands to be sent), and each timed frame is one of the page's
// animation frames.
// On the desktop the frames are drawn headless by the game's own rasteriser into the offscreen frame.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__EMSCRIPTEN__)
#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/heap.h>
#include <unistd.h>

#include "engine/render/Window.h"
#else
#include <sys/resource.h>
#endif

#include "HeavyRound.h"
#include "engine/core/Runtime.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/player/PlayerControls_.h"
#include "game/runs/Bot.h"

namespace {

using Clock = std::chrono::steady_clock;
// The screen, 1280x720 unless the command line gives another.
int screenWidth = 1280, screenHeight = 720;

// Where the drawing of a frame begins and ends: installed ahead of the engine's systems, its render
// step runs first; `drawn` is set again by the front end once the picture is finished.
struct DrawClock {
    Clock::time_point begun{}, drawn{};
};

class DrawBegins : public engine::System {
public:
    explicit DrawBegins(DrawClock& clock) : clock_(clock) {}
    void OnRender(engine::Runtime&) override { clock_.begun = clock_.drawn = Clock::now(); }

private:
    DrawClock& clock_;
};

class DrawEnds : public engine::System {
public:
    explicit DrawEnds(DrawClock& clock) : clock_(clock) {}
    void OnRender(engine::Runtime&) override { clock_.drawn = Clock::now(); }

private:
    DrawClock& clock_;
};

#if defined(__EMSCRIPTEN__)
// The page's window, with each presented frame waited for: reading one pixel back makes the browser
// finish every command before it.
class FinishingWindow : public engine::FrontEnd {
public:
    FinishingWindow(std::unique_ptr<engine::WindowFrontEnd> window, DrawClock& clock)
        : window_(std::move(window)), clock_(clock), software_(window_->rendererName() == "software") {}
    void PollEvents(std::vector<engine::InputEvent>& out) override { window_->PollEvents(out); }
    int width() const override { return window_->width(); }
    int height() const override { return window_->height(); }
    bool headless() const override { return false; }
    double Now() override { return window_->Now(); }
    void WaitUntil(double t) override { window_->WaitUntil(t); }
    void Present() override {
        window_->Present();
        if (software()) {
            // Drawn by the game's rasteriser (SDL's software renderer has no WebGL context) and
            // shown through the canvas's 2D context.
            EM_ASM({
                var sdl = Module["SDL2"];
                if (sdl && sdl.ctx) sdl.ctx.getImageData(0, 0, 1, 1);
            });
        } else {
            unsigned char pixel[4];
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        }
        clock_.drawn = Clock::now();
    }
    void Inject(const engine::InputEvent& e) override { window_->Inject(e); }
    void ShowNotice(std::string_view heading, std::string_view text) override { window_->ShowNotice(heading, text); }
    engine::FrontEnd& underlying() override { return window_->underlying(); }
    std::string renderer() const { return window_->rendererName(); }
    bool software() const { return software_; }

private:
    std::unique_ptr<engine::WindowFrontEnd> window_;
    DrawClock& clock_;
    bool software_;
};
#endif

double Micro(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Median and 99th percentile of `v` (sorted in place).
std::string Spread(std::vector<double>& v, double scale) {
    if (v.empty()) return "null";
    std::sort(v.begin(), v.end());
    const auto at = [&v](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
    char text[96];
    std::snprintf(text, sizeof text, "{\"median\": %.3f, \"p99\": %.3f}", at(0.5) * scale, at(0.99) * scale);
    return text;
}

void Report(const std::string& json) {
#if defined(__EMSCRIPTEN__)
    EM_ASM({ Module.frameCostDone(UTF8ToString($0)); }, json.c_str());
#else
    std::printf("%s\n", json.c_str());
    std::fflush(stdout);
#endif
}

void Fail(const std::string& why) {
    std::fprintf(stderr, "frame_cost: %s\n", why.c_str());
    Report("{\"error\": \"" + why + "\"}");
}

// The memory the program holds: in a browser the WebAssembly memory (it only grows, so its size is
// its high-water mark) and the top of its heap; on the desktop the peak resident set.
struct Memory {
    double bytes = 0, heapTop = 0;
    // ", \"memory_mib\": M, \"heap_top_mib\": H" (null where not known), for a line of JSON.
    std::string Json() const {
        char text[96];
        std::snprintf(text, sizeof text, ", \"memory_mib\": %.1f, \"heap_top_mib\": ", bytes / 1048576.0);
        char top[32] = "null";
        if (heapTop > 0) std::snprintf(top, sizeof top, "%.1f", heapTop / 1048576.0);
        return std::string(text) + top;
    }
    void Sample() {
#if defined(__EMSCRIPTEN__)
        bytes = std::max(bytes, static_cast<double>(emscripten_get_heap_size()));
        heapTop = std::max(heapTop, static_cast<double>(reinterpret_cast<std::uintptr_t>(sbrk(0))));
#else
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        bytes = std::max(bytes, static_cast<double>(use.ru_maxrss) * 1024.0);
#endif
    }
};

// The heaviest round's frames, one timed at a time.
class HeavyFrames {
public:
    explicit HeavyFrames(long long frames) : frames_(frames) {
        logicUs_.reserve(static_cast<std::size_t>(frames));
        drawUs_.reserve(static_cast<std::size_t>(frames));
        frameUs_.reserve(static_cast<std::size_t>(frames));
    }

    bool Start() {
        bench::RoundRun::Options options;
        options.width = screenWidth;
        options.height = screenHeight;
        options.beforeSystems = [this](engine::Application& app) { app.AddSystem(std::make_unique<DrawBegins>(clock_)); };
        std::unique_ptr<engine::FrontEnd> window;
#if defined(__EMSCRIPTEN__)
        std::string error;
        std::unique_ptr<engine::WindowFrontEnd> w = engine::WindowFrontEnd::Open(screenWidth, screenHeight, error);
        if (!w) {
            Fail("no window: " + error);
            return false;
        }
        auto finishing = std::make_unique<FinishingWindow>(std::move(w), clock_);
        if (finishing->software()) {
            renderer_ = "the game's rasteriser into the window's surface, shown through a 2D canvas";
        } else {
            const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            renderer_ = "the window's " + finishing->renderer() + " renderer on " + (version ? version : "an unknown context");
        }
        window = std::move(finishing);
#else
        renderer_ = "the game's rasteriser, headless";
#endif
        heavy_ = std::make_unique<bench::HeavyRound>(std::move(window), std::move(options));
        if (!heavy_->loaded()) {
            Fail("the game scene did not load");
            return false;
        }
        heavy_->app().AddSystem(std::make_unique<DrawEnds>(clock_));
        return true;
    }

    // One timed frame; answers false once every frame is timed.
    bool Step() {
        engine::Application& app = heavy_->app();
        app.RequestRender();  // headless frames are drawn only when asked
        clock_ = {};
        const Clock::time_point t0 = Clock::now();
        heavy_->Frame();
        const Clock::duration whole = Clock::now() - t0;
        const Clock::duration draw = clock_.begun == Clock::time_point{} ? Clock::duration{} : clock_.drawn - clock_.begun;
        logicUs_.push_back(Micro(whole - draw));
        drawUs_.push_back(Micro(draw));
        frameUs_.push_back(Micro(whole));
        memory_.Sample();
        return static_cast<long long>(frameUs_.size()) < frames_;
    }

    std::string Json() {
        const engine::FrontEnd& fe = heavy_->app().frontEnd();
        const GameController_* gc = StoredComponents_::GameController_;
        char head[160];
        std::snprintf(head, sizeof head, "{\"mode\": \"heavy\", \"frames\": %lld, \"width\": %d, \"height\": %d, ",
                      static_cast<long long>(frameUs_.size()), fe.width(), fe.height());
        return std::string(head) + "\"renderer\": \"" + renderer_ + "\", \"logic_us\": " + Spread(logicUs_, 1) +
               ", \"draw_ms\": " + Spread(drawUs_, 1e-3) + ", \"frame_ms\": " + Spread(frameUs_, 1e-3) +
               ", \"archers_third_stage\": " + std::to_string(heavy_->ArchersAtThirdStage()) +
               ", \"arrows_out\": " + std::to_string(bench::HeavyRound::ArrowsOut()) +
               ", \"round_running\": " + (gc && gc->_gameStarted_ ? "true" : "false") + memory_.Json() + "}";
    }

private:
    long long frames_;
    DrawClock clock_;
    std::string renderer_;
    std::unique_ptr<bench::HeavyRound> heavy_;
    std::vector<double> logicUs_, drawUs_, frameUs_;
    Memory memory_;
};

// A bot's round that lasts, played as fast as it computes.
class BotRound {
public:
    explicit BotRound(long long frames) : frames_(frames) {}

    bool Start() {
        std::unique_ptr<engine::FrontEnd> window;
#if defined(__EMSCRIPTEN__)
        std::string error;
        window = engine::WindowFrontEnd::Open(screenWidth, screenHeight, error);
        if (!window) {
            Fail("no window: " + error);
            return false;
        }
#endif
        bench::RoundRun::Options options;
        options.width = screenWidth;
        options.height = screenHeight;
        round_ = std::make_unique<bench::RoundRun>(R"({"PlayerInvulnerable": true})", bench::RoundRun::Start::Round,
                                                   std::move(window), std::move(options));
        if (!round_->loaded()) {
            Fail("the game scene did not load");
            return false;
        }
        started_ = Clock::now();
        memory_.Sample();
        return true;
    }

    // A batch of frames; answers false once the round has had all of them.
    bool Step() {
        for (int n = kFramesPerStep; n > 0 && played_ < frames_; --n, ++played_) {
            bot_.Act(round_->app());
            round_->Step();
        }
        memory_.Sample();
        return played_ < frames_;
    }

    std::string Json() const {
        const GameController_* gc = StoredComponents_::GameController_;
        const PlayerControls_* bird = StoredComponents_::PlayerControlsScript_;
        const bool running = gc && gc->_gameStarted_ && bird && bird->_isPlayerAlive_;
        char text[320];
        std::snprintf(text, sizeof text,
                      "{\"mode\": \"round\", \"frames\": %lld, \"width\": %d, \"height\": %d, \"seconds\": %.1f, "
                      "\"rounds_ended\": %d, \"round_running\": %s",
                      played_, round_->app().frontEnd().width(), round_->app().frontEnd().height(),
                      std::chrono::duration<double>(Clock::now() - started_).count(), bot_.roundsPlayed(),
                      running ? "true" : "false");
        return std::string(text) + memory_.Json() + "}";
    }

private:
    static constexpr int kFramesPerStep = 30;
    long long frames_;
    long long played_ = 0;
    std::unique_ptr<bench::RoundRun> round_;
    runs::Bot bot_;
    Memory memory_;
    Clock::time_point started_{};
};

// Plays `run` to its end and reports it. In a browser the page's animation frames drive it, one
// step each: a timed frame of the heavy round, or a batch of the bot's round (faster than the
// display, the page still drawing between batches); `run` lives as long as the page's loop.
template <class Run>
int Play(Run& run) {
    if (!run.Start()) return 1;
#if defined(__EMSCRIPTEN__)
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto& r = *static_cast<Run*>(self);
            if (r.Step()) return;
            emscripten_cancel_main_loop();
            Report(r.Json());
        },
        &run, 0, 0);
#else
    while (run.Step()) {
    }
    Report(run.Json());
#endif
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "heavy";
    const long long frames = argc > 2 ? std::atoll(argv[2]) : 600;
    const bool sized = argc <= 3 || (std::sscanf(argv[3], "%dx%d", &screenWidth, &screenHeight) == 2 && screenWidth > 0 && screenHeight > 0);
    if ((mode != "heavy" && mode != "round") || frames <= 0 || !sized) {
        std::fprintf(stderr, "usage: frame_cost heavy|round FRAMES [WIDTHxHEIGHT]\n");
        return 2;
    }
    if (mode == "heavy") {
        static HeavyFrames heavy(frames);
        return Play(heavy);
    }
    static BotRound round(frames);
    return Play(round);
}
