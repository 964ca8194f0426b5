/*
 * Moves images between PNG files and plain byte buffers through temporary SDL surfaces, and
 * shrinks them in memory without SDL. Loading and saving report failure by returning false with a
 * message that starts with the path, and both free the surfaces they create on every way out.
 * Shrinking has no failure result: odd sizes are clamped.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "tools/artpack/Image.h"

namespace artpack {

bool LoadPng(const std::string& path, Image& out, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = path + ": cannot load image (" + IMG_GetError() + ")";
        return false;
    }
    // RGBA32 means the bytes lie in R, G, B, A order on any machine, which is the layout `Image`
    // uses. The conversion makes a new surface, so the loaded one can be freed before the result
    // is checked.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = path + ": cannot convert image to RGBA (" + SDL_GetError() + ")";
        return false;
    }
    // Assigned only after both SDL steps succeed, so a failed load leaves `out` as it was.
    out = Image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are copied one by one because a surface's pitch may be larger than width * 4.
        std::memcpy(out.Pixel(0, y), static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0) {
        error = path + ": refusing to save an empty image";
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = path + ": cannot create surface (" + SDL_GetError() + ")";
        return false;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch, image.Pixel(0, y),
                    static_cast<size_t>(image.width) * 4);
    }
    SDL_UnlockSurface(surface);
    const int rc = IMG_SavePNG(surface, path.c_str());
    // Freed before the result is tested, so success and failure share one release.
    SDL_FreeSurface(surface);
    if (rc != 0) {
        error = path + ": cannot write PNG (" + IMG_GetError() + ")";
        return false;
    }
    return true;
}

Image Downscale(const Image& source, int width, int height) {
    // Sizes are limited to between 1 and the source's own, so nothing is enlarged; an empty source
    // yields a single transparent pixel.
    width = std::clamp(width, 1, std::max(1, source.width));
    height = std::clamp(height, 1, std::max(1, source.height));
    Image out(width, height);
    // Source pixels per output pixel, at least 1 for a source that is not empty. Shrinking 5 to 2
    // gives 2.5: output 0 covers 0 to 2.5, taking pixels 0 and 1 whole and half of pixel 2.
    const double sx = double(source.width) / width;
    const double sy = double(source.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double acc[4] = {0, 0, 0, 0};
            double total = 0;
            // Adding 0.999999 before truncating rounds the end up, so 2.5 becomes 3, while a tiny
            // rounding excess over a whole number adds no extra row.
            for (int yy = int(y0); yy < std::min(source.height, int(y1 + 0.999999)); ++yy) {
                const double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
                if (wy <= 0) continue;
                for (int xx = int(x0); xx < std::min(source.width, int(x1 + 0.999999)); ++xx) {
                    const double wx = std::min<double>(xx + 1, x1) - std::max<double>(xx, x0);
                    if (wx <= 0) continue;
                    const std::uint8_t* p = source.Pixel(xx, yy);
                    const double w = wx * wy;
                    const double a = p[3] / 255.0;
                    // Colour is weighted by alpha as well as area. An opaque red pixel averaged
                    // with a transparent one keeps red 255, and its alpha becomes 128.
                    acc[0] += p[0] * a * w;
                    acc[1] += p[1] * a * w;
                    acc[2] += p[2] * a * w;
                    acc[3] += a * w;
                    total += w;
                }
            }
            std::uint8_t* q = out.Pixel(x, y);
            // Fully transparent areas have no colour to recover, and dividing by `acc[3]` would
            // divide by zero.
            if (total <= 0 || acc[3] <= 0) {
                q[0] = q[1] = q[2] = q[3] = 0;
                continue;
            }
            // Dividing by the summed alpha undoes the premultiplication; adding 0.5 rounds to
            // nearest when the value is truncated to a byte.
            for (int c = 0; c < 3; ++c) q[c] = std::uint8_t(std::clamp(acc[c] / acc[3] + 0.5, 0.0, 255.0));
            q[3] = std::uint8_t(std::clamp(acc[3] / total * 255.0 + 0.5, 0.0, 255.0));
        }
    }
    return out;
}

}  // namespace artpack
