/*
 * Loads a ring's sprite and spacing and offers the component to its application's event system
 * while enabled; disabling withdraws it only if no later style has taken its place.
 */
#include "engine/ui/FocusRingStyle.h"

#include <nlohmann/json.hpp>

#include "engine/ui/EventSystem.h"
#include "engine/render/SpriteRef.h"
#include "engine/core/JsonRead.h"

namespace engine {

void FocusRingStyle::SetSprite(const Sprite* s) {
    sprite_ = s;
    // Registering again makes an enabled style the current one, even if another was enabled after
    // it.
    if (isActiveAndEnabled()) OnEnable();
}

void FocusRingStyle::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("sprite"); it != p.end() && !it->is_null()) sprite_ = LoadSpriteRef(*it);
    gap_ = json_read::ReadFloat(p, "gap", gap_);
    inset_ = json_read::ReadFloat(p, "inset", inset_);
}

void FocusRingStyle::OnEnable() {
    if (EventSystem* es = EventSystem::Of(*this)) es->SetFocusRingStyle(this);
}

void FocusRingStyle::OnDisable() {
    if (EventSystem* es = EventSystem::Of(*this)) es->ForgetFocusRingStyle(this);
}

}  // namespace engine
