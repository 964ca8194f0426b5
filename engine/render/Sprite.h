#pragma once
// Sprites and sprite sheets. A sheet at resource path P is the image `<assets>/P.png` (or the file
// its index names) with the index `<assets>/P.json`:
//   {"image": "X.png", "width": W, "height": H, "pixelsPerUnit": 100,
//    "sprites": [{"name": "RightIdle", "x": 0, "y": 0, "w": 128, "h": 128,
//                 "pivot": [0.5, 0.5], "border": [l, b, r, t], "trim": [l, t, w, h]}, ...]}
// x, y is the sprite's top-left pixel in the image; the pivot is a fraction of the sprite measured
// from its bottom-left corner; the border (optional) gives the nine-slice margins in pixels. The
// array order is the sprite index. A sprite whose transparent margins were left out of the image
// has a trim: its w x h pixels are all there is of it, but only the trim's w x h of them (from
// the trim's left, top) are in the image, at x, y; the rest is transparent.
// "loadOnDemand": true (optional) leaves the image undecoded until a sprite of it is first drawn.
//
//   const SpriteSheet* sheet = Resources::Load<SpriteSheet>("Art/Skins/DefaultBirdSpriteSheet");
//   const Sprite* idle = sheet ? sheet->Find("RightIdle") : nullptr;
//   const Sprite* first = Resources::Load<Sprite>("Art/UI/Settings");  // the sheet's first sprite
//
// A sprite loaded by path is the same sprite as the sheet's first one (operator== says so) but a
// separate object; compare sprites with ==, not by address.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/base/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteSheet;

struct SpriteDef {
    std::string name;
    // Where the whole sprite lies in the image's pixels. For a trimmed sprite the rectangle reaches
    // past what the image holds of it (even past the image's edges): only `content` is there.
    PixelRect rect;
    Vec2 pivot{0.5f, 0.5f};
    std::optional<std::array<int, 4>> border;  // left, bottom, right, top
    std::optional<PixelRect> content = std::nullopt;  // the part of `rect` the image holds; all of it if none
};

class Sprite : public Resource {
public:
    Sprite(const SpriteSheet& sheet, int index, const SpriteDef& def, float pixelsPerUnit);

    const std::string& name() const { return name_; }
    const SpriteSheet& sheet() const { return *sheet_; }
    const Texture& texture() const;
    int index() const { return index_; }
    const PixelRect& rect() const { return rect_; }
    // The part of rect() the image holds; the rest of the sprite is transparent.
    const PixelRect& content() const { return content_; }
    bool trimmed() const { return trimmed_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Size in world units.
    Vec2 size() const { return {rect_.w / pixelsPerUnit_, rect_.h / pixelsPerUnit_}; }
    bool hasBorder() const { return border_.has_value(); }
    // Left, bottom, right, top, in pixels; zeros without a border.
    std::array<int, 4> border() const { return border_.value_or(std::array<int, 4>{0, 0, 0, 0}); }

    bool operator==(const Sprite& o) const { return sheet_ == o.sheet_ && index_ == o.index_; }

    // The first sprite of the sheet at that path.
    static std::unique_ptr<Sprite> LoadResource(const std::filesystem::path& root, std::string_view path);

private:
    const SpriteSheet* sheet_;
    int index_;
    std::string name_;
    PixelRect rect_;
    PixelRect content_;
    bool trimmed_;
    Vec2 pivot_;
    float pixelsPerUnit_;
    std::optional<std::array<int, 4>> border_;
};

class SpriteSheet : public Resource {
public:
    // Sprites cut from a texture (tests, generated art).
    static std::unique_ptr<SpriteSheet> Create(std::unique_ptr<Texture> texture, const std::vector<SpriteDef>& sprites,
                                               float pixelsPerUnit = 100);
    static std::unique_ptr<SpriteSheet> LoadResource(const std::filesystem::path& root, std::string_view path);

    const Texture& texture() const { return *texture_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    std::size_t size() const { return sprites_.size(); }
    // nullptr when out of range.
    const Sprite* at(std::size_t index) const { return index < sprites_.size() ? sprites_[index].get() : nullptr; }
    const Sprite* operator[](std::size_t index) const { return at(index); }
    // nullptr when no sprite has that name.
    const Sprite* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<Sprite>>& sprites() const { return sprites_; }

private:
    SpriteSheet() = default;
    std::unique_ptr<Texture> texture_;
    std::vector<std::unique_ptr<Sprite>> sprites_;
    float pixelsPerUnit_ = 100;
};

}  // namespace engine
