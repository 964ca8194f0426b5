#pragma once
// The registry's entries and the other scene references the scripts keep may be empty: a scene that
// lacks a piece has it reported once when it loads (StoredComponents_) and plays on without it.
// These do their one thing to a reference that is there and nothing to one that is not, so a
// script reads as what it does rather than as a list of guards.
#include <string_view>

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Button;
class Component;
class SceneObject;
class TextField;
}  // namespace engine

namespace null_safe {

void SetActive(engine::SceneObject* object, bool active);
void SetEnabled(engine::Component* component, bool enabled);
// The button on an object, or nullptr.
engine::Button* ButtonOf(engine::SceneObject* object);
void SetInteractable(engine::Button* button, bool interactable);
// The button of an object.
void SetInteractable(engine::SceneObject* buttonObject, bool interactable);
void SetText(engine::TextField* field, std::string_view text);
void SetTrigger(engine::Animator* animator, std::string_view trigger);
// Through the scene's audio controller, on its default source or on `source`.
void PlayAudio(const engine::AudioClip* clip, float volumeScale);
void PlayAudio(engine::AudioSource* source, const engine::AudioClip* clip, float volumeScale);

}  // namespace null_safe
