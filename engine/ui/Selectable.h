#pragma once
// What buttons, toggles and sliders share: the interactable flag and the looks of the target
// graphic (normal, pressed, disabled) as a colour tint or as swapped sprites.
//
// Scene-file properties: "interactable", "transition" ("colorTint", "spriteSwap" or "none"),
// "normalColor", "pressedColor", "disabledColor", "pressedSprite", "disabledSprite",
// "targetGraphic" (a path below the object; its own graphic by default), "navigation"
// ("automatic": the arrow keys and the d-pad can focus it; "none": only the pointer reaches it,
// as for in-round controls whose keys mean something else). A display-only widget (a loading bar)
// that is not interactable wants "transition": "none", or it shows dimmed.
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "engine/core/Component.h"
#include "engine/core/JsonRead.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Graphic;
class Sprite;

class Selectable : public Component, public PointerDownHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    enum class Look { Normal, Pressed, Disabled };
    enum class Navigation { Automatic, None };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Interactable, enabled and on an active object.
    bool IsInteractable() const;

    // The graphic that shows the looks (on the object or below it); the first graphic on the
    // object unless set.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g);

    Transition transition() const { return transition_; }
    void SetTransition(Transition t);
    const Vec4& normalColor() const { return normalColor_; }
    const Vec4& pressedColor() const { return pressedColor_; }
    const Vec4& disabledColor() const { return disabledColor_; }
    void SetColors(const Vec4& normal, const Vec4& pressed, const Vec4& disabled);
    void SetSwapSprites(const Sprite* pressed, const Sprite* disabled);

    Navigation navigation() const { return navigation_; }
    void SetNavigation(Navigation n) { navigation_ = n; }
    // What Enter or the pad's south button does to it when it has the focus (a button clicks, a
    // toggle flips); nothing by default.
    virtual void Submit() {}
    // What an arrow key or the d-pad does to it when it has the focus, before the focus walks on
    // (`direction` is one of the four unit steps, y up); true when it took the key for itself, as a
    // slider does along its track. Nothing by default.
    virtual bool Move(Vec2 /*direction*/) { return false; }

    // The look shown now.
    Look look() const { return look_; }
    bool isPressed() const { return look_ == Look::Pressed; }

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    // The event system tells a pressed selectable whether the pointer is still over it.
    void SetPointerInside(bool inside);

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    void UpdateLook();

private:
    void ApplyLook(Look look);

    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    Vec4 normalColor_{1, 1, 1, 1};
    Vec4 pressedColor_{0.784f, 0.784f, 0.784f, 1};
    Vec4 disabledColor_{0.784f, 0.784f, 0.784f, 0.5f};
    const Sprite* pressedSprite_ = nullptr;
    const Sprite* disabledSprite_ = nullptr;
    mutable Graphic* target_ = nullptr;
    std::string targetPath_;
    bool targetSet_ = false;
    bool pointerDown_ = false;
    bool pointerInside_ = false;
    Look look_ = Look::Normal;
    Navigation navigation_ = Navigation::Automatic;
};

}  // namespace engine
