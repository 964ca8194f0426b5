#pragma once
// A plain RGBA8 image (bytes in R, G, B, A order, rows top to bottom) so packing and its tests need
// no SDL; only ImageIO.cpp reads and writes files.
#include <cstdint>
#include <string>
#include <vector>

namespace artpack {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}

    std::uint8_t* Pixel(int x, int y) { return &rgba[At(x, y)]; }
    const std::uint8_t* Pixel(int x, int y) const { return &rgba[At(x, y)]; }
    // Where pixel (x, y) begins in rgba.
    size_t At(int x, int y) const {
        return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
    std::uint32_t Get(int x, int y) const {
        const std::uint8_t* p = Pixel(x, y);
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
};

// Load / save PNG files. On failure the error says which file and why.
bool LoadPng(const std::string& path, Image& out, std::string& error);
bool SavePng(const std::string& path, const Image& image, std::string& error);

// Area-averaging downscale to the given size (never larger than the source), with premultiplied
// alpha so transparent pixels do not darken edges.
Image Downscale(const Image& source, int width, int height);

}  // namespace artpack
