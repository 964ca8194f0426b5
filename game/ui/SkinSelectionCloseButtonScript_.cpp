#include "game/ui/SkinSelectionCloseButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SkinSelectionCloseButtonScript_::OnStart() {
    _closeButton_ = menu_button::OwnButton(*this);
    if (_closeButton_) _closeButton_->onClick().AddListener([this] { ClickButton_(); });
}

void SkinSelectionCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SkinSelectionCloseButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->CloseSkinSelection_();
}
