#include "game/ui/SkinSelectionButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SkinSelectionButtonScript_::OnStart() {
    _skinSelectionButton_ = menu_button::OwnButton(*this);
    if (_skinSelectionButton_) _skinSelectionButton_->onClick().AddListener([this] { ClickButton_(); });
}

void SkinSelectionButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SkinSelectionButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateMainMenuButtons();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->OpenSkinSelection_();
}
