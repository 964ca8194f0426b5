/*
 * Registers a click handler at start; each click starts a routine with an empty first step and the
 * panel's deactivation as its second.
 */
#include "game/scoring/CloseDoubleCoinsButtonScript.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void CloseDoubleCoinsButtonScript::OnStart() {
    menu_button::Listen(*this, [this] { ClickButton_(); });
}

void CloseDoubleCoinsButtonScript::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine CloseDoubleCoinsButtonScript::ClickRoutine() {
    return menu_button::Click({}, menu_button::OnUI(&UIController_::DeactivateDoubleCoinsImage));
}
