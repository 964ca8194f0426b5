// Our rasteriser's spans alone, one thread, by the kind of quad a frame is made of: a screen-sized
// opaque backdrop copied as it is and scaled, and many soft-edged sprites blended upright, scaled,
// turned and tinted, band by band as a frame is. ns_per_pixel: the time of a pixel drawn; the whole frame is timed against a
// memcpy of as many pixels (floor_ratio), so the figure holds on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/QuadClip.h"
#include "engine/render/SoftRaster.h"

using namespace engine::render_detail;

namespace {

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h, bool opaque) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t a = 255;
                if (!opaque) {
                    // A disc with a soft rim, clear around it, as packed sprite art is.
                    const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - 0.5f;
                    const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) - 0.5f;
                    const float r = std::sqrt(dx * dx + dy * dy);
                    a = r < 0.42f ? 255u : r < 0.5f ? static_cast<std::uint32_t>((0.5f - r) / 0.08f * 255.0f) : 0u;
                }
                pixels[static_cast<std::size_t>(y * w + x)] =
                    a << 24 | static_cast<std::uint32_t>(x * 7 & 255) << 16 | static_cast<std::uint32_t>(y * 5 & 255) << 8 | 0x40u;
            }
        }
    }
    RasterTexture texture() const { return {pixels.data(), width, height, width}; }
};

// A quad of the whole texture by its centre, size and turn, in target pixels (y down).
ClipPolygon Corners(float cx, float cy, float w, float h, float degrees, const Picture& tex) {
    const float c = std::cos(degrees * 3.14159265f / 180.0f), s = std::sin(degrees * 3.14159265f / 180.0f);
    const float ax = c * w * 0.5f, ay = s * w * 0.5f;    // half the bottom edge
    const float ux = s * h * 0.5f, uy = -c * h * 0.5f;   // half the left edge, upwards
    const float px[4] = {cx - ax - ux, cx - ax + ux, cx + ax + ux, cx + ax - ux};
    const float py[4] = {cy - ay - uy, cy - ay + uy, cy + ay + uy, cy + ay - uy};
    const float tw = static_cast<float>(tex.width), th = static_cast<float>(tex.height);
    const float us[4] = {0, 0, tw, tw}, vs[4] = {th, 0, 0, th};
    ClipPolygon p;
    p.n = 4;
    for (int i = 0; i < 4; ++i) p.v[i] = {px[i], py[i], us[i], vs[i]};
    return p;
}

enum class Kind { Backdrop, BackdropScaled, Sprites, SpritesScaled, SpritesTurned, SpritesTinted };

void DrawSpans(benchmark::State& state, Kind kind) {
    const bool backdrop = kind == Kind::Backdrop || kind == Kind::BackdropScaled;
    const int width = kind == Kind::BackdropScaled ? 1280 : 1920, height = width * 9 / 16;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xff336699u);
    const RasterImage image{frame.data(), width, height, width};
    const Picture art = backdrop ? Picture(1920, 1080, true) : Picture(64, 64, false);
    const RasterTexture texture = art.texture();
    const engine::PixelRect region{0, 0, static_cast<float>(art.width), static_cast<float>(art.height)};

    std::vector<RasterCommand> commands;
    double covered = 0;
    auto add = [&](float cx, float cy, float w, float h, float degrees, RasterTint tint) {
        const ClipPolygon quad = Corners(cx, cy, w, h, degrees, art);
        ClipPolygon shown;
        ClipToRect(quad, {0, 0, static_cast<float>(width), static_cast<float>(height)}, shown);
        RasterCommand c;
        if (!PrepareQuad(quad, shown, &texture, region, tint, backdrop, height, c)) return;
        covered += c.area;
        commands.push_back(c);
    };
    if (backdrop) {
        add(static_cast<float>(width) / 2, static_cast<float>(height) / 2, static_cast<float>(width), static_cast<float>(height), 0, {});
    } else {
        // Two screens of sprites, scattered over the whole frame.
        const float scale = kind == Kind::SpritesScaled ? 0.7f : 1.0f;
        const RasterTint tint = kind == Kind::SpritesTinted ? RasterTint{230, 200, 120, 180} : RasterTint{};
        const int count = static_cast<int>(2.0 * width * height / (64.0 * 64.0 * 0.6 * scale * scale));
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>((i * 733) % width) + 0.25f, y = static_cast<float>((i * 397) % height) + 0.5f;
            const float turn = kind == Kind::SpritesTurned ? static_cast<float>((i * 37) % 360) : 0.0f;
            add(x, y, 64 * scale, 64 * scale, turn, tint);
        }
    }

    std::vector<std::uint32_t> from(static_cast<std::size_t>(covered) + 1, 0x80808080u), to(from.size());
    double drawSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Band by band, as a frame is drawn: each band of the target stays in the cache.
        const int rows = (1 << 16) / width;
        for (int y = 0; y < height; y += rows) {
            for (const RasterCommand& c : commands) RasterRows(image, c, y, std::min(height, y + rows));
        }
        benchmark::DoNotOptimize(frame.data());
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), static_cast<std::size_t>(covered) * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        const auto t2 = std::chrono::steady_clock::now();
        drawSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_pixel"] = drawSeconds * 1e9 / frames / covered;
    state.counters["draw_ms"] = drawSeconds * 1e3 / frames;
    state.counters["floor_ratio"] = floorSeconds > 0 ? drawSeconds / floorSeconds : 0;
    state.counters["quads"] = static_cast<double>(commands.size());
}

}  // namespace

static void BM_RasterBackdropCopy(benchmark::State& state) { DrawSpans(state, Kind::Backdrop); }
static void BM_RasterBackdropScaledCopy(benchmark::State& state) { DrawSpans(state, Kind::BackdropScaled); }
static void BM_RasterSprites(benchmark::State& state) { DrawSpans(state, Kind::Sprites); }
static void BM_RasterSpritesScaled(benchmark::State& state) { DrawSpans(state, Kind::SpritesScaled); }
static void BM_RasterSpritesTurned(benchmark::State& state) { DrawSpans(state, Kind::SpritesTurned); }
static void BM_RasterSpritesTinted(benchmark::State& state) { DrawSpans(state, Kind::SpritesTinted); }
BENCHMARK(BM_RasterBackdropCopy)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RasterBackdropScaledCopy)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RasterSprites)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_RasterSpritesScaled)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_RasterSpritesTurned)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_RasterSpritesTinted)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK_MAIN();
