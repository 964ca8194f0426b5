/*
 * Closes the skin selection through the shared click routine, with no immediate step, so
 * CloseSkinSelection_ comes after the sound and delay.
 */
#include "game/ui/SkinSelectionCloseButtonScript_.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SkinSelectionCloseButtonScript_::OnStart() {
    _closeButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void SkinSelectionCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SkinSelectionCloseButtonScript_::ClickRoutine() {
    return menu_button::Click({}, menu_button::OnUI(&UIController_::CloseSkinSelection_));
}
