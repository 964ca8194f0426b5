// The sink for SDL's renderer (a window's): prepared quads batched into triangle lists by texture,
// blending and clip, and upright ones drawn as rectangle copies when the renderer is SDL's software one.
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::render_detail {
namespace {

// SDL's software renderer truncates a corner's texel coordinate; a corner on a texel boundary
// must not land a hair below it after the division and its multiplication back. A GPU never sees
// the difference.
constexpr float kTexelNudge = 1.0f / 256;

bool SameClip(const ClipRect& a, const ClipRect& b) {
    if (a.enabled != b.enabled) return false;
    return !a.enabled || (a.min == b.min && a.max == b.max);
}

}  // namespace

void RenderDevice::Flush(SDL_Texture* texture, bool opaque, DrawStats& stats) {
    if (indices_.empty()) return;
    if (opaque && texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    if (opaque && texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    ++stats.batches;
    vertices_.clear();
    indices_.clear();
}

void RenderDevice::ApplyClip(const ClipRect& clip, const SDL_Rect& onTarget) {
    if (clipKnown_ && SameClip(clip, appliedClip_)) return;
    SDL_RenderSetClipRect(renderer_, clip.enabled ? &onTarget : nullptr);
    appliedClip_ = clip;
    clipKnown_ = true;
}

bool RenderDevice::IsUprightRect(const ClipPolygon& quad) {
    // Corners bottom-left, top-left, top-right, bottom-right, in target pixels with y down; a
    // mirrored or turned quad is left to triangles.
    const ClipVertex* c = quad.v;
    auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    return same(c[0].x, c[1].x) && same(c[2].x, c[3].x) && same(c[1].y, c[2].y) && same(c[0].y, c[3].y) && c[0].x < c[3].x &&
           c[1].y < c[0].y;
}

void RenderDevice::Copy(const QuadDraw& q, SDL_Texture* tex, const ClipPolygon& quad, const TargetRect& visible, bool opaque,
                        DrawStats& stats) {
    const float x0 = quad.v[0].x, x1 = quad.v[3].x, y0 = quad.v[1].y, y1 = quad.v[0].y;
    // The pixels whose centres the rectangle covers, within what the target shows.
    auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
    const int dx0 = std::max(first(x0), static_cast<int>(visible.x0)), dx1 = std::min(first(x1), static_cast<int>(visible.x1));
    const int dy0 = std::max(first(y0), static_cast<int>(visible.y0)), dy1 = std::min(first(y1), static_cast<int>(visible.y1));
    if (dx0 >= dx1 || dy0 >= dy1) return;
    const SDL_Color col = ToColor(q.color);
    if (!tex) {
        SDL_SetRenderDrawBlendMode(renderer_, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        const SDL_Rect d{dx0, dy0, dx1 - dx0, dy1 - dy0};
        SDL_RenderFillRect(renderer_, &d);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        ++stats.batches;
        return;
    }
    // The texels under those pixels, rounded to whole texels at the cut edges.
    const PixelRect& r = q.region;
    const float kx = r.w / (x1 - x0), ky = r.h / (y1 - y0);
    const int sx0 = static_cast<int>(std::lround(r.x + (static_cast<float>(dx0) - x0) * kx));
    const int sx1 = static_cast<int>(std::lround(r.x + (static_cast<float>(dx1) - x0) * kx));
    const int sy0 = static_cast<int>(std::lround(r.y + (static_cast<float>(dy0) - y0) * ky));
    const int sy1 = static_cast<int>(std::lround(r.y + (static_cast<float>(dy1) - y0) * ky));
    if (sx0 >= sx1 || sy0 >= sy1) return;
    const SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    const SDL_Rect dst{dx0, dy0, dx1 - dx0, dy1 - dy0};
    const bool tinted = col.r != 255 || col.g != 255 || col.b != 255 || col.a != 255;
    if (tinted) {
        SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(tex, col.a);
    }
    if (opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, tex, &src, &dst);
    if (opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    if (tinted) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    ++stats.batches;
}

void RenderDevice::RendererSink(PreparedQuad& p, RendererBatch& batch, DrawStats& stats) {
    const QuadDraw& q = p.q;
    ClipPolygon& quad = p.quad;
    const bool opaque = p.opaque;
    SDL_Texture* tex = nullptr;
    if (q.texture) {
        tex = TextureFor(*q.texture);
        if (!tex) return;
    }
    if (software_ && IsUprightRect(quad)) {
        if (batch.started) Flush(batch.texture, batch.opaque, stats);
        batch.started = false;
        ApplyClip(q.clip, p.clipRect);
        Copy(q, tex, quad, p.visible, opaque, stats);
        ++stats.drawn;
        return;
    }
    if (!batch.started || tex != batch.texture || opaque != batch.opaque || !SameClip(q.clip, batch.clip)) {
        Flush(batch.texture, batch.opaque, stats);
        ApplyClip(q.clip, p.clipRect);
        batch.texture = tex;
        batch.clip = q.clip;
        batch.opaque = opaque;
        batch.started = true;
    }
    const SDL_Color c = ToColor(q.color);
    // A plain quad has no texel arithmetic to overflow: it is only clipped.
    float maxPiece = std::numeric_limits<float>::max();
    float tw = 1, th = 1;
    if (q.texture) {
        tw = static_cast<float>(q.texture->width()), th = static_cast<float>(q.texture->height());
        const PixelRect& r = q.region;
        // Corners: bottom-left, top-left, top-right, bottom-right of the region (v grows downwards).
        const float us[4] = {r.x, r.x, r.x + r.w, r.x + r.w}, vs[4] = {r.y + r.h, r.y, r.y, r.y + r.h};
        for (int i = 0; i < 4; ++i) quad.v[i].u = us[i], quad.v[i].v = vs[i];
        maxPiece = MaxPieceArea(std::max({std::fabs(r.x), std::fabs(r.x + r.w), std::fabs(r.y), std::fabs(r.y + r.h)}));
    }
    // Triangles share no corner: SDL's software renderer takes two triangles that share an edge
    // and look like an upright rectangle for a plain rectangle copy, which loses a quarter turn
    // of the texture.
    CutQuad(quad, p.visible, maxPiece, [&](const ClipVertex& a, const ClipVertex& b, const ClipVertex& d) {
        const int base = static_cast<int>(vertices_.size());
        for (const ClipVertex* cv : {&a, &b, &d}) {
            // SDL refuses a whole batch for one coordinate outside 0..1, a rounding error included.
            const SDL_FPoint uv{std::clamp((cv->u + kTexelNudge) / tw, 0.0f, 1.0f), std::clamp((cv->v + kTexelNudge) / th, 0.0f, 1.0f)};
            vertices_.push_back({{cv->x, cv->y}, c, uv});
        }
        for (int k = 0; k < 3; ++k) indices_.push_back(base + k);
    });
    ++stats.drawn;
}

}  // namespace engine::render_detail
