/*
 * Derives one of three looks from the interactable flag and the pointer's state and shows it on a
 * target graphic. Setters and pointer events change the state and call UpdateLook, which goes on
 * to ApplyLook only when the look differs; new colours or sprites leave the look alone and so call
 * ApplyLook directly. Disabling clears the press and puts the plain look back.
 */
#include "engine/ui/Selectable.h"

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRef.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/WidgetParts.h"

namespace engine {

void Selectable::SetInteractable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    UpdateLook();
}

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

Graphic* Selectable::targetGraphic() const {
    // targetSet_ tells a chosen target, even a null one, from no choice at all; only without a
    // choice does the object's own graphic serve.
    if (targetSet_) return widget_parts::Checked(transform(), target_);
    return object().GetComponent<Graphic>();
}

void Selectable::SetTargetGraphic(Graphic* g) {
    if (targetSet_ && g == target_) return;
    ApplyLook(Look::Normal);  // the old target goes back to its plain look
    target_ = g;
    targetSet_ = true;
    UpdateLook();
}

void Selectable::SetTransition(Transition t) {
    // Must run while transition_ still holds the old value, so that the old tint or sprite is the
    // one taken back.
    ApplyLook(Look::Normal);
    transition_ = t;
    UpdateLook();
}

void Selectable::SetColors(const Vec4& normal, const Vec4& pressed, const Vec4& disabled) {
    normalColor_ = normal;
    pressedColor_ = pressed;
    disabledColor_ = disabled;
    ApplyLook(look_);
}

void Selectable::SetSwapSprites(const Sprite* pressed, const Sprite* disabled) {
    pressedSprite_ = pressed;
    disabledSprite_ = disabled;
    ApplyLook(look_);
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown_ = true;
    // The press itself landed on the widget, so it counts as inside without waiting for
    // SetPointerInside.
    pointerInside_ = true;
    UpdateLook();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    // Not tied to IsInteractable: a press must also end when the widget was made non-interactable
    // while held.
    pointerDown_ = false;
    UpdateLook();
}

void Selectable::SetPointerInside(bool inside) {
    if (inside == pointerInside_) return;
    pointerInside_ = inside;
    UpdateLook();
}

void Selectable::UpdateLook() {
    Look l = Look::Normal;
    if (!interactable_) {
        l = Look::Disabled;
    } else if (pointerDown_ && pointerInside_) {
        // Sliding off a held widget shows the normal look, and sliding back shows it pressed
        // again, because pointerDown_ lasts until the release. Disabled is tested first and wins
        // over a press.
        l = Look::Pressed;
    }
    if (l == look_) return;
    look_ = l;
    ApplyLook(l);
}

void Selectable::ApplyLook(Look l) {
    Graphic* g = targetGraphic();
    if (!g) return;
    switch (transition_) {
        case Transition::ColorTint:
            g->SetTint(l == Look::Pressed ? pressedColor_ : l == Look::Disabled ? disabledColor_ : normalColor_);
            break;
        case Transition::SpriteSwap:
            if (auto* image = dynamic_cast<Image*>(g)) {
                // Null for the normal look takes the override away. A target that is not an Image
                // is left as it is.
                image->SetOverrideSprite(l == Look::Pressed ? pressedSprite_ : l == Look::Disabled ? disabledSprite_ : nullptr);
            }
            break;
        case Transition::None:
            break;
    }
}

void Selectable::Load(const nlohmann::json& p) {
    Component::Load(p);
    interactable_ = json_read::ReadBool(p, "interactable", interactable_);
    // Without the key the transition becomes a colour tint, whatever it was before; the colours
    // and sprites keep their present values.
    const std::string t = json_read::ReadString(p, "transition", "colorTint");
    if (t == "none") {
        transition_ = Transition::None;
    } else if (t == "spriteSwap") {
        transition_ = Transition::SpriteSwap;
    } else {
        if (t != "colorTint") Log::Warning("Unknown selectable transition \"" + t + "\" on " + object().name());
        transition_ = Transition::ColorTint;
    }
    normalColor_ = json_read::ReadColor(p, "normalColor", normalColor_);
    pressedColor_ = json_read::ReadColor(p, "pressedColor", pressedColor_);
    disabledColor_ = json_read::ReadColor(p, "disabledColor", disabledColor_);
    if (auto it = p.find("pressedSprite"); it != p.end()) pressedSprite_ = LoadSpriteRef(*it);
    if (auto it = p.find("disabledSprite"); it != p.end()) disabledSprite_ = LoadSpriteRef(*it);
    targetPath_ = json_read::ReadString(p, "targetGraphic", "");
    const std::string nav = json_read::ReadString(p, "navigation", "automatic");
    if (nav != "automatic" && nav != "none") Log::Warning("Unknown selectable navigation \"" + nav + "\" on " + object().name());
    navigation_ = nav == "none" ? Navigation::None : Navigation::Automatic;
}

void Selectable::OnCreate() {
    if (!targetPath_.empty()) {
        Transform* t = transform().Find(targetPath_);
        Graphic* g = t ? t->object().GetComponent<Graphic>() : nullptr;
        if (!g) Log::Warning("No graphic at \"" + targetPath_ + "\" under " + object().name());
        // A path that finds no graphic still counts as a choice, so the object's own graphic does
        // not step in.
        target_ = g;
        targetSet_ = true;
    }
}

void Selectable::OnEnable() {
    look_ = Look::Normal;
    // Painted directly because UpdateLook skips a look equal to look_; without this, a normal
    // colour from the scene file would not show at first.
    ApplyLook(Look::Normal);
    UpdateLook();
}

void Selectable::OnDisable() {
    pointerDown_ = false;
    pointerInside_ = false;
    if (EventSystem* es = EventSystem::Of(*this)) es->Forget(this);
    // Set by hand because UpdateLook would choose the disabled look for a widget that is not
    // interactable.
    look_ = Look::Normal;
    ApplyLook(Look::Normal);
}

void Selectable::OnDestroy() {
    if (EventSystem* es = EventSystem::Of(*this)) {
        es->Forget(this);
        // Disabling leaves the focus alone; on destruction it has to go as well, or the event
        // system could keep a pointer to a dead object.
        es->ForgetFocus(this);
    }
}

void Selectable::Dump(nlohmann::json& out) const { out["interactable"] = interactable_; }

}  // namespace engine
