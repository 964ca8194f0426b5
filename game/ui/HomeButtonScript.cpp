/*
 * Hands the home button's click routine two steps: one calls DeactivateEndGameButtons_ and sets
 * _restartHome, the other calls RestartGame_.
 */
#include "game/ui/HomeButtonScript.h"

#include "game/core/GameController_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void HomeButtonScript::OnStart() {
    _homeButton = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void HomeButtonScript::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine HomeButtonScript::ClickRoutine() {
    return menu_button::Click(
        [] {
            menu_button::CallUI(&UIController_::DeactivateEndGameButtons_);
            // The flag is static, so it outlives this button and its scene.
            DataController_::_restartHome = true;
        },
        menu_button::OnRound(&GameController_::RestartGame_));
}
