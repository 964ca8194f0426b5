// The offscreen sink: each prepared quad becomes a command of our own rasteriser, and the frame is
// drawn band by band when it is read or the command list is full, one band at a time per thread.
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/render/SoftRaster.h"

namespace engine::render_detail {

struct RenderDevice::BandShare {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::atomic<int> nextBand{0};
    int bandRows = 8, bandCount = 0;
    unsigned long long frame = 0, finished = 0;  // frames handed to the worker and done by it
    bool quit = false;
    SDL_Thread* thread = nullptr;
};

void RenderDevice::BandShareDeleter::operator()(BandShare* s) const { delete s; }

void RenderDevice::StartBands() {
    if (std::thread::hardware_concurrency() <= 1) return;
    share_.reset(new BandShare);
    share_->thread = SDL_CreateThread(&RenderDevice::BandWorker, "raster bands", this);
    if (!share_->thread) share_.reset();
}

void RenderDevice::StopBands() {
    if (!share_) return;
    {
        std::lock_guard lock(share_->mutex);
        share_->quit = true;
    }
    share_->wake.notify_one();
    SDL_WaitThread(share_->thread, nullptr);
    share_.reset();
}

void RenderDevice::RasterSink(PreparedQuad& p, const Texture*& lastTexture, DrawStats& stats) {
    const QuadDraw& q = p.q;
    ClipPolygon& quad = p.quad;
    const TargetRect& visible = p.visible;
    const bool opaque = p.opaque;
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
    if (!PrepareQuad(quad, shown, q.texture ? &tex : nullptr, q.region, {c.r, c.g, c.b, c.a}, opaque, image_.height, commands_.back())) {
        commands_.pop_back();
        return;
    }
    stats.pixels += commands_.back().area;
    if (pendingClear_) Overwrote(commands_.back());
    // An opaque quad over the whole target (a sky, a full-screen panel) hides every quad before it
    // and the clear: none of them is drawn.
    if (commands_.back().copy && CoversTarget(quad, visible, image_)) {
        for (auto it = commands_.begin(); it + 1 != commands_.end(); ++it) stats.pixels -= it->area;
        commands_.erase(commands_.begin(), commands_.end() - 1);
        pendingClear_.reset();
        frameBackdrop_ = BackdropOf(commands_.front(), q.texture);
    }
    // What a renderer that batches by texture would have sent as one call.
    if (stats.drawn == 0 || q.texture != lastTexture) ++stats.batches;
    lastTexture = q.texture;
    ++stats.drawn;
}

void RenderDevice::Overwrote(const RasterCommand& c) {
    Columns add{};
    if (!OverwritesColumns(c, image_, add.x0, add.x1)) return;
    // Merged with every span it touches or overlaps; the rest stay in order around it.
    std::array<Columns, 4> merged{};
    int n = 0;
    bool placed = false;
    for (int i = 0; i < coveredCount_; ++i) {
        const Columns& s = covered_[static_cast<std::size_t>(i)];
        if (s.x1 < add.x0 || s.x0 > add.x1) {
            if (!placed && s.x0 > add.x1) {
                if (n == static_cast<int>(merged.size())) return;  // too scattered to follow: the clear stays
                merged[static_cast<std::size_t>(n++)] = add;
                placed = true;
            }
            if (n == static_cast<int>(merged.size())) return;
            merged[static_cast<std::size_t>(n++)] = s;
        } else {
            add = {std::min(add.x0, s.x0), std::max(add.x1, s.x1)};
        }
    }
    if (!placed) {
        if (n == static_cast<int>(merged.size())) return;
        merged[static_cast<std::size_t>(n++)] = add;
    }
    covered_ = merged;
    coveredCount_ = n;
    if (n == 1 && covered_[0].x0 == 0 && covered_[0].x1 == image_.width) pendingClear_.reset();
}

bool RenderDevice::CoversTarget(const ClipPolygon& quad, const TargetRect& visible, const RasterImage& image) {
    // Corners bottom-left, top-left, top-right, bottom-right, y down: each edge of a convex quad
    // lying beyond its side of the target leaves every pixel of it inside.
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    const ClipVertex* c = quad.v;
    const bool seen = visible.x0 <= 0 && visible.y0 <= 0 && visible.x1 >= w && visible.y1 >= h;
    return seen && quad.n == 4 && std::max(c[0].x, c[1].x) <= 0 && std::min(c[2].x, c[3].x) >= w &&
           std::max(c[1].y, c[2].y) <= 0 && std::min(c[0].y, c[3].y) >= h;
}

std::optional<RenderDevice::BackdropKey> RenderDevice::BackdropOf(const RasterCommand& c, const Texture* texture) const {
    if (!texture || CopiesRowsOfTexels(c)) return std::nullopt;
    const std::uint32_t tint = static_cast<std::uint32_t>(c.tint.a) << 24 | static_cast<std::uint32_t>(c.tint.r) << 16 |
                               static_cast<std::uint32_t>(c.tint.g) << 8 | c.tint.b;
    return BackdropKey{texture->id(), c.ux, c.uy, c.uc, c.vx, c.vy, c.vc, c.rx0, c.rx1, c.ry0, c.ry1, image_.width, image_.height, tint};
}

void RenderDevice::FlushRaster() {
    if (commands_.empty() && !pendingClear_) return;
    backdropUse_ = BackdropUse::None;
    if (frameBackdrop_) {
        if (keptBackdrop_ == frameBackdrop_) {
            backdropUse_ = BackdropUse::Copy;
        } else if (lastBackdrop_ == frameBackdrop_) {
            // Only a backdrop that stands still is kept: one that moves would cost a copy a frame.
            keptBackdrop_.reset();
            backdrop_.resize(static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height));
            backdropUse_ = BackdropUse::Keep;
        }
        lastBackdrop_ = frameBackdrop_;
    }
    // Bands of about 256 KB of target each.
    const int rows = std::max(8, (1 << 16) / std::max(1, image_.width));
    const int count = (image_.height + rows - 1) / rows;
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
    if (backdropUse_ == BackdropUse::Keep) keptBackdrop_ = frameBackdrop_;
    backdropUse_ = BackdropUse::None;
    frameBackdrop_.reset();
    pendingClear_.reset();
    coveredCount_ = 0;
    commands_.clear();
}

void RenderDevice::RasterBands(int rows, int count, std::atomic<int>& next) {
    const RasterImage image = image_;
    for (int band = next++; band < count; band = next++) {
        const int y = band * rows, end = std::min(image.height, y + rows);
        auto rowOf = [&image](int r) { return image.pixels + static_cast<std::ptrdiff_t>(r) * image.pitch; };
        auto keptRow = [this, &image](int r) { return backdrop_.data() + static_cast<std::ptrdiff_t>(r) * image.width; };
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * sizeof(std::uint32_t);
        std::size_t first = 0;
        if (backdropUse_ == BackdropUse::Copy) {
            for (int r = y; r < end; ++r) std::memcpy(rowOf(r), keptRow(r), rowBytes);
            first = 1;
        } else if (pendingClear_) {
            for (int r = y; r < end; ++r) std::fill(rowOf(r), rowOf(r) + image.width, *pendingClear_);
        }
        for (std::size_t i = first; i < commands_.size(); ++i) {
            RasterRows(image, commands_[i], y, end);
            if (i == 0 && backdropUse_ == BackdropUse::Keep) {
                for (int r = y; r < end; ++r) std::memcpy(keptRow(r), rowOf(r), rowBytes);
            }
        }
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

}  // namespace engine::render_detail
