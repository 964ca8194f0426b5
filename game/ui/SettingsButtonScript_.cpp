/*
 * Opens the settings from the main menu: the menu buttons are deactivated at the click, and
 * OpenSettings_ runs after the shared click delay.
 */
#include "game/ui/SettingsButtonScript_.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SettingsButtonScript_::OnStart() {
    _settingsButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void SettingsButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SettingsButtonScript_::ClickRoutine() {
    return menu_button::Click(menu_button::OnUI(&UIController_::DeactivateMainMenuButtons),
                              menu_button::OnUI(&UIController_::OpenSettings_));
}
