#include "GameRound.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/Window.h"

namespace bench {

double ThreadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double ProcessCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

BareWindow::BareWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window_ = SDL_CreateWindow("bare", 0, 0, 1920, 1080, 0);
    if (!window_) return;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return;
    texture_ = SDL_CreateTexture(renderer_, SDL_GetWindowPixelFormat(window_), SDL_TEXTUREACCESS_STREAMING, 1920, 1080);
}

std::unique_ptr<BareWindow> BareWindowBeside(benchmark::State& state, bool gameLoaded) {
    if (!gameLoaded) {
        state.SkipWithError("no display, or the game scene did not load");
        return nullptr;
    }
    auto bare = std::make_unique<BareWindow>();
    if (!bare->open()) {
        state.SkipWithError("no bare window");
        return nullptr;
    }
    return bare;
}

BareWindow::~BareWindow() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || renderer_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BareWindow::Frame() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    const std::uint32_t colour = 0xff000000u | (++frame_ * 0x010203u & 0xffffffu);
    for (int y = 0; y < 1080; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        std::fill(row, row + 1920, colour);
    }
    SDL_UnlockTexture(texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

std::unique_ptr<engine::FrontEnd> SoftwareWindow() {
    // Without vsync: a frame's time is its work, not the wait for the display.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    std::string error;
    std::unique_ptr<engine::FrontEnd> w = engine::WindowFrontEnd::Open(1920, 1080, error);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_RENDER_VSYNC");
    return w;
}

}  // namespace bench
