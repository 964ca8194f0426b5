#include "engine/render/RenderQueue.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"

namespace engine {

Affine2D Affine2D::Of(const Transform& t) {
    const Vec3 o = t.TransformPoint(Vec3(0, 0, 0));
    const Vec3 x = t.TransformPoint(Vec3(1, 0, 0));
    const Vec3 y = t.TransformPoint(Vec3(0, 1, 0));
    // Subtracting the transformed origin cancels the translation and leaves the axes. An object at
    // (5, 2) scaled by 2 along x maps (1, 0) to (7, 2), so xAxis is (2, 0).
    return {Vec2(o), Vec2(x - o), Vec2(y - o)};
}

QuadDraw QuadDraw::FromSprite(const Sprite& sprite, Vec2 uvMin, Vec2 uvMax) {
    QuadDraw q;
    q.texture = &sprite.texture();
    const PixelRect& r = sprite.rect();
    q.region = {r.x + uvMin.x * r.w, r.y + (1 - uvMax.y) * r.h, (uvMax.x - uvMin.x) * r.w, (uvMax.y - uvMin.y) * r.h};
    if (sprite.trimmed()) q.content = sprite.content();
    return q;
}

RenderQueue::RenderQueue() {
    items_.reserve(1024);
    order_.reserve(1024);
    text_.reserve(4096);
}

void RenderQueue::Clear() {
    items_.clear();
    order_.clear();
    text_.clear();
    sorted_ = false;
}

void RenderQueue::Submit(const QuadDraw& quad) {
    Item item;
    item.quad = quad;
    item.seq = static_cast<std::uint32_t>(items_.size());
    items_.push_back(item);
    sorted_ = false;
}

void RenderQueue::SpriteCorners(const Sprite& sprite, const Affine2D& toWorld, bool flipX, bool flipY, Vec2 out[4]) {
    const Vec2 size = sprite.size();
    const Vec2 pivot = sprite.pivot();
    // A flip mirrors every corner about the pivot; each corner keeps its part of the texture.
    const float sx = flipX ? -1.0f : 1.0f, sy = flipY ? -1.0f : 1.0f;
    // With width 2 and pivot.x 0.25, l is -0.5 and r is 1.5; flipped they become 0.5 and -1.5, so
    // the left texture edge lands on the right.
    const float l = -pivot.x * size.x * sx, r = (1 - pivot.x) * size.x * sx;
    const float b = -pivot.y * size.y * sy, t = (1 - pivot.y) * size.y * sy;
    out[0] = toWorld.Apply({l, b});
    out[1] = toWorld.Apply({l, t});
    out[2] = toWorld.Apply({r, t});
    out[3] = toWorld.Apply({r, b});
}

void RenderQueue::SubmitSprite(const Sprite& sprite, const Affine2D& toWorld, const Vec4& color, const SortKey& key,
                               bool flipX, bool flipY) {
    QuadDraw q = QuadDraw::FromSprite(sprite);
    SpriteCorners(sprite, toWorld, flipX, flipY, q.corners);
    q.color = color;
    q.space = RenderSpace::World;
    q.key = key;
    Submit(q);
}

void RenderQueue::SubmitText(const TextDraw& t) {
    if (t.text.empty()) return;
    Item item;
    item.isText = true;
    item.quad.color = t.color;
    item.quad.space = t.space;
    item.quad.key = t.key;
    item.quad.clip = t.clip;
    item.quad.corners[1] = t.origin;  // top-left; the renderer fills in the rest once it knows the size
    // Offsets stay valid when a later append reallocates text_; views stored here would not.
    item.textOffset = static_cast<std::uint32_t>(text_.size());
    item.textLength = static_cast<std::uint32_t>(t.text.size());
    text_.append(t.text);
    item.fontOffset = static_cast<std::uint32_t>(text_.size());
    item.fontLength = static_cast<std::uint32_t>(t.font.size());
    text_.append(t.font);
    item.pixelSize = t.pixelSize;
    item.bold = t.bold;
    item.seq = static_cast<std::uint32_t>(items_.size());
    items_.push_back(item);
    sorted_ = false;
}

// The view points into text_, so it must not be kept past the next SubmitText or Clear.
std::string_view RenderQueue::TextOf(const Item& item) const {
    return std::string_view(text_).substr(item.textOffset, item.textLength);
}

std::string_view RenderQueue::FontOf(const Item& item) const {
    return std::string_view(text_).substr(item.fontOffset, item.fontLength);
}

const std::vector<std::uint32_t>& RenderQueue::Sorted() {
    if (sorted_) return order_;
    order_.resize(items_.size());
    for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const QuadDraw& x = items_[a].quad;
        const QuadDraw& y = items_[b].quad;
        const bool ox = x.space == RenderSpace::Overlay, oy = y.space == RenderSpace::Overlay;
        if (ox != oy) return oy;
        if (x.key.layer != y.key.layer) return x.key.layer < y.key.layer;
        if (x.key.order != y.key.order) return x.key.order < y.key.order;
        // Both items are in the same group by now, so testing ox alone is enough to leave z out
        // for overlays.
        if (!ox && x.key.z != y.key.z) return x.key.z > y.key.z;
        // std::sort is not stable; the unique sequence number keeps equal keys in submission
        // order.
        return items_[a].seq < items_[b].seq;
    });
    sorted_ = true;
    return order_;
}

// ---------------------------------------------------------------------------------------------

namespace {
std::vector<std::string>& LayerNames() {
    static std::vector<std::string> n{"Default"};
    return n;
}
}  // namespace

void SortingLayers::Set(const std::vector<std::string>& names) {
    LayerNames() = names;
    // The insertion shifts the others up by one: {"Back", "Front"} becomes Default 0, Back 1,
    // Front 2.
    if (std::find(names.begin(), names.end(), "Default") == names.end()) LayerNames().insert(LayerNames().begin(), "Default");
}

void SortingLayers::ResetToDefaults() { LayerNames() = {"Default"}; }

bool SortingLayers::Has(std::string_view name) {
    return std::find(LayerNames().begin(), LayerNames().end(), name) != LayerNames().end();
}

int SortingLayers::ValueOf(std::string_view name) {
    const auto& n = LayerNames();
    auto it = std::find(n.begin(), n.end(), name);
    if (it != n.end()) return static_cast<int>(it - n.begin());
    Log::Warning("Unknown sorting layer \"" + std::string(name) + "\"; drawn in Default");
    // This search cannot fail, because Set and ResetToDefaults both leave "Default" in the list.
    return static_cast<int>(std::find(n.begin(), n.end(), "Default") - n.begin());
}

const std::vector<std::string>& SortingLayers::names() { return LayerNames(); }

}  // namespace engine
