#pragma once
// What the menu buttons share. Each button component takes the button of its own object and
// registers its click listener with it; the listener starts the click routine, which plays the
// click sound, takes an immediate step, waits ButtonClickDelay and then acts.
#include <functional>

#include "engine/routine/Routine.h"

namespace engine {
class Button;
class Component;
class SceneObject;
}  // namespace engine

class UIController_;
class GameController_;

namespace menu_button {

using Step = std::function<void()>;

// Registers `onClick` with the button on the component's own object. Returns that button, or
// nullptr when the object has none (and then nothing is registered).
engine::Button* Listen(engine::Component& owner, Step onClick);

// The click routine: the click sound, `now` (may be empty), ButtonClickDelay, then `action`.
engine::Routine Click(Step now, Step action);

// ButtonClickSound_ at volume 1 on the default audio source.
void PlayClickSound();

// Calls an operation of the scene's interface controller; nothing without one.
void CallUI(void (UIController_::*operation)());
// Steps that call the scene's interface or round controller when they run, and do nothing
// without one.
Step OnUI(void (UIController_::*operation)());
Step OnRound(void (GameController_::*operation)());

}  // namespace menu_button
