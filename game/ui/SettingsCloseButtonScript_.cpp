#include "game/ui/SettingsCloseButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SettingsCloseButtonScript_::OnStart() {
    _closeSettingsButton_ = menu_button::OwnButton(*this);
    if (_closeSettingsButton_) _closeSettingsButton_->onClick().AddListener([this] { ClickButton_(); });
}

void SettingsCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SettingsCloseButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->CloseSettings_();
}
