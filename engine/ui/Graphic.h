#pragma once
// The drawn interface elements (images, text fields): colour, raycast target and the look a
// selectable lays over them. A graphic is hit-tested against its rectangle.
//
// Scene-file properties of every graphic: "color", "raycastTarget", "enabled".
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/JsonRead.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDraw.h"

namespace engine {

class Canvas;

class Graphic : public Component {
public:
    const Vec4& color() const { return color_; }
    void SetColor(const Vec4& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }

    // Whether hit tests see it (the pointer over an element, clicks).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    // Laid over the colour when drawn: a selectable's pressed and disabled looks.
    const Vec4& tint() const { return tint_; }
    void SetTint(const Vec4& t) { tint_ = t; }
    // Alpha a toggle lays over its mark (0 hides it); hit tests still see a faded graphic.
    float fade() const { return fade_; }
    void SetFade(float f) { fade_ = f; }
    Vec4 drawnColor() const {
        Vec4 c = color_ * tint_;
        c.a *= fade_;
        return c;
    }

    // The rectangle, added when the object has none.
    RectTransform& rectTransform();
    Canvas* canvas() const;

    // Whether a point in the object's own space hits the graphic.
    virtual bool HitsLocalPoint(Vec2 local) const;
    virtual void AppendDrawItems(const UiDrawContext& context) const = 0;

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;

private:
    Vec4 color_{1, 1, 1, 1};
    Vec4 tint_{1, 1, 1, 1};
    float fade_ = 1;
    bool raycastTarget_ = true;
};

}  // namespace engine
