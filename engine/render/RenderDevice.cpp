#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/render/QuadClip.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SoftRaster.h"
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

struct RenderDevice::BandShare {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::atomic<int> nextBand{0};
    int bandRows = 8, bandCount = 0;
    unsigned long long frame = 0, finished = 0;  // frames handed to the worker and done by it
    bool quit = false;
    SDL_Thread* thread = nullptr;
};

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
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    vertices_.reserve(4096);
    indices_.reserve(6144);
    if (target_) {
        commands_.reserve(2048);
        if (std::thread::hardware_concurrency() > 1) {
            share_ = std::make_unique<BandShare>();
            share_->thread = SDL_CreateThread(&RenderDevice::BandWorker, "raster bands", this);
            if (!share_->thread) share_.reset();
        }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderDevice::~RenderDevice() {
    if (share_) {
        {
            std::lock_guard lock(share_->mutex);
            share_->quit = true;
        }
        share_->wake.notify_one();
        SDL_WaitThread(share_->thread, nullptr);
    }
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
    std::erase_if(d->regions_, [id](const auto& e) { return e.first.texture == id; });
}

std::size_t RenderDevice::RegionHash::operator()(const RegionKey& k) const {
    std::size_t h = std::hash<std::uint64_t>()(k.texture);
    for (int v : {k.x0, k.y0, k.x1, k.y1}) h = h * 1000003u ^ std::hash<int>()(v);
    return h;
}

const RenderDevice::RegionInfo& RenderDevice::InfoOf(const Texture& t, const PixelRect& r) {
    const RegionKey key{t.id(), static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                        static_cast<int>(std::ceil(r.x + r.w)), static_cast<int>(std::ceil(r.y + r.h))};
    if (auto it = regions_.find(key); it != regions_.end()) return it->second;
    RegionInfo info;
    const SDL_Surface* s = t.surface();
    if (s) {
        const int x0 = std::max(0, key.x0), y0 = std::max(0, key.y0), x1 = std::min(s->w, key.x1), y1 = std::min(s->h, key.y1);
        info.opaque = x0 < x1 && y0 < y1;
        info.x0 = x1, info.y0 = y1, info.x1 = x0, info.y1 = y0;
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t a = row[x] >> 24;
                if (a != 255) info.opaque = false;
                if (a == 0) continue;
                info.x0 = std::min(info.x0, x), info.x1 = std::max(info.x1, x + 1);
                info.y0 = std::min(info.y0, y), info.y1 = std::max(info.y1, y + 1);
            }
        }
        info.empty = info.x0 >= info.x1 || info.y0 >= info.y1;
    }
    return regions_.emplace(key, info).first->second;
}

bool RenderDevice::TrimToContent(QuadDraw& q, const RegionInfo& info) {
    if (info.empty) return false;
    const PixelRect r = q.region;
    if (r.w <= 0 || r.h <= 0) return false;
    const float x0 = std::max(static_cast<float>(info.x0), r.x), x1 = std::min(static_cast<float>(info.x1), r.x + r.w);
    const float y0 = std::max(static_cast<float>(info.y0), r.y), y1 = std::min(static_cast<float>(info.y1), r.y + r.h);
    if (!(x0 < x1 && y0 < y1)) return false;
    if (x0 == r.x && x1 == r.x + r.w && y0 == r.y && y1 == r.y + r.h) return true;
    // The quad as a function of the region's fractions: s across, t up (v grows downwards).
    const Vec2 o = q.corners[0], across = q.corners[3] - q.corners[0], up = q.corners[1] - q.corners[0];
    const float s0 = (x0 - r.x) / r.w, s1 = (x1 - r.x) / r.w;
    const float t0 = 1 - (y1 - r.y) / r.h, t1 = 1 - (y0 - r.y) / r.h;
    auto at = [&](float sv, float tv) { return o + across * sv + up * tv; };
    q.corners[0] = at(s0, t0);
    q.corners[1] = at(s0, t1);
    q.corners[2] = at(s1, t1);
    q.corners[3] = at(s1, t0);
    q.region = {x0, y0, x1 - x0, y1 - y0};
    return true;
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
        // The software renderer samples the nearest texel in triangles anyway; its rectangle copies
        // then match them, and only the nearest scaling is a direct blit.
        SDL_SetTextureScaleMode(tex, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    textures_[t.id()] = tex;  // a failure is remembered too, not retried every frame
    return tex;
}

void RenderDevice::Clear(const Vec4& color) {
    const SDL_Color c = ToColor(color);
    if (target_) {
        // Cleared band by band as the frame is drawn, while each band is in the cache.
        pendingClear_ = SDL_MapRGBA(target_->format, c.r, c.g, c.b, c.a);
        return;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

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
    bool batchOpaque = false;
    bool started = false;
    clipKnown_ = false;
    const Texture* lastTexture = nullptr;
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
        bool opaque = q.color.a >= 1.0f && !q.texture;
        // A texture decoded on demand is asked for once a quad of it is on the target: drawn into a
        // window it shows once decoded (no frame waits for it), offscreen frames wait for it.
        if (q.texture && !q.texture->resident()) {
            if (!OnTarget(q, toTarget, fw, fh) || !q.texture->RequestPixels(target_ != nullptr)) continue;
        }
        if (q.texture && !item.isText) {
            // A trimmed sprite: only what its sheet holds of the region is looked at (its margins are
            // transparent), and the quad is cut once, to the visible pixels of that.
            PixelRect held = q.region;
            if (q.content.w > 0) {
                const float x0 = std::max(held.x, q.content.x), x1 = std::min(held.x + held.w, q.content.x + q.content.w);
                const float y0 = std::max(held.y, q.content.y), y1 = std::min(held.y + held.h, q.content.y + q.content.h);
                if (!(x0 < x1 && y0 < y1)) continue;
                held = {x0, y0, x1 - x0, y1 - y0};
            }
            const RegionInfo& info = InfoOf(*q.texture, held);
            if (!TrimToContent(q, info)) continue;
            opaque = q.color.a >= 1.0f && info.opaque;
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
        if (target_) {
            Raster(q, quad, visible, opaque, lastTexture, stats);
            continue;
        }
        SDL_Texture* tex = nullptr;
        if (q.texture) {
            tex = TextureFor(*q.texture);
            if (!tex) continue;
        }
        if (software_ && IsUprightRect(quad)) {
            if (started) Flush(batchTexture, batchOpaque, stats);
            started = false;
            ApplyClip(q.clip, clipRect);
            Copy(q, tex, quad, visible, opaque, stats);
            ++stats.drawn;
            continue;
        }
        if (!started || tex != batchTexture || opaque != batchOpaque || !SameClip(q.clip, batchClip)) {
            Flush(batchTexture, batchOpaque, stats);
            ApplyClip(q.clip, clipRect);
            batchTexture = tex;
            batchClip = q.clip;
            batchOpaque = opaque;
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
    if (target_) {
        FlushRaster();
        return;
    }
    Flush(batchTexture, batchOpaque, stats);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

template <class ToTarget>
bool RenderDevice::OnTarget(const QuadDraw& q, const ToTarget& toTarget, float fw, float fh) {
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const Vec2& corner : q.corners) {
        const SDL_FPoint p = toTarget(corner, q.space);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    TargetRect visible{0, 0, fw, fh};
    if (q.clip.enabled) {
        const SDL_Rect c = ClipOnTarget(q.clip, fh);
        visible = {std::max(0.0f, static_cast<float>(c.x)), std::max(0.0f, static_cast<float>(c.y)),
                   std::min(fw, static_cast<float>(c.x + c.w)), std::min(fh, static_cast<float>(c.y + c.h))};
    }
    return !visible.empty() && maxX > visible.x0 && maxY > visible.y0 && minX < visible.x1 && minY < visible.y1;
}

void RenderDevice::Raster(const QuadDraw& q, ClipPolygon& quad, const TargetRect& visible, bool opaque,
                          const Texture*& lastTexture, DrawStats& stats) {
    RasterTexture tex;
    if (q.texture) {
        const SDL_Surface* s = q.texture->surface();
        if (!s) return;
        tex = {static_cast<const std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4};
        const PixelRect& r = q.region;
        const float us[4] = {r.x, r.x, r.x + r.w, r.x + r.w}, vs[4] = {r.y + r.h, r.y, r.y, r.y + r.h};
        for (int i = 0; i < 4; ++i) quad.v[i].u = us[i], quad.v[i].v = vs[i];
    }
    // Whole pixels: a pixel is drawn when its centre is inside, and none outside the clip is.
    const TargetRect edges{std::floor(visible.x0), std::floor(visible.y0), std::ceil(visible.x1), std::ceil(visible.y1)};
    ClipPolygon shown;
    ClipToRect(quad, edges, shown);
    if (shown.n < 3) return;
    const SDL_Color c = ToColor(q.color);
    if (commands_.size() == commands_.capacity()) FlushRaster();
    commands_.emplace_back();
    if (!PrepareQuad(quad, shown, q.texture ? &tex : nullptr, q.region, {c.r, c.g, c.b, c.a}, opaque, target_->h, commands_.back())) {
        commands_.pop_back();
        return;
    }
    // What a renderer that batches by texture would have sent as one call.
    if (stats.drawn == 0 || q.texture != lastTexture) ++stats.batches;
    lastTexture = q.texture;
    ++stats.drawn;
}

void RenderDevice::FlushRaster() {
    if (commands_.empty() && !pendingClear_) return;
    // Bands of about 256 KB of target each.
    const int rows = std::max(8, (1 << 16) / std::max(1, target_->w));
    const int count = (target_->h + rows - 1) / rows;
    if (!share_) {
        std::atomic<int> next{0};
        RasterBands(rows, count, next);
    } else {
        {
            std::lock_guard lock(share_->mutex);
            share_->bandRows = rows, share_->bandCount = count;
            share_->nextBand = 0;
            ++share_->frame;
        }
        share_->wake.notify_one();
        RasterBands(rows, count, share_->nextBand);
        std::unique_lock lock(share_->mutex);
        share_->done.wait(lock, [this] { return share_->finished == share_->frame; });
    }
    pendingClear_.reset();
    commands_.clear();
}

void RenderDevice::RasterBands(int rows, int count, std::atomic<int>& next) {
    const RasterImage image{static_cast<std::uint32_t*>(target_->pixels), target_->w, target_->h, target_->pitch / 4};
    for (int band = next++; band < count; band = next++) {
        const int y = band * rows, end = std::min(image.height, y + rows);
        if (pendingClear_) {
            for (int r = y; r < end; ++r) {
                std::uint32_t* row = image.pixels + static_cast<std::ptrdiff_t>(r) * image.pitch;
                std::fill(row, row + image.width, *pendingClear_);
            }
        }
        for (const RasterCommand& c : commands_) RasterRows(image, c, y, end);
    }
}

int RenderDevice::BandWorker(void* self) {
    auto* d = static_cast<RenderDevice*>(self);
    BandShare& s = *d->share_;
    unsigned long long seen = 0;
    for (;;) {
        int rows = 0, count = 0;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return s.quit || s.frame != seen; });
            if (s.quit) return 0;
            seen = s.frame;
            rows = s.bandRows, count = s.bandCount;
        }
        d->RasterBands(rows, count, s.nextBand);
        {
            std::lock_guard lock(s.mutex);
            s.finished = seen;
        }
        s.done.notify_one();
    }
}

bool RenderDevice::ReadPixels(FrameImage& out) {
    const int w = width(), h = height();
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    if (target_) {
        FlushRaster();
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(target_->pixels) + y * target_->pitch);
            std::copy_n(row, w, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
        }
        return true;
    }
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.pixels.data(), w * 4) != 0) {
        Log::Error(std::string("The frame could not be read back: ") + SDL_GetError());
        out = {};
        return false;
    }
    return true;
}

}  // namespace engine::render_detail
