#pragma once
// Interface rectangles: a size and a pivot, anchored in the parent's rectangle (or the canvas).
// The object's transform stays the one source of placement: its local position is the pivot's
// place in the parent's rectangle space, so code that moves the transform and code that sets the
// anchored position see each other's writes. Units are canvas units (1920 x 1080 reference).
//
// Scene-file properties: "anchorMin", "anchorMax", "pivot", "anchoredPosition", "size" (the size
// delta: the size itself with coinciding anchors), "anchors": "stretch" (fill the parent). Without
// "anchoredPosition" the object's own position stands. "portrait": an object with any of "anchorMin",
// "anchorMax", "pivot", "anchoredPosition", "size" and "scale" (one number) that replace the
// landscape values while the canvas is taller than wide (a phone held upright); leaving portrait
// brings the landscape values back. Give it only to rectangles that code does not move or scale.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace engine {

class Canvas;
class SceneObject;

struct Rect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    static Rect FromPositionSize(Vec2 position, Vec2 size) { return {position, position + size}; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Edges count as inside.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool Overlaps(const Rect& o) const { return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y; }
    Rect Intersect(const Rect& o) const;
};

class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    // The object's rectangle, or nullptr.
    static RectTransform* Of(const SceneObject& object);
    // The object's rectangle, added (centred, 100 x 100) when it has none.
    static RectTransform& Ensure(SceneObject& object);

    const Vec2& anchorMin() const { return anchorMin_; }
    const Vec2& anchorMax() const { return anchorMax_; }
    void SetAnchorMin(Vec2 a) { SetAnchors(a, anchorMax_); }
    void SetAnchorMax(Vec2 a) { SetAnchors(anchorMin_, a); }
    // The anchored position is kept; the rectangle moves with its anchors.
    void SetAnchors(Vec2 min, Vec2 max);
    const Vec2& pivot() const { return pivot_; }
    void SetPivot(Vec2 pivot);

    // The pivot's offset from the anchor reference point, in the parent's rectangle space.
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    // The anchored position with the transform's local z.
    Vec3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(const Vec3& p);

    // Size relative to the anchors' span (the size itself when both anchors coincide).
    const Vec2& sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vec2 d);
    // Width and height whatever the anchors.
    Vec2 size() const { return rect().size(); }
    void SetSize(Vec2 size);

    // The rectangle in the object's own space (the pivot is the origin).
    Rect rect() const;
    // The parent's rectangle in the parent's own space (canvas rectangle under a canvas).
    Rect parentRect() const;

    Vec3 localScale() const;
    void SetLocalScale(const Vec3& s);

    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec3 (&out)[4]) const;
    // The nearest canvas on this object or above it.
    Canvas* canvas() const;
    // Whether a screen point (pixels, origin bottom-left) falls inside the rectangle as drawn.
    bool ContainsScreenPoint(Vec2 screen) const;
    // The screen point in the rectangle's own space; false when it is not on a canvas.
    bool ScreenPointToLocal(Vec2 screen, Vec2& local) const;

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;
    void OnStart() override;

    // The parent's rectangle changed size: the anchored position is kept and stretched children
    // follow. The canvas calls it on its children when the screen changes.
    void ParentRectChanged();
    // Lets every child rectangle of `t` know that the rectangle of `t` changed.
    static void NotifyChildren(Transform& t);

    // Takes the portrait shape (when it has one) or gives it back; the canvas calls it on every
    // rectangle below it when the screen turns.
    void SetPortrait(bool portrait);
    bool hasPortraitShape() const { return portraitShape_ != nullptr; }

private:
    struct Shape {
        std::optional<Vec2> anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        std::optional<float> scale;
    };
    // The shape's fields as they stand now, so that leaving portrait restores exactly them.
    Shape Capture(const Shape& fields) const;
    void Apply(const Shape& shape);

    Vec2 ComputeAnchorReference() const;
    Vec2 AnchorReference() const;
    void OwnRectChanged();

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    // The anchor reference point last placed against, and the parent it belonged to; a new parent
    // makes the local position the truth again.
    mutable Vec2 anchorRef_{0, 0};
    mutable const Transform* anchorParent_ = nullptr;
    mutable bool anchorValid_ = false;
    std::unique_ptr<Shape> portraitShape_;
    std::unique_ptr<Shape> landscapeShape_;
    bool portrait_ = false;
};

}  // namespace engine
