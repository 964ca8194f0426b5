#pragma once
// Internal to the render layer: an SDL renderer (a window's, or a software one drawing into a
// surface) with the textures it has uploaded, and the drawing of a sorted render queue. Where the
// renderer is SDL's software one (offscreen, or a window on a machine without a GPU driver), the
// frame is drawn by our own rasteriser instead: into the offscreen surface, or into the window's
// surface that the renderer presents (a streaming texture it copies there, where the surface's
// layout is not ours).
#include <SDL.h>

#include <array>
#include <atomic>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/QuadClip.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/SoftRaster.h"

namespace engine {
class Font;
struct FrameImage;
}  // namespace engine

namespace engine::render_detail {

// How world units land on the target: the main camera's view.
struct View {
    bool valid = false;
    Vec2 center{0, 0};
    Vec2 right{1, 0};
    Vec2 up{0, 1};
    float pixelsPerUnit = 100;
};

// Target pixels (y down) of a point in world or screen space.
struct Projection {
    const View& view;
    float fw = 0, fh = 0;  // the target's size
    SDL_FPoint operator()(Vec2 p, RenderSpace space) const;
};

// A queue item made ready for a sink: text laid out as a quad, trimmed to its visible texels,
// placed on the target and culled against the target and its clip.
struct PreparedQuad {
    QuadDraw q;
    ClipPolygon quad;  // corners bottom-left, top-left, top-right, bottom-right on the target
    TargetRect visible;
    SDL_Rect clipRect{};  // the clip on the target, when q.clip is enabled
    bool opaque = false;  // drawn without blending
};

SDL_Color ToColor(const Vec4& c);

struct DrawStats {
    std::size_t items = 0;
    std::size_t drawn = 0;  // after culling
    std::size_t batches = 0;
    double pixels = 0;  // covered by the quads our rasteriser drew, overdraw counted
    bool backdropKept = false;  // the backdrop's rows were copied from the one kept
};

class RenderDevice {
public:
    // Draws into a fresh surface of that size; nullptr (error set) when SDL cannot make one.
    static std::unique_ptr<RenderDevice> CreateOffscreen(int width, int height, std::string& error);
    // Takes the renderer (and the surface it draws into, if any).
    RenderDevice(SDL_Renderer* renderer, SDL_Surface* target);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    int width() const;
    int height() const;

    // Our rasteriser draws from the textures' own pixels; a renderer's textures are uploaded.
    bool needsUpload() const { return !rasters_; }
    // Whether frames are drawn by our rasteriser (offscreen, or a window without a GPU renderer).
    bool rasters() const { return rasters_; }
    // Shows the frame drawn since the last present.
    void Present();
    // Forgets the frame drawn so far, for a picture drawn with the renderer itself (a notice).
    void DropFrame();
    void Upload(const Texture& t) { TextureFor(t); }
    void Clear(const Vec4& color);
    void Draw(RenderQueue& queue, const View& view, DrawStats& stats);
    bool ReadPixels(FrameImage& out);

private:
    // A part of a texture; the key of what is known about its pixels.
    struct RegionKey {
        std::uint64_t texture;
        int x0, y0, x1, y1;  // whole texels, end exclusive
        bool operator==(const RegionKey&) const = default;
    };
    struct RegionHash {
        std::size_t operator()(const RegionKey& k) const;
    };

    static void Forget(std::uint64_t id, void* self);
    SDL_Texture* TextureFor(const Texture& t);
    void Flush(SDL_Texture* texture, bool opaque, DrawStats& stats);
    void ApplyClip(const ClipRect& clip, const SDL_Rect& onTarget);
    // What a region's pixels are, worked out once per region: fully opaque ones are drawn without
    // blending, and only the box around the visible pixels is drawn at all.
    struct RegionInfo {
        bool opaque = false;
        bool empty = true;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // texels with any alpha, end exclusive
    };
    const RegionInfo& InfoOf(const Texture& t, const PixelRect& r);
    // Whether any of the quad's bounding box lies on the target, inside its clip.
    static bool OnTarget(const QuadDraw& q, const Projection& toTarget);
    // False when the item shows nothing (no font, no visible pixels, off the target).
    bool Prepare(RenderQueue& queue, const RenderQueue::Item& item, const Projection& toTarget, PreparedQuad& out);
    // Shrinks a quad and its region to the region's visible pixels; false when there are none.
    static bool TrimToContent(QuadDraw& q, const RegionInfo& info);
    // A quad that stands upright and unmirrored on the target is drawn as a rectangle copy: the
    // software renderer blits those many times faster than it fills triangles.
    static bool IsUprightRect(const ClipPolygon& quad);
    // The offscreen target is drawn on the CPU straight from the textures' own pixels (RasterSink.cpp).
    void RasterSink(PreparedQuad& p, const Texture*& lastTexture, DrawStats& stats);
    // Where the frame is drawn: the offscreen surface, or the window's streaming texture locked
    // for the frame (made again when the window's size changed). False when there is none.
    bool BeginRasterFrame();
    void EndRasterFrame();
    // In the browser: the drawn frame put on the page's 2D canvas in the canvas's byte order, in
    // place of SDL's present, which converts it twice and sets each alpha byte in script. False
    // when the canvas cannot take it (another size, no 2D context); SDL presents it then.
    bool PutFrameOnPage();
    static bool CoversTarget(const ClipPolygon& quad, const TargetRect& visible, const RasterImage& image);
    // A backdrop: an opaque quad over the whole target whose rows are not plain copies of its
    // texels (art scaled to a screen it was not made for, turned or tinted). What it draws follows
    // from these alone; drawn the same two frames running it is kept at the target's size, and
    // later frames copy its rows instead of sampling the texture again.
    struct BackdropKey {
        std::uint64_t texture = 0;
        double ux = 0, uy = 0, uc = 0, vx = 0, vy = 0, vc = 0;
        int rx0 = 0, rx1 = 0, ry0 = 0, ry1 = 0;
        int width = 0, height = 0;
        std::uint32_t tint = 0;
        bool operator==(const BackdropKey&) const = default;
    };
    std::optional<BackdropKey> BackdropOf(const RasterCommand& c, const Texture* texture) const;
    void StartBands();
    void StopBands();
    void FlushRaster();
    // Draws bands of `rows` rows, taking the next one from `next`, until all `count` are drawn.
    void RasterBands(int rows, int count, std::atomic<int>& next);
    static int BandWorker(void* self);
    // A renderer's quads are batched while texture, blending and clip stay the same (RendererSink.cpp).
    struct RendererBatch {
        SDL_Texture* texture = nullptr;
        ClipRect clip;
        bool opaque = false;
        bool started = false;
    };
    void RendererSink(PreparedQuad& p, RendererBatch& batch, DrawStats& stats);
    void Copy(const QuadDraw& q, SDL_Texture* tex, const ClipPolygon& quad, const TargetRect& visible, bool opaque,
              DrawStats& stats);

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    bool software_ = false;
    bool rasters_ = false;
    RasterImage image_;
    // A window's frame while our rasteriser draws it: its surface, or else a streaming texture.
    SDL_Surface* frameSurface_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    bool frameLocked_ = false;
    ClipRect appliedClip_;
    bool clipKnown_ = false;
    std::unordered_map<std::uint64_t, SDL_Texture*> textures_;
    std::unordered_map<RegionKey, RegionInfo, RegionHash> regions_;
    std::optional<std::uint32_t> pendingClear_;
    // The columns opaque quads of the target's full height have overwritten since the clear, sorted
    // and merged: a sky that wraps sideways is drawn in two pieces, which hide the clear together.
    struct Columns {
        int x0, x1;
    };
    std::array<Columns, 4> covered_{};
    int coveredCount_ = 0;
    void Overwrote(const RasterCommand& c);
    std::vector<RasterCommand> commands_;
    enum class BackdropUse { None, Keep, Copy };  // for the commands being drawn: the first is a backdrop
    std::optional<BackdropKey> frameBackdrop_;  // the first command's, when it is one
    std::optional<BackdropKey> lastBackdrop_;   // the one drawn before it
    std::optional<BackdropKey> keptBackdrop_;   // the one backdrop_ holds
    std::vector<std::uint32_t> backdrop_;
    BackdropUse backdropUse_ = BackdropUse::None;
    // A second thread takes bands of the offscreen frame on machines with more than one core.
    struct BandShare;
    struct BandShareDeleter {
        void operator()(BandShare* s) const;
    };
    std::unique_ptr<BandShare, BandShareDeleter> share_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine::render_detail
