#pragma once
// What the interface asks to be drawn in one frame: quads and text runs in screen pixels, in draw
// order (later items on top), each with an optional clip rectangle. The event system fills the
// list; the renderer draws it over the world.
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/JsonRead.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenView.h"

namespace engine {

class Sprite;

struct UiDrawItem {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    // Quad: corners in screen pixels (bottom-left, top-left, top-right, bottom-right) and the part
    // of the sprite shown (fractions of its rectangle; a filled image shows less than all of it).
    Vec2 corners[4]{};
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    const Sprite* sprite = nullptr;  // nullptr: a plain rectangle of the colour
    Vec4 color{1, 1, 1, 1};
    // Text: one run of one style, rendered at a pixel size that depends on the screen only (so a
    // pulsing or turning text keeps its texture) and placed by its top-left corner and the screen
    // step of one rendered pixel to the right and one downwards.
    std::string_view text;
    std::string_view font;  // resource path, for example "Fonts/DejaVuSans"
    bool bold = false;
    float pixelSize = 0;
    Vec2 origin{0, 0};
    Vec2 axisX{1, 0};
    Vec2 axisY{0, -1};
    // Screen-pixel clip rectangle (a scroll view's window).
    bool clipped = false;
    Rect clip{};
    // The canvas's place among what the renderer draws.
    int sortingLayer = 0;
    int sortingOrder = 0;
    float depth = 0;
};

class UiDrawList {
public:
    void Clear() { count_ = 0; }
    // A fresh item at the end; storage is kept from frame to frame.
    UiDrawItem& Add() {
        if (count_ == items_.size()) items_.emplace_back();
        UiDrawItem& item = items_[count_++];
        item = UiDrawItem{};
        return item;
    }
    std::size_t size() const { return count_; }
    const UiDrawItem& operator[](std::size_t i) const { return items_[i]; }
    const UiDrawItem* begin() const { return items_.data(); }
    const UiDrawItem* end() const { return items_.data() + count_; }

private:
    std::vector<UiDrawItem> items_;
    std::size_t count_ = 0;
};

// Where one graphic is being drawn: how its own space maps to the screen, and the clip in force.
struct UiDrawContext {
    UiDrawList* list = nullptr;
    const ScreenView* view = nullptr;
    // World offset added to every point (a camera canvas is drawn where the camera is now).
    Vec3 worldOffset{0, 0, 0};
    float pixelsPerUnit = 1;  // screen pixels per canvas unit of the root canvas, before any element's scale
    bool clipped = false;
    Rect clip{};
    int sortingLayer = 0;
    int sortingOrder = 0;
    float depth = 0;
    Vec2 ToScreen(const Vec3& world) const;
    // A fresh item at the end of the list with the context's clip and sorting filled in.
    UiDrawItem& Add(UiDrawItem::Kind kind) const;
};

class RenderQueue;
// Hands a frame's interface drawing to the render system (camera space, sorted by canvas).
void SubmitUiDrawList(const UiDrawList& list, RenderQueue& queue);

}  // namespace engine
