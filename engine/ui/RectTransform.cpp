/*
 * Places a rectangle relative to its parent's rectangle. The transform's local position is the
 * stored truth; the anchored position is that position minus an anchor reference, a point in the
 * parent computed from anchors and pivot and then cached. Setters read the anchored position
 * against the old reference, change the shape, drop the cache and write the position back, then
 * notify the children so they do the same. Separately, a portrait shape can replace chosen fields
 * while the canvas is upright, with the landscape values kept for the way back.
 */
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/JsonRead.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

// Rectangles that do not meet give a zero size rather than a negative one: spans 0 to 10 and 20 to
// 30 first give 20 to 10, and the maximum is then raised to 20.
Rect Rect::Intersect(const Rect& o) const {
    Rect r{{std::max(min.x, o.min.x), std::max(min.y, o.min.y)}, {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    if (r.max.x < r.min.x) r.max.x = r.min.x;
    if (r.max.y < r.min.y) r.max.y = r.min.y;
    return r;
}

RectTransform* RectTransform::Of(const SceneObject& object) { return object.GetComponent<RectTransform>(); }

RectTransform& RectTransform::Ensure(SceneObject& object) {
    if (RectTransform* r = Of(object)) return *r;
    return *object.AddComponent<RectTransform>();
}

Rect RectTransform::parentRect() const {
    const Transform* p = transform().parent();
    if (!p) return {};
    const SceneObject& parent = p->object();
    // A camera canvas sizes itself from the screen, whatever rectangle its object carries.
    if (const Canvas* c = parent.GetComponent<Canvas>(); c && (c->mode() == Canvas::Mode::Camera || !Of(parent))) {
        return c->rect();
    }
    if (const RectTransform* r = Of(parent)) return r->rect();
    return {};
}

// The rectangle is in the object's own space with the pivot at the origin. With the anchors apart,
// the size delta is added to the span between them: a parent 200 wide, anchors 0 and 1 and a delta
// of -20 give 180, which a pivot of 0.5 places from -90 to 90.
Rect RectTransform::rect() const {
    Vec2 size = sizeDelta_;
    if (anchorMin_ != anchorMax_) size += (anchorMax_ - anchorMin_) * parentRect().size();
    const Vec2 min = -pivot_ * size;
    return {min, min + size};
}

Vec2 RectTransform::ComputeAnchorReference() const {
    const Rect pr = parentRect();
    const Vec2 ps = pr.size();
    return pr.min + ps * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
}

// The cache refreshes only when it was invalidated or the parent is a different one. It
// deliberately does not notice a resized parent: ParentRectChanged needs the old reference to
// recover the anchored position.
Vec2 RectTransform::AnchorReference() const {
    if (!anchorValid_ || anchorParent_ != transform().parent()) {
        anchorRef_ = ComputeAnchorReference();
        anchorParent_ = transform().parent();
        anchorValid_ = true;
    }
    return anchorRef_;
}

Vec2 RectTransform::anchoredPosition() const {
    const Vec3& local = transform().localPosition();
    return Vec2(local.x, local.y) - AnchorReference();
}

Vec3 RectTransform::anchoredPosition3D() const {
    const Vec2 a = anchoredPosition();
    return {a.x, a.y, transform().localPosition().z};
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    const Vec2 ref = AnchorReference();
    const float z = transform().localPosition().z;
    transform().SetLocalPosition({ref.x + p.x, ref.y + p.y, z});
}

void RectTransform::SetAnchoredPosition3D(const Vec3& p) {
    const Vec2 ref = AnchorReference();
    transform().SetLocalPosition({ref.x + p.x, ref.y + p.y, p.z});
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (min == anchorMin_ && max == anchorMax_) return;
    // Must be read before the anchors change, while the reference still belongs to the old ones.
    // The anchored position survives the change, so the local position usually moves.
    const Vec2 kept = anchoredPosition();
    anchorMin_ = min;
    anchorMax_ = max;
    anchorValid_ = false;
    SetAnchoredPosition(kept);
    OwnRectChanged();
}

void RectTransform::SetPivot(Vec2 pivot) {
    if (pivot == pivot_) return;
    const Vec2 kept = anchoredPosition();
    pivot_ = pivot;
    anchorValid_ = false;
    SetAnchoredPosition(kept);
    OwnRectChanged();
}

void RectTransform::SetSizeDelta(Vec2 d) {
    if (d == sizeDelta_) return;
    sizeDelta_ = d;
    OwnRectChanged();
}

// The inverse of rect(): a width of 180 between anchors spanning 200 is stored as a delta of -20.
void RectTransform::SetSize(Vec2 size) {
    Vec2 span{0, 0};
    if (anchorMin_ != anchorMax_) span = (anchorMax_ - anchorMin_) * parentRect().size();
    SetSizeDelta(size - span);
}

void RectTransform::OwnRectChanged() {
    // A pivot change moves the rectangle under the children even when its size stays.
    NotifyChildren(transform());
}

// Reaches direct children only; each passes the change on itself if its own rectangle depends on
// it. A child without a RectTransform ends the chain there.
void RectTransform::NotifyChildren(Transform& t) {
    for (Transform* child : t.children()) {
        if (RectTransform* r = Of(child->object())) r->ParentRectChanged();
    }
}

void RectTransform::ParentRectChanged() {
    // Uses the reference cached before the parent changed. If a centred parent grows from 200 to
    // 300 wide, a child anchored to its right edge at local x 90 has reference 100 and keeps -10;
    // the new reference 150 puts it at 140.
    const Vec2 kept = anchoredPosition();
    anchorValid_ = false;
    SetAnchoredPosition(kept);
    // Only a stretched rectangle changes under its own children when the parent changes.
    if (anchorMin_ != anchorMax_) NotifyChildren(transform());
}

// Reads only the fields that are set in the argument, so the result undoes exactly what applying
// that shape changes. Scale is taken from x alone, as Apply writes one value to both x and y.
RectTransform::Shape RectTransform::Capture(const Shape& fields) const {
    Shape now;
    if (fields.anchorMin) now.anchorMin = anchorMin_;
    if (fields.anchorMax) now.anchorMax = anchorMax_;
    if (fields.pivot) now.pivot = pivot_;
    if (fields.anchoredPosition) now.anchoredPosition = anchoredPosition();
    if (fields.sizeDelta) now.sizeDelta = sizeDelta_;
    if (fields.scale) now.scale = transform().localScale().x;
    return now;
}

void RectTransform::Apply(const Shape& shape) {
    // Anchors and pivot first: each keeps the anchored position, which is set last.
    if (shape.anchorMin || shape.anchorMax) SetAnchors(shape.anchorMin.value_or(anchorMin_), shape.anchorMax.value_or(anchorMax_));
    if (shape.pivot) SetPivot(*shape.pivot);
    if (shape.sizeDelta) SetSizeDelta(*shape.sizeDelta);
    if (shape.anchoredPosition) SetAnchoredPosition(*shape.anchoredPosition);
    if (shape.scale) {
        const Vec3 s = transform().localScale();
        transform().SetLocalScale({*shape.scale, *shape.scale, s.z});
    }
}

void RectTransform::SetPortrait(bool portrait) {
    if (!portraitShape_ || portrait == portrait_) return;
    portrait_ = portrait;
    if (portrait) {
        // Captured at each turn, before the portrait values overwrite it, so changes made by code
        // in landscape come back. Changes made to these fields while upright are replaced on
        // turning back.
        landscapeShape_ = std::make_unique<Shape>(Capture(*portraitShape_));
        Apply(*portraitShape_);
    } else if (landscapeShape_) {
        Apply(*landscapeShape_);
    }
}

Vec3 RectTransform::localScale() const { return transform().localScale(); }
void RectTransform::SetLocalScale(const Vec3& s) { transform().SetLocalScale(s); }

// The corners go round from minimum x and y: next maximum y, then maximum x, then back to minimum
// y.
void RectTransform::GetWorldCorners(Vec3 (&out)[4]) const {
    const Rect r = rect();
    const Transform& t = transform();
    out[0] = t.TransformPoint({r.min.x, r.min.y, 0});
    out[1] = t.TransformPoint({r.min.x, r.max.y, 0});
    out[2] = t.TransformPoint({r.max.x, r.max.y, 0});
    out[3] = t.TransformPoint({r.max.x, r.min.y, 0});
}

Canvas* RectTransform::canvas() const { return Canvas::FindNearest(object()); }

// Goes from the screen to the root canvas, out to the world and into this object's space, so the
// scales and rotations in between are accounted for. Without a canvas it returns false and leaves
// the output untouched.
bool RectTransform::ScreenPointToLocal(Vec2 screen, Vec2& local) const {
    Canvas* c = canvas();
    if (!c) return false;
    Canvas* root = c->rootCanvas();
    const ScreenView view = ScreenView::Of(object().world().context());
    const Vec2 onCanvas = root->ScreenToCanvas(screen, view);
    const Vec3 world = root->transform().TransformPoint({onCanvas.x, onCanvas.y, 0});
    const Vec3 mine = transform().InverseTransformPoint(world);
    local = {mine.x, mine.y};
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Vec2 local;
    return ScreenPointToLocal(screen, local) && rect().Contains(local);
}

void RectTransform::Load(const nlohmann::json& p) {
    Component::Load(p);
    anchorMin_ = json_read::ReadVec2(p, "anchorMin", anchorMin_);
    anchorMax_ = json_read::ReadVec2(p, "anchorMax", anchorMax_);
    if (auto it = p.find("anchors"); it != p.end() && it->is_string()) {
        // "stretch" fills the parent; a shorthand the scene files use a lot.
        if (it->get<std::string>() == "stretch") {
            anchorMin_ = {0, 0};
            anchorMax_ = {1, 1};
            // A zero delta makes the rectangle match its parent exactly; an explicit size is read
            // below and acts as an addition to the parent's size.
            if (!p.contains("size")) sizeDelta_ = {0, 0};
        }
    }
    pivot_ = json_read::ReadVec2(p, "pivot", pivot_);
    sizeDelta_ = json_read::ReadVec2(p, "size", sizeDelta_);
    // The fields above were written directly, not through the setters, so a reference cached
    // earlier would belong to the old anchors and pivot.
    anchorValid_ = false;
    // Without an anchored position the object's own local position stands.
    if (p.contains("anchoredPosition")) SetAnchoredPosition(json_read::ReadVec2(p, "anchoredPosition", {0, 0}));
    if (auto it = p.find("portrait"); it != p.end() && it->is_object()) {
        const nlohmann::json& q = *it;
        auto shape = std::make_unique<Shape>();
        const Vec2 none{0, 0};
        // Only fields present in the file are set; the rest stay empty, and Capture and Apply skip
        // them.
        if (q.contains("anchorMin")) shape->anchorMin = json_read::ReadVec2(q, "anchorMin", none);
        if (q.contains("anchorMax")) shape->anchorMax = json_read::ReadVec2(q, "anchorMax", none);
        if (q.contains("pivot")) shape->pivot = json_read::ReadVec2(q, "pivot", none);
        if (q.contains("anchoredPosition")) shape->anchoredPosition = json_read::ReadVec2(q, "anchoredPosition", none);
        if (q.contains("size")) shape->sizeDelta = json_read::ReadVec2(q, "size", none);
        if (q.contains("scale")) shape->scale = json_read::ReadFloat(q, "scale", 1);
        portraitShape_ = std::move(shape);
        // Marks the landscape shape as the one in use, so the next turn to portrait is not
        // dismissed as no change.
        portrait_ = false;
    }
}

void RectTransform::OnCreate() {
    // Placed from code: settle the anchor reference now so a later resize keeps the position.
    AnchorReference();
}

void RectTransform::OnStart() {
    // A rectangle made after its canvas turned upright (a scene built over frames in the
    // background, a copy of a template) missed the turn: it takes the canvas's shape now.
    if (!portraitShape_) return;
    // On a landscape canvas this does nothing for a rectangle that has not been turned, since the
    // state already matches.
    if (Canvas* c = canvas(); c && c->rootCanvas()) SetPortrait(c->rootCanvas()->isPortrait());
}

void RectTransform::Dump(nlohmann::json& out) const {
    const Vec2 a = anchoredPosition();
    const Vec2 s = size();
    out["anchoredPosition"] = nlohmann::json::array({a.x, a.y});
    out["size"] = nlohmann::json::array({s.x, s.y});
}

}  // namespace engine
