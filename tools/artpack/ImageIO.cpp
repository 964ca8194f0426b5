/*
 * Moves images between PNG files and memory, and shrinks them. Loading lets SDL_image decode and
 * then brings any pixel format to the one RGBA layout the Image type uses. Saving assembles the
 * whole PNG in memory, with zlib doing the compression and checksums, and writes it in one go.
 * Both report failure by returning false with a message that starts with the path. Downscaling
 * touches neither files nor SDL and works on plain pixel arrays.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/artpack/Image.h"

namespace artpack {

// The output is assigned only after decoding and conversion have both succeeded, so on failure the
// caller's image keeps its old content.
bool LoadPng(const std::string& path, Image& out, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = path + ": cannot load image (" + IMG_GetError() + ")";
        return false;
    }
    // RGBA32 means the byte order R, G, B, A on any machine, which lets rows be copied as they
    // are. The conversion returns a new surface, so the loaded one can be freed at once, even if
    // it failed.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = path + ": cannot convert image to RGBA (" + SDL_GetError() + ")";
        return false;
    }
    out = Image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Rows are copied one at a time because the surface's pitch may be larger than width * 4.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(out.Pixel(0, y), static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

namespace {

// PNG integers have the high byte first: 1280, or 0x500, is written as 00 00 05 00.
void PngPutBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The length counts the data alone, while the checksum covers the type and the data, hence the 4
// added to the size below.
void PngPutChunk(std::string& out, const char type[4], const std::string& data) {
    PngPutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    // Taken only after both appends, since growing the string may move its buffer.
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    PngPutBigEndian(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(4 + data.size()))));
}

}  // namespace

// Written here rather than by SDL_image: the sheets are on the path to the game's first frame, and
// rows without a filter, deflated at a low level, decode in about a third of the time of the
// library's adaptive filters at its default level, for files some 40% larger.
bool SavePng(const std::string& path, const Image& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0) {
        error = path + ": refusing to save an empty image";
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::string raw;
    // Every row has one extra byte in front for its filter type, so a 2 x 2 image makes 2 * (1 +
    // 8) = 18 bytes.
    raw.reserve((row + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back('\0');  // filter type None
        raw.append(reinterpret_cast<const char*>(image.Pixel(0, y)), row);
    }
    // This is the worst case; compress2 replaces it with the real size, and the resize below cuts
    // off the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    constexpr int kLevel = 3;
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), kLevel) != Z_OK) {
        error = path + ": cannot compress the image";
        return false;
    }
    packed.resize(packedSize);

    std::string header;
    PngPutBigEndian(header, static_cast<std::uint32_t>(image.width));
    PngPutBigEndian(header, static_cast<std::uint32_t>(image.height));
    // The length is passed explicitly because the bytes contain zeros, and a plain C string would
    // end after the first two.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
    std::string file("\x89PNG\r\n\x1a\n", 8);
    PngPutChunk(file, "IHDR", header);
    PngPutChunk(file, "IDAT", packed);
    PngPutChunk(file, "IEND", {});

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    // Closing before the check flushes the buffer, so a write that fails only at that point is
    // still reported.
    out.close();
    if (!out) {
        error = path + ": cannot write PNG";
        return false;
    }
    return true;
}

// Each target pixel is the mean of the source area it covers, weighted by overlap. Sizes are
// clamped, so a request for 0 gives 1 and one above the source gives the source size; an empty
// source yields a single transparent pixel.
Image Downscale(const Image& source, int width, int height) {
    width = std::clamp(width, 1, std::max(1, source.width));
    height = std::clamp(height, 1, std::max(1, source.height));
    Image out(width, height);
    // Source pixels per target pixel, often fractional. From 5 wide to 2 it is 2.5: the first
    // target takes pixels 0 and 1 whole and half of pixel 2, the second the other half and pixels
    // 3 and 4.
    const double sx = double(source.width) / width;
    const double sy = double(source.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double acc[4] = {0, 0, 0, 0};
            double total = 0;
            // Adding 0.999999 rounds the end up without taking in another row when it is already
            // whole: 2.5 ends before 3, and so does 3.0.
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
                    // with a fully transparent one stays red 255 and gets alpha 128.
                    acc[0] += p[0] * a * w;
                    acc[1] += p[1] * a * w;
                    acc[2] += p[2] * a * w;
                    acc[3] += a * w;
                    total += w;
                }
            }
            std::uint8_t* q = out.Pixel(x, y);
            // With no alpha there is no colour to recover, and the division below would be by
            // zero.
            if (total <= 0 || acc[3] <= 0) {
                q[0] = q[1] = q[2] = q[3] = 0;
                continue;
            }
            // Dividing by the summed alpha undoes the weighting, whereas alpha itself is divided
            // by the area. The added 0.5 rounds to nearest, as the cast truncates.
            for (int c = 0; c < 3; ++c) q[c] = std::uint8_t(std::clamp(acc[c] / acc[3] + 0.5, 0.0, 255.0));
            q[3] = std::uint8_t(std::clamp(acc[3] / total * 255.0 + 0.5, 0.0, 255.0));
        }
    }
    return out;
}

}  // namespace artpack
