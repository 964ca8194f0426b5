#include "game/ui/SettingsButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SettingsButtonScript_::OnStart() {
    _settingsButton_ = menu_button::OwnButton(*this);
    if (_settingsButton_) _settingsButton_->onClick().AddListener([this] { ClickButton_(); });
}

void SettingsButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SettingsButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateMainMenuButtons();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->OpenSettings_();
}
