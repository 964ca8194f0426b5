/*
 * Wraps common calls on scene objects so that a null target makes the call do nothing, which
 * spares callers their own tests. The two PlayAudio forms look up the shared audio controller at
 * each call and stay silent without one.
 */
#include "game/core/NullSafe.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/AudioController_.h"

namespace null_safe {

void SetActive(engine::SceneObject* object, bool active) {
    if (object) object->SetActive(active);
}

void SetEnabled(engine::Component* component, bool enabled) {
    if (component) component->SetEnabled(enabled);
}

// Null comes back both for a null object and for one without a Button, and SetInteractable accepts
// either.
engine::Button* ButtonOf(engine::SceneObject* object) { return object ? object->GetComponent<engine::Button>() : nullptr; }

void SetInteractable(engine::Button* button, bool interactable) {
    if (button) button->SetInteractable(interactable);
}

void SetInteractable(engine::SceneObject* buttonObject, bool interactable) {
    SetInteractable(ButtonOf(buttonObject), interactable);
}

void SetText(engine::TextField* field, std::string_view text) {
    if (field) field->SetText(text);
}

void SetTrigger(engine::Animator* animator, std::string_view trigger) {
    if (animator) animator->SetTrigger(trigger);
}

void PlayAudio(const engine::AudioClip* clip, float volumeScale) {
    if (AudioController_* audio = StoredComponents_::AudioController_) audio->PlayAudio_(clip, volumeScale);
}

void PlayAudio(engine::AudioSource* source, const engine::AudioClip* clip, float volumeScale) {
    // Only the controller is tested here; source and clip are passed on as given.
    if (AudioController_* audio = StoredComponents_::AudioController_) audio->PlayAudio_(source, clip, volumeScale);
}

}  // namespace null_safe
