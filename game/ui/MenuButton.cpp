/*
 * Helpers for menu scripts that fetch a button or play the click sound, doing nothing when the
 * audio controller is absent.
 */
#include "game/ui/MenuButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/AudioController_.h"

namespace menu_button {

engine::Button* OwnButton(const engine::Component& component) { return component.object().GetComponent<engine::Button>(); }

void PlayClickSound() {
    if (StoredComponents_::AudioController_) {
        StoredComponents_::AudioController_->PlayAudio_(StoredComponents_::ButtonClickSound_, 1.0f);
    }
}

// The pointer must be null or point to a SceneObject, because the cast from void checks nothing.
engine::Button* ButtonOf(const void* registryObject) {
    const auto* o = static_cast<const engine::SceneObject*>(registryObject);
    return o ? o->GetComponent<engine::Button>() : nullptr;
}

}  // namespace menu_button
