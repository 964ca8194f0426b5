/*
 * Supplies what drawn elements share: a rectangle made on creation, hit testing against it, and
 * loading of colour and raycast flag. The draw context projects world points to the screen and
 * starts draw items that carry its clip and sorting state.
 */
#include "engine/ui/Graphic.h"

#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

RectTransform& Graphic::rectTransform() { return RectTransform::Ensure(object()); }

Canvas* Graphic::canvas() const { return Canvas::FindNearest(object()); }

bool Graphic::HitsLocalPoint(Vec2 local) const {
    const RectTransform* r = RectTransform::Of(object());
    // An object without a rectangle cannot be hit.
    return r && r->rect().Contains(local);
}

void Graphic::Load(const nlohmann::json& p) {
    Component::Load(p);
    color_ = json_read::ReadColor(p, "color", color_);
    raycastTarget_ = json_read::ReadBool(p, "raycastTarget", raycastTarget_);
}

void Graphic::OnCreate() { rectTransform(); }

void Graphic::Dump(nlohmann::json& out) const {
    out["color"] = nlohmann::json::array({color_.r, color_.g, color_.b, color_.a});
}

Vec2 UiDrawContext::ToScreen(const Vec3& world) const { return view->WorldToScreen(world + worldOffset); }

// Fills only the shared state; the caller still sets corners, sprite and colour.
UiDrawItem& UiDrawContext::Add(UiDrawItem::Kind kind) const {
    UiDrawItem& item = list->Add();
    item.kind = kind;
    item.clipped = clipped;
    item.clip = clip;
    item.sortingLayer = sortingLayer;
    item.sortingOrder = sortingOrder;
    item.depth = depth;
    return item;
}

}  // namespace engine
