#pragma once
// What one frame draws. Sprite renderers, the interface toolkit, particles and text all submit
// quads here; the render system sorts them and draws them in one pass.
//
// Spaces:
//   World   - corners in world units, drawn through the main camera.
//   Screen  - corners in screen pixels (origin bottom-left), sorted together with the world items
//             (a canvas drawn in camera space: it lies between sprites by its sorting key).
//   Overlay - screen pixels, drawn after everything else (a canvas drawn over the screen).
//
// Order: World and Screen items by sorting layer value, then sorting order, then z (greater z is
// farther from the camera and drawn first), then submission order; Overlay items by layer, order
// and submission order, on top of all of them.
//
// A frame's queue is emptied when the frame begins (at its input step), so anything submitted
// during the frame before the render step is drawn. Systems that build their draws at render time
// register a source with the render system (RenderSystem::AddSource), called before drawing.
//
// Example (an interface image in screen pixels, clipped by a scroll view):
//   QuadDraw q = QuadDraw::FromSprite(*sprite, {0, 0}, {1, 0.5f});  // the lower half
//   q.corners[0] = {10, 10}; q.corners[1] = {10, 60}; q.corners[2] = {110, 60}; q.corners[3] = {110, 10};
//   q.space = RenderSpace::Overlay;
//   q.clip = {true, {0, 0}, {400, 300}};
//   queue.Submit(q);
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite;
class Transform;

enum class RenderSpace { World, Screen, Overlay };

struct SortKey {
    int layer = 0;  // sorting layer value (SortingLayers::ValueOf)
    int order = 0;  // order within the layer
    float z = 0;    // world z: greater is farther, drawn first
};

// A screen-pixel rectangle outside which nothing of the item is drawn.
struct ClipRect {
    bool enabled = false;
    Vec2 min{0, 0};
    Vec2 max{0, 0};
};

// Maps a 2D point of some local plane into world (or screen) space: origin + x * xAxis + y * yAxis.
struct Affine2D {
    Vec2 origin{0, 0};
    Vec2 xAxis{1, 0};
    Vec2 yAxis{0, 1};
    Vec2 Apply(Vec2 p) const { return origin + xAxis * p.x + yAxis * p.y; }
    // The object's own plane in the world, rotation and (non-uniform, mirrored) scale included.
    static Affine2D Of(const Transform& t);
};

struct QuadDraw {
    const Texture* texture = nullptr;  // nullptr: a plain quad of the colour
    PixelRect region;                  // the part of the texture, in its pixels (top-left origin)
    // When its width is above 0: the only texels the region may show. A trimmed sprite's region
    // reaches past what its sheet holds of it; outside this it is transparent.
    PixelRect content;
    // Bottom-left, top-left, top-right, bottom-right of the region, in the item's space.
    Vec2 corners[4]{};
    Vec4 color{1, 1, 1, 1};  // multiplies the texture; alpha is opacity
    RenderSpace space = RenderSpace::World;
    SortKey key;
    ClipRect clip;

    // Texture and region for part of a sprite: uvMin/uvMax are fractions of the sprite's
    // rectangle measured from its bottom-left ((0, 0), (1, 1): all of it).
    static QuadDraw FromSprite(const Sprite& sprite, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1});
};

// One line of text in one style. The text is copied; the font is a resource path
// ("Fonts/DejaVuSans"); bold uses the "<path>-Bold" face when it exists.
struct TextDraw {
    std::string_view text;
    std::string_view font;
    float pixelSize = 32;  // the font's size in screen pixels
    bool bold = false;
    Vec2 origin{0, 0};  // top-left corner of the line, in the item's space
    Vec4 color{1, 1, 1, 1};
    RenderSpace space = RenderSpace::Overlay;
    SortKey key;
    ClipRect clip;
};

class RenderQueue {
public:
    RenderQueue();

    void Clear();
    void Submit(const QuadDraw& quad);
    // A sprite placed by `toWorld` (sprite-local units: the pivot at the origin, 1 = one world unit
    // at the sprite's pixels-per-unit). Flips mirror it about its pivot.
    void SubmitSprite(const Sprite& sprite, const Affine2D& toWorld, const Vec4& color, const SortKey& key,
                      bool flipX = false, bool flipY = false);
    void SubmitText(const TextDraw& text);
    // Where SubmitSprite puts the sprite's corners (bottom-left, top-left, top-right, bottom-right
    // of its texture).
    static void SpriteCorners(const Sprite& sprite, const Affine2D& toWorld, bool flipX, bool flipY, Vec2 out[4]);

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // For the renderer: an item and its place in drawing order.
    struct Item {
        QuadDraw quad;
        bool isText = false;
        std::uint32_t textOffset = 0, textLength = 0, fontOffset = 0, fontLength = 0;
        float pixelSize = 0;
        bool bold = false;
        std::uint32_t seq = 0;
    };
    const std::vector<Item>& items() const { return items_; }
    std::string_view TextOf(const Item& item) const;
    std::string_view FontOf(const Item& item) const;
    // Item indices in drawing order (valid until the next submission).
    const std::vector<std::uint32_t>& Sorted();

private:
    std::vector<Item> items_;
    std::vector<std::uint32_t> order_;
    std::string text_;
    bool sorted_ = false;
};

// Named sorting layers in drawing order (the first is drawn first). Content lists them in
// `<assets>/Settings/Rendering.json` as {"sortingLayers": ["Background", "Default", ...]}; "Default"
// is added first when the list lacks it.
class SortingLayers {
public:
    static void Set(const std::vector<std::string>& names);
    static void ResetToDefaults();
    // The layer's drawing position; the "Default" layer's, with a warning, for an unknown name.
    static int ValueOf(std::string_view name);
    static bool Has(std::string_view name);
    static const std::vector<std::string>& names();
};

}  // namespace engine
