#pragma once
// The game's rounds as its benchmarks play them (RoundRun.h), and beside them, for window figures, a
// bare SDL program's frame.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "RoundRun.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace bench {

// CPU time of the calling thread, in microseconds.
double ThreadCpuMicroseconds();
// CPU time of the whole process (every thread), in microseconds.
double ProcessCpuMicroseconds();

// CPU time the X server behind $DISPLAY has used, in microseconds, or a negative number where it
// cannot be read (no display, another machine's, a server this user cannot see): what a present
// costs the machine beyond the game's own process.
double DisplayServerCpuMicroseconds();

// What frames in a window cost, summed frame by frame: on the clock (the present's wait for the
// X server included), the CPU of this process (every thread), and the X server's CPU.
struct WindowCost {
    double wallMicroseconds = 0, cpuMicroseconds = 0, serverMicroseconds = 0;
    bool serverKnown = true;
    // Runs one frame and adds what it cost; returns its time on the clock, in milliseconds.
    template <class Frame>
    double Add(Frame&& frame) {
        const double s0 = DisplayServerCpuMicroseconds(), c0 = ProcessCpuMicroseconds();
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = ProcessCpuMicroseconds(), s1 = DisplayServerCpuMicroseconds();
        const double wall = std::chrono::duration<double, std::micro>(t1 - t0).count();
        wallMicroseconds += wall;
        cpuMicroseconds += c1 - c0;
        serverKnown = serverKnown && s0 >= 0 && s1 >= 0;
        serverMicroseconds += s1 - s0;
        return wall / 1000;
    }
    // Per frame, in milliseconds, into counters named prefix + "frame_ms", "cpu_ms", "xserver_cpu_ms"
    // (the last left out where the server's CPU cannot be read).
    void Report(benchmark::State& state, const std::string& prefix, double frames) const;
};

// The window figures' floor: a bare SDL program that fills a 1920x1080 streaming texture and presents
// it, with SDL's software renderer (no GPU).
class BareWindow {
public:
    BareWindow();
    ~BareWindow();
    BareWindow(const BareWindow&) = delete;
    BareWindow& operator=(const BareWindow&) = delete;
    bool open() const { return texture_ != nullptr; }
    void Frame();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    unsigned frame_ = 0;
};

// A 1920x1080 window of the game drawn without a GPU (SDL_RENDER_DRIVER=software); null without a
// display.
std::unique_ptr<engine::FrontEnd> SoftwareWindow();

// The bare program's window beside a run of the game in its own, or null with the benchmark skipped
// and the reason given to `state`: no display, the game's scene did not load, or no bare window.
std::unique_ptr<BareWindow> BareWindowBeside(benchmark::State& state, bool gameLoaded);

}  // namespace bench
