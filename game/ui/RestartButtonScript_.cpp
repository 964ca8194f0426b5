/*
 * Restarts the round from the end-of-round screen, using the shared click routine with an
 * immediate step and a delayed one.
 */
#include "game/ui/RestartButtonScript_.h"

#include "game/core/GameController_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void RestartButtonScript_::OnStart() {
    _restartButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void RestartButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine RestartButtonScript_::ClickRoutine() {
    return menu_button::Click(
        [] {
            menu_button::CallUI(&UIController_::DeactivateEndGameButtons_);
            // Cleared before the delay, so it is already false when RestartGame_ runs.
            DataController_::_restartHome = false;
        },
        menu_button::OnRound(&GameController_::RestartGame_));
}
