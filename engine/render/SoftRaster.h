#pragma once
// Internal to the render layer: drawing straight into a 32-bit ARGB image on the CPU, for the
// offscreen target (headless frames, screenshots, benchmarks). SDL's software renderer fills a
// textured triangle by testing every pixel of its bounding box with fixed-point barycentrics, many
// times slower than a span fill, and it reads textures through a second copy of their pixels; here
// each row of a quad is one span stepped in fixed point, reading the texture's own pixels.
//
// Sampling is the nearest texel under a pixel's centre, clamped to the quad's region of its
// texture (a neighbour's art never bleeds in); a pixel is covered when its centre is inside the
// polygon. Blending is the usual "over": colour = src * a + dst * (1 - a). Where the target has
// SSE2 (every x86-64) spans are written four pixels at a time in 16-bit lanes with exactly the
// rounding of the per-pixel arithmetic, which other targets (the browser's) use throughout.
#include <cstdint>

#include "engine/render/QuadClip.h"
#include "engine/render/Texture.h"

namespace engine::render_detail {

struct RasterImage {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
};

struct RasterTexture {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
};

struct RasterTint {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool white() const { return (r & g & b & a) == 255; }
};

// One quad made ready to draw: the part `shown` (a convex polygon inside the target, from
// ClipToRect) of the parallelogram `quad` (corners bottom-left, top-left, top-right, bottom-right,
// with their texels). `texture` null: a plain quad of the tint. `opaque`: every texel of the region
// is fully opaque, so with an opaque tint the pixels are copied instead of blended.
struct RasterCommand {
    ClipPolygon shown;
    RasterTexture texture;
    bool textured = false;
    int rx0 = 0, rx1 = 1, ry0 = 0, ry1 = 1;  // the region, in whole texels
    double ux = 0, uy = 0, uc = 0, vx = 0, vy = 0, vc = 0;  // texel = gradient . (x, y, 1)
    RasterTint tint;
    bool copy = false;
    int row0 = 0, row1 = 0;  // the rows it covers
    float area = 0;          // of `shown`, in square pixels
};
// False when there is nothing to draw (a degenerate quad, nothing shown).
bool PrepareQuad(const ClipPolygon& quad, const ClipPolygon& shown, const RasterTexture* texture, const PixelRect& region,
                 RasterTint tint, bool opaque, int targetHeight, RasterCommand& out);
// Draws the command's rows within [rowBegin, rowEnd). A frame is drawn band by band, each band of
// the target staying in the cache while every quad over it is drawn.
void RasterRows(const RasterImage& target, const RasterCommand& command, int rowBegin, int rowEnd);
// The same rows through the per-pixel arithmetic alone, as a target without SSE2 (the browser's)
// draws them: the picture RasterRows must give, bit for bit.
void RasterRowsPixelByPixel(const RasterImage& target, const RasterCommand& command, int rowBegin, int rowEnd);

// Whether every row the command draws is a plain copy of a row of texels (no scale, turn or tint).
bool CopiesRowsOfTexels(const RasterCommand& command);

// Whether the command overwrites every pixel of the target's columns [x0, x1) on all of its rows
// (an opaque upright rectangle over the target's full height), and which columns those are.
bool OverwritesColumns(const RasterCommand& command, const RasterImage& target, int& x0, int& x1);

// The blend of one pixel, for tests of the arithmetic.
std::uint32_t BlendOver(std::uint32_t src, std::uint32_t dst);

}  // namespace engine::render_detail
