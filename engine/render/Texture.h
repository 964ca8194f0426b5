#pragma once
// An image in memory that sprites, text and interface quads draw from. The pixels stay on the
// CPU; each renderer uploads what it draws once and keeps it until the texture goes away.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine {

// A rectangle in texture pixels, origin at the top-left of the image (as sheet indexes give it).
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // nullptr when the file is missing or not an image.
    static std::unique_ptr<Texture> Load(const std::filesystem::path& file);
    // From rows of 0xAARRGGBB pixels, top row first.
    static std::unique_ptr<Texture> FromPixels(int width, int height, const std::vector<std::uint32_t>& argb);
    // Takes ownership of the surface (any format; converted to 32-bit ARGB).
    static std::unique_ptr<Texture> Adopt(SDL_Surface* surface);
    // An image of width x height whose pixels are decoded from `file` only once it is drawn (or
    // asked for): until then it costs no memory and surface() is null.
    static std::unique_ptr<Texture> OnDemand(std::filesystem::path file, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Unique for the run; renderers key their uploads by it.
    std::uint64_t id() const { return id_; }
    // Null while an on-demand texture's pixels are not decoded yet (or could not be).
    SDL_Surface* surface() const { return surface_; }
    bool resident() const { return surface_ != nullptr; }
    // For an on-demand texture: starts decoding its pixels on a worker thread unless under way,
    // and takes them once decoded, waiting for them when `wait`. True when the pixels are there.
    // An image that cannot be decoded, or is not the size it was announced as, is reported once
    // and stays without pixels.
    bool RequestPixels(bool wait = false) const;

private:
    explicit Texture(SDL_Surface* surface);
    Texture(std::filesystem::path file, int width, int height);
    mutable SDL_Surface* surface_;
    int width_;
    int height_;
    std::uint64_t id_;
    std::filesystem::path onDemandFile_;
    std::string onDemandKey_;  // the prefetch's name for the file, worked out once
    mutable bool failed_ = false;
};

namespace render_detail {
// The surface in 32-bit ARGB, taking it over (nullptr when it cannot be converted). A decoded
// image in byte order R, G, B, A is reordered where it lies rather than copied: a big sheet is
// never held twice while it is being loaded.
SDL_Surface* ToArgb(SDL_Surface* surface);
// Renderers hear when a texture goes away so they can drop its upload.
using TextureForgetter = void (*)(std::uint64_t id, void* context);
void AddTextureForgetter(TextureForgetter f, void* context);
void RemoveTextureForgetter(void* context);
}  // namespace render_detail

}  // namespace engine
