#pragma once
// Internal to the render layer: an SDL renderer (a window's, or a software one drawing into a
// surface) with the textures it has uploaded, and the drawing of a sorted render queue.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/RenderQueue.h"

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

struct DrawStats {
    std::size_t items = 0;
    std::size_t drawn = 0;  // after culling
    std::size_t batches = 0;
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

    void Clear(const Vec4& color);
    void Draw(RenderQueue& queue, const View& view, DrawStats& stats);
    bool ReadPixels(FrameImage& out);

private:
    static void Forget(std::uint64_t id, void* self);
    SDL_Texture* TextureFor(const Texture& t);
    void Flush(SDL_Texture* texture, DrawStats& stats);

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    std::unordered_map<std::uint64_t, SDL_Texture*> textures_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine::render_detail
