#include "game/ui/TutorialCloseButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void TutorialCloseButtonScript_::OnStart() {
    _closeButton_ = menu_button::OwnButton(*this);
    if (_closeButton_) _closeButton_->onClick().AddListener([this] { ClickButton_(); });
}

void TutorialCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine TutorialCloseButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (engine::Button* privacy = menu_button::ButtonOf(StoredComponents_::PrivacyButton_)) privacy->SetInteractable(true);
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->CloseTutorial_();
}
