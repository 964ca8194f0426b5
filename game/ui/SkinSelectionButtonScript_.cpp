/*
 * Opens the skin selection from the main menu: the menu buttons are deactivated at the click,
 * before the delay, and OpenSkinSelection_ runs after it.
 */
#include "game/ui/SkinSelectionButtonScript_.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SkinSelectionButtonScript_::OnStart() {
    _skinSelectionButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void SkinSelectionButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SkinSelectionButtonScript_::ClickRoutine() {
    return menu_button::Click(menu_button::OnUI(&UIController_::DeactivateMainMenuButtons),
                              menu_button::OnUI(&UIController_::OpenSkinSelection_));
}
