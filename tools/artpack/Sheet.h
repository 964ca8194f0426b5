#pragma once
// Sheet descriptions (assets/art/**/sheet.json) and sheet indexes (the JSON next to a packed PNG
// that the engine reads).
//
// A description names the sheet's resource path and lists its sprites in index order:
//   {"sheet": "Art/UI/Settings", "vars": {...},
//    "sprites": [{"name": "ToggleOn", "svg": "ui/settings/toggle.svg", "vars": {...},
//                 "pivot": [0.5, 0.5], "border": [l, b, r, t]}, ...]}
// A description may instead list "variants" (each {"sheet": path, "vars": {...}}): every variant is
// a sheet with the same sprites, the variant's variables laid over the shared ones. Skins use this.
// Variables: description < variant < sprite. "loadOnDemand": true marks sheets the game decodes
// only once one of their sprites is drawn (skins: one is worn, the rest wait for the shop). Other keys (such as "_about", a note for people) are
// ignored.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/artpack/Packer.h"
#include "tools/artpack/Template.h"

namespace artpack {

constexpr int kPadding = 2;
constexpr int kMaxSheetSize = 4096;
constexpr int kPixelsPerUnit = 100;

struct SpriteDesc {
    std::string name;
    std::string svg;  // template path relative to the art root
    Vars vars;        // fully merged for the sheet it belongs to
    std::array<double, 2> pivot{0.5, 0.5};
    std::optional<std::array<int, 4>> border;  // left, bottom, right, top
};

struct SheetDesc {
    std::string path;  // resource path, e.g. "Art/Skins/DefaultBirdSpriteSheet"
    std::vector<SpriteDesc> sprites;
    bool loadOnDemand = false;
};

struct DescriptionResult {
    bool ok = false;
    std::vector<SheetDesc> sheets;  // one, or one per variant
    std::string error;
};

DescriptionResult ParseDescription(const std::string& jsonText, const std::string& origin);

// A packed sheet's index, as the engine reads it. A sprite's transparent margins are not packed:
// w x h is the whole sprite, and `trim` (left, top, width, height) the part of it kept in the
// sheet, whose top-left pixel is x, y. Without a trim the whole sprite is packed at x, y.
struct IndexedSprite {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    std::array<double, 2> pivot{0.5, 0.5};
    std::optional<std::array<int, 4>> border;
    std::optional<std::array<int, 4>> trim;

    int packedWidth() const { return trim ? (*trim)[2] : w; }
    int packedHeight() const { return trim ? (*trim)[3] : h; }
};

// The whole sprite (w x h) from its sheet, transparent where its margins were trimmed away.
Image SpritePixels(const Image& sheet, const IndexedSprite& sprite);

// The part of an image that holds every pixel with any alpha, grown by one pixel on each side
// (within the image) so that a filtering sampler still fades to transparent at its edge:
// left, top, width, height. A fully transparent image keeps one pixel.
std::array<int, 4> ContentBox(const Image& image);

struct SheetIndex {
    std::string image;
    int width = 0;
    int height = 0;
    int pixelsPerUnit = kPixelsPerUnit;
    bool loadOnDemand = false;
    std::vector<IndexedSprite> sprites;
};

std::string WriteIndex(const SheetIndex& index);
bool ReadIndex(const std::string& jsonText, SheetIndex& out, std::string& error);

// Packs the given sprite images (same order as sheet.sprites), each trimmed to its ContentBox,
// into a sheet image and its index. Fails when sizes, borders or names are wrong.
struct BuiltSheet {
    bool ok = false;
    Image image;
    SheetIndex index;
    std::string error;
};
BuiltSheet BuildSheet(const SheetDesc& sheet, const std::vector<Image>& sprites, const std::string& imageName);

// The last path component of a resource path ("Art/UI/Settings" -> "Settings").
std::string BaseName(const std::string& resourcePath);

}  // namespace artpack
