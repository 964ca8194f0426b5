/*
 * Gives the menu buttons their common click handling: Listen hooks up a listener, and Click runs
 * the two steps it is given around a delay. OnUI and OnRound wrap controller methods as such
 * steps.
 */
#include "game/ui/MenuButton.h"

#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/core/GameController_.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/UIController_.h"

namespace menu_button {

engine::Button* Listen(engine::Component& owner, Step onClick) {
    engine::Button* button = owner.object().GetComponent<engine::Button>();
    if (button) button->onClick().AddListener(std::move(onClick));
    return button;
}

// The steps are taken by value, so the routine still owns `action` after the wait.
engine::Routine Click(Step now, Step action) {
    PlayClickSound();
    if (now) now();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (action) action();
}

void PlayClickSound() { null_safe::PlayAudio(StoredComponents_::ButtonClickSound_, 1.0f); }

void CallUI(void (UIController_::*operation)()) {
    if (UIController_* ui = StoredComponents_::UIController_) (ui->*operation)();
}

Step OnUI(void (UIController_::*operation)()) {
    return [operation] { CallUI(operation); };
}

Step OnRound(void (GameController_::*operation)()) {
    // Only the operation is captured; the controller is looked up when the step runs, after any
    // delay.
    return [operation] {
        if (GameController_* round = StoredComponents_::GameController_) (round->*operation)();
    };
}

}  // namespace menu_button
