/*
 * Makes the ring's sprite and spacing available through the current event system: the component
 * hands itself over when enabled and asks to be forgotten when disabled.
 */
#include "engine/ui/FocusRingStyle.h"

#include <nlohmann/json.hpp>

#include "engine/ui/EventSystem.h"
#include "engine/ui/SpriteRef.h"
#include "engine/ui/UiJson.h"

namespace engine {

void FocusRingStyle::SetSprite(const Sprite* s) {
    sprite_ = s;
    // An active component registers again after a sprite change; an inactive one waits for its
    // next enable.
    if (isActiveAndEnabled()) OnEnable();
}

void FocusRingStyle::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("sprite"); it != p.end() && !it->is_null()) sprite_ = LoadSpriteRef(*it);
    gap_ = ui_json::ReadFloat(p, "gap", gap_);
    inset_ = ui_json::ReadFloat(p, "inset", inset_);
}

void FocusRingStyle::OnEnable() {
    if (EventSystem* es = EventSystem::current()) es->SetFocusRingStyle(this);
}

void FocusRingStyle::OnDisable() {
    if (EventSystem* es = EventSystem::current()) es->ForgetFocusRingStyle(this);
}

}  // namespace engine
