#pragma once
// What the menu buttons share: the button of their own object and the click sound that every
// click starts with.
namespace engine {
class Button;
class Component;
}  // namespace engine

namespace menu_button {
// The button on the component's own object, or nullptr.
engine::Button* OwnButton(const engine::Component& component);
// ButtonClickSound_ at volume 1 on the default audio source.
void PlayClickSound();
// The registry object's button, or nullptr.
engine::Button* ButtonOf(const void* registryObject);
}  // namespace menu_button
