#pragma once
// The game's rounds as its benchmarks play them (RoundRun.h), and beside them, for window figures, a
// bare SDL program's frame.
#include <memory>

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
