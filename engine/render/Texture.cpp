/*
 * Owns images as SDL surfaces in ARGB8888, made from files, from pixel arrays or from surfaces
 * handed over. Surfaces pass through ToArgb when adopted, so one pixel layout reaches the rest of
 * the code. An on-demand texture instead starts with just a file and a size, and RequestPixels
 * supplies its surface later. Each texture gets its own id, and its destructor passes that id to
 * the registered forgetters so that they can drop what they keep for it.
 */
#include "engine/render/Texture.h"

#include "engine/render/TexturePrefetch.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {

// A plain counter without a lock, so textures must not be constructed on two threads at once.
std::uint64_t g_nextTextureId = 1;
// Never destroyed: textures held by the resource store may go away after it at exit.
std::vector<std::pair<render_detail::TextureForgetter, void*>>& TextureForgetters() {
    static auto* f = new std::vector<std::pair<render_detail::TextureForgetter, void*>>;
    return *f;
}

}  // namespace

namespace render_detail {
// Takes ownership of the surface: the caller must go on with the result alone, which may be the
// same surface, a new one, or nullptr if the conversion fails.
SDL_Surface* ToArgb(SDL_Surface* surface) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_ARGB8888) return surface;
    // The pixels of a plain (not run-length encoded) RGBA32 surface are moved into a surface header
    // of the other format, swapping red and blue in each pixel: the freeing of the pixels (and how
    // they were allocated) goes with them.
    if (surface->format->format == SDL_PIXELFORMAT_RGBA32 && !(surface->flags & (SDL_PREALLOC | SDL_RLEACCEL)) &&
        !surface->locked && surface->pixels) {
        SDL_Surface* out =
            SDL_CreateRGBSurfaceWithFormatFrom(surface->pixels, surface->w, surface->h, 32, surface->pitch, SDL_PIXELFORMAT_ARGB8888);
        if (out) {
            for (int y = 0; y < surface->h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
                for (int x = 0; x < surface->w; ++x) {
                    const std::uint32_t p = row[x];  // bytes R, G, B, A: 0xAABBGGRR
                    // Alpha and green stay in place while red and blue trade places: 0x80332211
                    // becomes 0x80112233.
                    row[x] = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
                }
            }
            // The new header takes over freeing the pixels, and the alignment flag goes along so
            // that SDL frees them the way they were allocated. The old header is marked as not
            // owning them before it is freed; otherwise the pixels would be freed twice.
            out->flags = (out->flags & ~static_cast<Uint32>(SDL_PREALLOC)) | (surface->flags & SDL_SIMD_ALIGNED);
            surface->flags |= SDL_PREALLOC;
            SDL_FreeSurface(surface);
            return out;
        }
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    return converted;
}

void AddTextureForgetter(TextureForgetter f, void* context) { TextureForgetters().emplace_back(f, context); }
void RemoveTextureForgetter(void* context) {
    // Removes every registration made with this context, whatever its function.
    std::erase_if(TextureForgetters(), [context](const auto& e) { return e.second == context; });
}
}  // namespace render_detail

Texture::Texture(SDL_Surface* surface)
    : surface_(surface), width_(surface->w), height_(surface->h), id_(g_nextTextureId++) {}

// The key is computed from onDemandFile_ because file has already been moved from. This relies on
// onDemandFile_ being declared before onDemandKey_.
Texture::Texture(std::filesystem::path file, int width, int height)
    : surface_(nullptr),
      width_(width),
      height_(height),
      id_(g_nextTextureId++),
      onDemandFile_(std::move(file)),
      onDemandKey_(TexturePrefetch::KeyOf(onDemandFile_)) {}

std::unique_ptr<Texture> Texture::OnDemand(std::filesystem::path file, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return std::unique_ptr<Texture>(new Texture(std::move(file), width, height));
}

// Returns true once the pixels are here. False means either not yet or never: a failure sets
// failed_, after which the file is not tried or logged again.
bool Texture::RequestPixels(bool wait) const {
    if (surface_) return true;
    if (failed_ || onDemandFile_.empty()) return false;
    bool failed = false;
    SDL_Surface* s = TexturePrefetch::DecodeOnDemand(onDemandFile_, onDemandKey_, wait, failed);
    if (failed) {
        failed_ = true;
        Log::Error("Image missing or unreadable: " + onDemandFile_.string());
        return false;
    }
    // Neither pixels nor a failure: failed_ stays unset, so a later call asks again.
    if (!s) return false;
    // The size was given out before decoding, so an image of another size is refused rather than
    // drawn with rectangles that do not fit it.
    if (s->w != width_ || s->h != height_) {
        failed_ = true;
        Log::Error(onDemandFile_.string() + " is " + std::to_string(s->w) + "x" + std::to_string(s->h) + ", not the " +
                   std::to_string(width_) + "x" + std::to_string(height_) + " its index says; it is not drawn");
        SDL_FreeSurface(s);
        return false;
    }
    surface_ = s;
    return true;
}

Texture::~Texture() {
    // The forgetters run while the surface still exists.
    for (const auto& [forget, context] : TextureForgetters()) forget(id_, context);
    SDL_FreeSurface(surface_);
}

std::unique_ptr<Texture> Texture::Adopt(SDL_Surface* surface) {
    surface = render_detail::ToArgb(surface);
    if (!surface) return nullptr;
    return std::unique_ptr<Texture>(new Texture(surface));
}

std::unique_ptr<Texture> Texture::Load(const std::filesystem::path& file) {
    std::unique_ptr<Texture> t = TexturePrefetch::Take(file);
    // IMG_Load gives nullptr for an unreadable file, which Adopt passes through.
    if (!t) t = Adopt(IMG_Load(file.string().c_str()));
    if (t) TexturePrefetch::NoteLoaded(*t, file);
    return t;
}

std::unique_ptr<Texture> Texture::FromPixels(int width, int height, const std::vector<std::uint32_t>& argb) {
    // Multiplied as size_t, since the product of two large ints could overflow. Extra elements in
    // argb are ignored.
    if (width <= 0 || height <= 0 || argb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by pitch, as SDL may pad them beyond width * 4 bytes.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        std::copy_n(argb.begin() + static_cast<std::ptrdiff_t>(y) * width, width, row);
    }
    return Adopt(s);
}

}  // namespace engine
