#include "GameRound.h"

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/RenderDevice.h"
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

namespace {

// The process of the local X server for display ":N": the one started with that argument.
long DisplayServerPid() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return -1;
    const std::string wanted = std::string(display).substr(0, std::string(display).find('.'));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string arg;
        bool server = false, ours = false;
        for (int i = 0; std::getline(in, arg, '\0'); ++i) {
            if (i == 0) {
                const std::string base = std::filesystem::path(arg).filename().string();
                server = base == "Xvfb" || base == "Xorg" || base == "X" || base == "Xwayland";
                if (!server) break;
            } else if (arg == wanted) {
                ours = true;
            }
        }
        if (server && ours) return std::stol(name);
    }
    return -1;
}

}  // namespace

double DisplayServerCpuMicroseconds() {
    static const long pid = DisplayServerPid();
    if (pid < 0) return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return -1;
    // The fields after the command's name (which may hold spaces): utime and stime are the 12th and 13th.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) ticks += std::stod(field);
    }
    return ticks * 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void WindowCost::Report(benchmark::State& state, const std::string& prefix, double frames) const {
    state.counters[prefix + "frame_ms"] = wallMicroseconds / 1000 / frames;
    state.counters[prefix + "cpu_ms"] = cpuMicroseconds / 1000 / frames;
    if (serverKnown) state.counters[prefix + "xserver_cpu_ms"] = serverMicroseconds / 1000 / frames;
}

BareWindow::BareWindow() {
    // The cheapest present SDL offers without a GPU: its window surface as the X server's own image
    // (shared memory where the server has it), not a texture of an OpenGL renderer behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    // Beside the game's window where the screen has room (as `make bench` gives it): a window the
    // other covers costs the X server nothing to show, and its present would look cheaper than it is.
    SDL_Rect screen{0, 0, 0, 0};
    const int x = SDL_GetDisplayBounds(0, &screen) == 0 && screen.w >= 2 * 1920 ? 1920 : 0;
    window_ = SDL_CreateWindow("bare", x, 0, 1920, 1080, 0);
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
    std::unique_ptr<engine::WindowFrontEnd> w = engine::WindowFrontEnd::Open(1920, 1080, error);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_RENDER_VSYNC");
    // At the screen's left edge, the bare program's window to its right.
    if (w) SDL_SetWindowPosition(SDL_RenderGetWindow(w->device().renderer()), 0, 0);
    return w;
}

}  // namespace bench
