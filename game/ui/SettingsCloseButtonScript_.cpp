/*
 * Closes the settings after the click sound and delay; the empty first step means nothing else
 * happens at the click itself.
 */
#include "game/ui/SettingsCloseButtonScript_.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SettingsCloseButtonScript_::OnStart() {
    _closeSettingsButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void SettingsCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SettingsCloseButtonScript_::ClickRoutine() {
    return menu_button::Click({}, menu_button::OnUI(&UIController_::CloseSettings_));
}
