/*
 * Passes a click on the close button to the shared menu_button::Click routine, with
 * UIController_'s CloseConnectionWarning_ as the action for it.
 */
#include "game/ui/CloseConnectionWarningButtonScript_.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void CloseConnectionWarningButtonScript_::OnStart() {
    menu_button::Listen(*this, [this] { ClickButton_(); });
}

void CloseConnectionWarningButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine CloseConnectionWarningButtonScript_::ClickRoutine() {
    return menu_button::Click({}, menu_button::OnUI(&UIController_::CloseConnectionWarning_));
}
