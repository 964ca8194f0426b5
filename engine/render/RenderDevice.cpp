#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/render/QuadClip.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/Text.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The canvas's pixels are red, green, blue, alpha bytes; a view of the program's memory becomes
// them in one copy by the browser.
// clang-format off
EM_JS(int, flapstrike_put_frame, (const void* pixels, int w, int h), {
  var canvas = Module["canvas"];
  if (!canvas || canvas.width !== w || canvas.height !== h) return 0;
  var ctx = canvas.getContext("2d");
  if (!ctx) return 0;
  ctx.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h), 0, 0);
  return 1;
});
// clang-format on
#endif

namespace engine::render_detail {

SDL_Color ToColor(const Vec4& c) {
    // Clamping first keeps the cast in range; 0.5 becomes 127.5 and rounds to 128.
    auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

namespace {

// The clip in target pixels (y down), widened to whole pixels.
SDL_Rect ClipOnTarget(const ClipRect& clip, float fh) {
    // The top edge comes from max.y because y flips: on a target 720 high, a clip reaching up to y
    // = 700 starts at row 20.
    return {static_cast<int>(std::floor(clip.min.x)), static_cast<int>(std::floor(fh - clip.max.y)),
            std::max(0, static_cast<int>(std::ceil(clip.max.x - clip.min.x))),
            std::max(0, static_cast<int>(std::ceil(clip.max.y - clip.min.y)))};
}

}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::CreateOffscreen(int width, int height, std::string& error) {
    // A size of zero or less becomes one pixel. Four bytes per pixel let the raster code address
    // the surface as 32-bit words.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        error = SDL_GetError();
        // No device owns the surface yet, so it is released here; on success the device takes over
        // both the renderer and the surface.
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<RenderDevice>(r, surface);
}

RenderDevice::RenderDevice(SDL_Renderer* renderer, SDL_Surface* target) : renderer_(renderer), target_(target) {
    AddTextureForgetter(&RenderDevice::Forget, this);
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // SDL's software renderer fills triangles pixel by pixel of their bounding boxes and blends
    // through a second copy of every texture: ours draws the same pictures several times faster.
    rasters_ = target_ || software_;
    vertices_.reserve(4096);
    indices_.reserve(6144);
    if (rasters_) {
        commands_.reserve(2048);
        StartBands();
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderDevice::~RenderDevice() {
    StopBands();
    RemoveTextureForgetter(this);
    EndRasterFrame();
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
    for (std::optional<BackdropKey>* b : {&d->frameBackdrop_, &d->lastBackdrop_, &d->keptBackdrop_}) {
        if (*b && (*b)->texture == id) b->reset();
    }
}

std::size_t RenderDevice::RegionHash::operator()(const RegionKey& k) const {
    std::size_t h = std::hash<std::uint64_t>()(k.texture);
    for (int v : {k.x0, k.y0, k.x1, k.y1}) h = h * 1000003u ^ std::hash<int>()(v);
    return h;
}

// Scans a region's alpha once and remembers whether it is fully opaque and which box holds its
// visible texels. The key rounds the region outwards to whole texels, so regions that differ only
// by fractions within the same texels share one scan.
const RenderDevice::RegionInfo& RenderDevice::InfoOf(const Texture& t, const PixelRect& r) {
    const RegionKey key{t.id(), static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                        static_cast<int>(std::ceil(r.x + r.w)), static_cast<int>(std::ceil(r.y + r.h))};
    if (auto it = regions_.find(key); it != regions_.end()) return it->second;
    RegionInfo info;
    const SDL_Surface* s = t.surface();
    if (s) {
        const int x0 = std::max(0, key.x0), y0 = std::max(0, key.y0), x1 = std::min(s->w, key.x1), y1 = std::min(s->h, key.y1);
        info.opaque = x0 < x1 && y0 < y1;
        // The box starts inside out, so the first visible texel sets all four sides. If every
        // texel scanned is transparent it stays that way and counts as empty.
        info.x0 = x1, info.y0 = y1, info.x1 = x0, info.y1 = y0;
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t a = row[x] >> 24;
                if (a != 255) info.opaque = false;
                if (a == 0) continue;
                // The right and bottom ends are exclusive, hence the + 1.
                info.x0 = std::min(info.x0, x), info.x1 = std::max(info.x1, x + 1);
                info.y0 = std::min(info.y0, y), info.y1 = std::max(info.y1, y + 1);
            }
        }
        info.empty = info.x0 >= info.x1 || info.y0 >= info.y1;
    }
    return regions_.emplace(key, info).first->second;
}

// Shrinks the quad and its region together to the visible texels, so the picture stays in place
// while fewer pixels are blended. Returns false when there is nothing to draw. For a 100 x 50
// region with content at x 20 to 60 and y 10 to 50, s runs from 0.2 to 0.6 and t from 0 to 0.8:
// the bottom edge stays and the top fifth goes.
bool RenderDevice::TrimToContent(QuadDraw& q, const RegionInfo& info) {
    if (info.empty) return false;
    const PixelRect r = q.region;
    if (r.w <= 0 || r.h <= 0) return false;
    const float x0 = std::max(static_cast<float>(info.x0), r.x), x1 = std::min(static_cast<float>(info.x1), r.x + r.w);
    const float y0 = std::max(static_cast<float>(info.y0), r.y), y1 = std::min(static_cast<float>(info.y1), r.y + r.h);
    if (!(x0 < x1 && y0 < y1)) return false;
    // Nothing to trim: the corners are left exactly as they were, without rounding from a
    // recalculation.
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

// Uploads on first use and returns the cached copy afterwards. The result can be null, and Draw
// then skips the quad.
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
    if (rasters_ && BeginRasterFrame()) {
        // Cleared band by band as the frame is drawn, while each band is in the cache.
        pendingClear_ = static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
                        static_cast<std::uint32_t>(c.g) << 8 | c.b;
        return;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

// Every quad goes through the one preparation and then to the target's sink: our rasteriser for a
// surface we draw into, SDL's renderer otherwise.
void RenderDevice::Draw(RenderQueue& queue, const View& view, DrawStats& stats) {
    const Projection to{view, static_cast<float>(width()), static_cast<float>(height())};
    clipKnown_ = false;
    const Texture* lastTexture = nullptr;
    RendererBatch batch;
    const auto& order = queue.Sorted();
    stats.items = order.size();
    PreparedQuad p;
    const bool raster = rasters_ && BeginRasterFrame();
    for (std::uint32_t index : order) {
        if (!Prepare(queue, queue.items()[index], to, p)) continue;
        if (raster) {
            RasterSink(p, lastTexture, stats);
        } else {
            RendererSink(p, batch, stats);
        }
    }
    if (raster) {
        stats.backdropKept = frameBackdrop_ && frameBackdrop_ == keptBackdrop_;
        FlushRaster();
        return;
    }
    Flush(batch.texture, batch.opaque, stats);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

SDL_FPoint Projection::operator()(Vec2 p, RenderSpace space) const {
    if (space == RenderSpace::World) {
        const Vec2 d = p - view.center;
        p = {fw * 0.5f + glm::dot(d, view.right) * view.pixelsPerUnit, fh * 0.5f + glm::dot(d, view.up) * view.pixelsPerUnit};
    }
    return {p.x, fh - p.y};
}

bool RenderDevice::Prepare(RenderQueue& queue, const RenderQueue::Item& item, const Projection& toTarget, PreparedQuad& out) {
    const View& view = toTarget.view;
    const float fw = toTarget.fw, fh = toTarget.fh;
    QuadDraw& q = out.q;
    q = item.quad;
    if (q.space == RenderSpace::World && !view.valid) return false;
    if (item.isText) {
        const Font* font = FontByPath(queue.FontOf(item));
        if (!font) return false;
        const TextImage img = RenderText(*font, queue.TextOf(item), static_cast<int>(std::lround(item.pixelSize)), item.bold);
        if (!img.texture) return false;
        const float unit = q.space == RenderSpace::World ? 1.0f / view.pixelsPerUnit : 1.0f;
        const Vec2 tl = q.corners[1];
        const float tw = static_cast<float>(img.width) * unit, th = static_cast<float>(img.height) * unit;
        q.corners[0] = tl + Vec2(0, -th);
        q.corners[2] = tl + Vec2(tw, 0);
        q.corners[3] = tl + Vec2(tw, -th);
        q.texture = img.texture;
        q.region = {0, 0, static_cast<float>(img.width), static_cast<float>(img.height)};
    }
    out.opaque = q.color.a >= 1.0f && !q.texture;
    // A texture decoded on demand is asked for once a quad of it is on the target: drawn into a
    // window it shows once decoded (no frame waits for it), offscreen frames wait for it.
    if (q.texture && !q.texture->resident()) {
        if (!OnTarget(q, toTarget) || !q.texture->RequestPixels(target_ != nullptr)) return false;
    }
    if (q.texture && !item.isText) {
        // A trimmed sprite: only what its sheet holds of the region is looked at (its margins are
        // transparent), and the quad is cut once, to the visible pixels of that.
        PixelRect held = q.region;
        if (q.content.w > 0) {
            const float x0 = std::max(held.x, q.content.x), x1 = std::min(held.x + held.w, q.content.x + q.content.w);
            const float y0 = std::max(held.y, q.content.y), y1 = std::min(held.y + held.h, q.content.y + q.content.h);
            if (!(x0 < x1 && y0 < y1)) return false;
            held = {x0, y0, x1 - x0, y1 - y0};
        }
        const RegionInfo& info = InfoOf(*q.texture, held);
        if (!TrimToContent(q, info)) return false;
        out.opaque = q.color.a >= 1.0f && info.opaque;
    }
    ClipPolygon& quad = out.quad;
    quad.n = 4;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    bool finite = true;
    for (int i = 0; i < 4; ++i) {
        const SDL_FPoint p = toTarget(q.corners[i], q.space);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        quad.v[i] = ClipVertex{};
        quad.v[i].x = p.x, quad.v[i].y = p.y;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    TargetRect& visible = out.visible;
    visible = {0, 0, fw, fh};
    out.clipRect = {};
    if (q.clip.enabled) {
        out.clipRect = ClipOnTarget(q.clip, fh);
        const SDL_Rect& clipRect = out.clipRect;
        visible.x0 = std::max(visible.x0, static_cast<float>(clipRect.x));
        visible.y0 = std::max(visible.y0, static_cast<float>(clipRect.y));
        visible.x1 = std::min(visible.x1, static_cast<float>(clipRect.x + clipRect.w));
        visible.y1 = std::min(visible.y1, static_cast<float>(clipRect.y + clipRect.h));
    }
    // Touching the edge is not showing: a neighbour exactly one screen away is skipped.
    return finite && !visible.empty() && maxX > visible.x0 && maxY > visible.y0 && minX < visible.x1 && minY < visible.y1;
}

bool RenderDevice::OnTarget(const QuadDraw& q, const Projection& toTarget) {
    const float fw = toTarget.fw, fh = toTarget.fh;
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

void RenderDevice::Present() {
    if (frameLocked_) {
        FlushRaster();
        const bool copy = !frameSurface_;
#if defined(__EMSCRIPTEN__)
        if (copy && PutFrameOnPage()) {
            EndRasterFrame();
            return;
        }
#endif
        EndRasterFrame();
        if (copy) SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

bool RenderDevice::PutFrameOnPage() {
#if defined(__EMSCRIPTEN__)
    const int w = image_.width, h = image_.height;
    // The locked frame's rows are whole (a streaming texture's are): turned into the canvas's
    // byte order where they lie, they go to the page as they are. Nothing later reads them, as a
    // locked texture's pixels are drawn afresh every frame.
    if (w <= 0 || h <= 0 || image_.pitch != w) return false;
    std::uint32_t* pixels = image_.pixels;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (std::size_t i = 0; i < count; ++i) {
        // 0xAARRGGBB to the bytes R, G, B, A, opaque: the page would otherwise blend the frame
        // with what lies under the canvas.
        const std::uint32_t p = pixels[i];
        pixels[i] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
    }
    if (flapstrike_put_frame(pixels, w, h) != 0) return true;
    // Back to the texture's own order for SDL's present.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        pixels[i] = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
    }
    return false;
#else
    return false;
#endif
}

void RenderDevice::DropFrame() {
    commands_.clear();
    pendingClear_.reset();
    coveredCount_ = 0;
    frameBackdrop_.reset();
    EndRasterFrame();
}

void RenderDevice::EndRasterFrame() {
    if (!frameLocked_) return;
    if (frameSurface_) {
        if (SDL_MUSTLOCK(frameSurface_)) SDL_UnlockSurface(frameSurface_);
        frameSurface_ = nullptr;
    } else {
        SDL_UnlockTexture(frame_);
    }
    frameLocked_ = false;
}

bool RenderDevice::BeginRasterFrame() {
    if (target_) {
        image_ = {static_cast<std::uint32_t*>(target_->pixels), target_->w, target_->h, target_->pitch / 4};
        return true;
    }
    if (frameLocked_) return true;
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return false;
    // SDL's software renderer draws into the window's surface and presents it as it is: drawn there
    // straight away, a frame is not copied once more on its way to the screen.
    if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (s && s->w == w && s->h == h && s->pitch % 4 == 0 &&
            (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888)) {
            if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
            image_ = {static_cast<std::uint32_t*>(s->pixels), w, h, s->pitch / 4};
            frameSurface_ = s;
            frameLocked_ = true;
            return true;
        }
    }
    int fw = 0, fh = 0;
    if (frame_ && (SDL_QueryTexture(frame_, nullptr, nullptr, &fw, &fh) != 0 || fw != w || fh != h)) {
        SDL_DestroyTexture(frame_);
        frame_ = nullptr;
    }
    if (!frame_) {
        // In the window's own layout when it is ours with the alpha byte ignored: the copy to the
        // screen is then a plain copy of rows.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_); window && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) {
            format = SDL_PIXELFORMAT_RGB888;
        }
        frame_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!frame_) {
            // SDL's renderer draws the window then, as it would with a GPU.
            Log::Warning(std::string("The window is drawn by SDL's software renderer: no frame texture: ") + SDL_GetError());
            rasters_ = false;
            return false;
        }
        SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) != 0) {
        Log::Warning(std::string("The window is drawn by SDL's software renderer: the frame texture cannot be written: ") +
                     SDL_GetError());
        rasters_ = false;
        return false;
    }
    image_ = {static_cast<std::uint32_t*>(pixels), w, h, pitch / 4};
    frameLocked_ = true;
    return true;
}

bool RenderDevice::ReadPixels(FrameImage& out) {
    const int w = width(), h = height();
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    // A window's frame is read from our rasteriser while it is being drawn, a notice from the renderer.
    if ((target_ || frameLocked_) && BeginRasterFrame()) {
        FlushRaster();
        const int rows = std::min(h, image_.height), cols = std::min(w, image_.width);
        for (int y = 0; y < rows; ++y) {
            const std::uint32_t* row = image_.pixels + static_cast<std::ptrdiff_t>(y) * image_.pitch;
            std::copy_n(row, cols, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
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
