#pragma once
// Internal to the render layer: cutting a quad down to what the target shows before SDL sees it.
//
// SDL 2.26's software renderer (headless, and windows without a GPU driver) rasterises a textured
// triangle in 32-bit fixed point: it multiplies the triangle's doubled area, counted in half
// pixels, by a corner's texel coordinate. Past 2^31 that wraps, the texture coordinates land
// outside the texture, and it draws another image's pixels or crashes; a screen-sized sprite from a
// large sheet is enough. Geometry far off the target strains the same arithmetic. So every quad is
// clipped to the visible rectangle and, when big, cut into pieces small enough for its texture,
// with the texture coordinates following every cut: the picture is the same on any renderer.
//
// That renderer also truncates each corner's texel coordinate to a whole texel, so a cut through
// the middle of texels would shift the picture on one side of it by up to a texel: big quads are
// cut along texel boundaries, where both sides agree.
#include <algorithm>
#include <cmath>

namespace engine::render_detail {

// A corner: target pixels with y down, and texture coordinates in texels.
struct ClipVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
};

// An upright rectangle, in target pixels or in texels.
struct TargetRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x0 < x1 && y0 < y1); }
};

// A convex polygon: a quad and the cuts of a few rectangles.
struct ClipPolygon {
    static constexpr int kMaxCorners = 20;
    ClipVertex v[kMaxCorners];
    int n = 0;
};

// The part of `in` inside `r` (taken in target pixels, or in texels); out.n < 3 when nothing is.
void ClipToRect(const ClipPolygon& in, const TargetRect& r, ClipPolygon& out, bool inTexels = false);
// Square pixels (or square texels), signed by the winding.
float SignedArea(const ClipPolygon& p, bool inTexels = false);
// The largest triangle, in square pixels, SDL's software rasteriser draws correctly from a texture
// whose texel coordinates reach `maxTexel`, with room to spare for its rounding to half pixels.
float MaxPieceArea(float maxTexel);

// Calls emit(a, b, c) for triangles that together cover the part of `quad` (a parallelogram)
// inside `visible`, none of them bigger than `maxPieceArea`. Neighbouring pieces share their edges
// exactly, so nothing is left out or drawn twice between them.
template <class Emit>
void CutQuad(const ClipPolygon& quad, const TargetRect& visible, float maxPieceArea, Emit&& emit) {
    ClipPolygon shown;
    ClipToRect(quad, visible, shown);
    if (shown.n < 3) return;
    // Cells meet at corners computed along different edges, a few ulps apart, and SDL truncates
    // corners to half pixels: a seam at a whole pixel could open by a column. On a grid of 1/256
    // pixel both sides agree, and the visible rectangle (whole pixels) is still never crossed.
    auto fan = [&emit](const ClipPolygon& p) {
        ClipPolygon snapped = p;
        for (int i = 0; i < p.n; ++i) {
            snapped.v[i].x = std::round(p.v[i].x * 256.0f) / 256.0f;
            snapped.v[i].y = std::round(p.v[i].y * 256.0f) / 256.0f;
        }
        for (int i = 1; i + 1 < p.n; ++i) emit(snapped.v[0], snapped.v[i], snapped.v[i + 1]);
    };
    // A sliver this thin covers no pixel centre; SDL would only spend time on it.
    auto area = [](const ClipPolygon& p) { return p.n < 3 ? 0.0f : std::fabs(SignedArea(p)); };
    if (area(shown) < 1e-4f) return;
    if (area(shown) <= maxPieceArea) {
        fan(shown);
        return;
    }
    // Cells of a grid, either in target pixels or in texels; neighbours compute their common edge
    // with the same expression, so no seam opens between them.
    auto grid = [](const ClipPolygon& p, bool inTexels, float side, auto&& each) {
        TargetRect box;
        for (int i = 0; i < p.n; ++i) {
            const float a = inTexels ? p.v[i].u : p.v[i].x, b = inTexels ? p.v[i].v : p.v[i].y;
            box = i == 0 ? TargetRect{a, b, a, b}
                         : TargetRect{std::min(box.x0, a), std::min(box.y0, b), std::max(box.x1, a), std::max(box.y1, b)};
        }
        // Texel cells start on whole multiples of the side, so their edges fall between texels.
        if (inTexels) box.x0 = std::floor(box.x0 / side) * side, box.y0 = std::floor(box.y0 / side) * side;
        const int nx = std::max(1, static_cast<int>(std::ceil((box.x1 - box.x0) / side)));
        const int ny = std::max(1, static_cast<int>(std::ceil((box.y1 - box.y0) / side)));
        auto edge = [side](float start, float end, int i, int n) { return i == n ? end : start + side * static_cast<float>(i); };
        ClipPolygon piece;
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                const TargetRect cell{edge(box.x0, box.x1, i, nx), edge(box.y0, box.y1, j, ny), edge(box.x0, box.x1, i + 1, nx),
                                      edge(box.y0, box.y1, j + 1, ny)};
                ClipToRect(p, cell, piece, inTexels);
                if (piece.n >= 3 && std::fabs(SignedArea(piece)) >= 1e-4f) each(piece);
            }
        }
    };
    auto screenCells = [&](const ClipPolygon& p) {
        grid(p, false, std::max(8.0f, std::sqrt(maxPieceArea)), fan);
    };
    // How many square pixels a square texel covers: the same everywhere on a parallelogram.
    const float texels = std::fabs(SignedArea(quad, true));
    if (texels <= 0) {
        screenCells(shown);
        return;
    }
    const float pixelsPerTexel = std::fabs(SignedArea(quad)) / texels;
    const float side = std::max(1.0f, std::floor(std::sqrt(maxPieceArea / pixelsPerTexel)));
    // A texel bigger than a piece (a tiny region stretched over the screen): its cells are cut again
    // on the target, inside one texel, where truncating shifts nothing.
    grid(shown, true, side, [&](const ClipPolygon& piece) {
        if (area(piece) <= maxPieceArea) {
            fan(piece);
        } else {
            screenCells(piece);
        }
    });
}

}  // namespace engine::render_detail
