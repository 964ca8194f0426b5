#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/render/QuadClip.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Text.h"

namespace engine::render_detail {
namespace {

SDL_Color ToColor(const Vec4& c) {
    auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// The clip in target pixels (y down), widened to whole pixels.
SDL_Rect ClipOnTarget(const ClipRect& clip, float fh) {
    return {static_cast<int>(std::floor(clip.min.x)), static_cast<int>(std::floor(fh - clip.max.y)),
            std::max(0, static_cast<int>(std::ceil(clip.max.x - clip.min.x))),
            std::max(0, static_cast<int>(std::ceil(clip.max.y - clip.min.y)))};
}

// SDL's software renderer truncates a corner's texel coordinate; a corner on a texel boundary
// must not land a hair below it after the division and its multiplication back. A GPU never sees
// the difference.
constexpr float kTexelNudge = 1.0f / 256;

bool SameClip(const ClipRect& a, const ClipRect& b) {
    if (a.enabled != b.enabled) return false;
    return !a.enabled || (a.min == b.min && a.max == b.max);
}

}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::CreateOffscreen(int width, int height, std::string& error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        error = SDL_GetError();
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<RenderDevice>(r, surface);
}

RenderDevice::RenderDevice(SDL_Renderer* renderer, SDL_Surface* target) : renderer_(renderer), target_(target) {
    AddTextureForgetter(&RenderDevice::Forget, this);
    vertices_.reserve(4096);
    indices_.reserve(6144);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderDevice::~RenderDevice() {
    RemoveTextureForgetter(this);
    // The renderer frees the textures it made.
    SDL_DestroyRenderer(renderer_);
    if (target_) SDL_FreeSurface(target_);
}

void RenderDevice::Forget(std::uint64_t id, void* self) {
    auto* d = static_cast<RenderDevice*>(self);
    if (auto it = d->textures_.find(id); it != d->textures_.end()) {
        if (it->second) SDL_DestroyTexture(it->second);
        d->textures_.erase(it);
    }
}

int RenderDevice::width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int RenderDevice::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

SDL_Texture* RenderDevice::TextureFor(const Texture& t) {
    if (auto it = textures_.find(t.id()); it != textures_.end()) return it->second;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, t.surface());
    if (!tex) {
        Log::Error(std::string("A texture could not be uploaded: ") + SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    textures_[t.id()] = tex;  // a failure is remembered too, not retried every frame
    return tex;
}

void RenderDevice::Clear(const Vec4& color) {
    const SDL_Color c = ToColor(color);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void RenderDevice::Flush(SDL_Texture* texture, DrawStats& stats) {
    if (indices_.empty()) return;
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    ++stats.batches;
    vertices_.clear();
    indices_.clear();
}

void RenderDevice::Draw(RenderQueue& queue, const View& view, DrawStats& stats) {
    const int w = width(), h = height();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    auto toTarget = [&](Vec2 p, RenderSpace space) -> SDL_FPoint {
        if (space == RenderSpace::World) {
            const Vec2 d = p - view.center;
            p = {fw * 0.5f + glm::dot(d, view.right) * view.pixelsPerUnit, fh * 0.5f + glm::dot(d, view.up) * view.pixelsPerUnit};
        }
        return {p.x, fh - p.y};
    };
    SDL_Texture* batchTexture = nullptr;
    ClipRect batchClip;
    bool started = false;
    const auto& order = queue.Sorted();
    stats.items = order.size();
    for (std::uint32_t index : order) {
        const RenderQueue::Item& item = queue.items()[index];
        QuadDraw q = item.quad;
        if (q.space == RenderSpace::World && !view.valid) continue;
        if (item.isText) {
            const Font* font = FontByPath(queue.FontOf(item));
            if (!font) continue;
            const TextImage img = RenderText(*font, queue.TextOf(item), static_cast<int>(std::lround(item.pixelSize)), item.bold);
            if (!img.texture) continue;
            const float unit = q.space == RenderSpace::World ? 1.0f / view.pixelsPerUnit : 1.0f;
            const Vec2 tl = q.corners[1];
            const float tw = static_cast<float>(img.width) * unit, th = static_cast<float>(img.height) * unit;
            q.corners[0] = tl + Vec2(0, -th);
            q.corners[2] = tl + Vec2(tw, 0);
            q.corners[3] = tl + Vec2(tw, -th);
            q.texture = img.texture;
            q.region = {0, 0, static_cast<float>(img.width), static_cast<float>(img.height)};
        }
        ClipPolygon quad;
        quad.n = 4;
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        bool finite = true;
        for (int i = 0; i < 4; ++i) {
            const SDL_FPoint p = toTarget(q.corners[i], q.space);
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            quad.v[i].x = p.x, quad.v[i].y = p.y;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        TargetRect visible{0, 0, fw, fh};
        SDL_Rect clipRect{};
        if (q.clip.enabled) {
            clipRect = ClipOnTarget(q.clip, fh);
            visible.x0 = std::max(visible.x0, static_cast<float>(clipRect.x));
            visible.y0 = std::max(visible.y0, static_cast<float>(clipRect.y));
            visible.x1 = std::min(visible.x1, static_cast<float>(clipRect.x + clipRect.w));
            visible.y1 = std::min(visible.y1, static_cast<float>(clipRect.y + clipRect.h));
        }
        // Touching the edge is not showing: a neighbour exactly one screen away is skipped.
        if (!finite || visible.empty() || maxX <= visible.x0 || maxY <= visible.y0 || minX >= visible.x1 || minY >= visible.y1) continue;
        SDL_Texture* tex = nullptr;
        if (q.texture) {
            tex = TextureFor(*q.texture);
            if (!tex) continue;
        }
        if (!started || tex != batchTexture || !SameClip(q.clip, batchClip)) {
            Flush(batchTexture, stats);
            if (!started || !SameClip(q.clip, batchClip)) SDL_RenderSetClipRect(renderer_, q.clip.enabled ? &clipRect : nullptr);
            batchTexture = tex;
            batchClip = q.clip;
            started = true;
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
        CutQuad(quad, visible, maxPiece, [&](const ClipVertex& a, const ClipVertex& b, const ClipVertex& d) {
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
    Flush(batchTexture, stats);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

bool RenderDevice::ReadPixels(FrameImage& out) {
    const int w = width(), h = height();
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.pixels.data(), w * 4) != 0) {
        Log::Error(std::string("The frame could not be read back: ") + SDL_GetError());
        out = {};
        return false;
    }
    return true;
}

}  // namespace engine::render_detail
