#include "game/ui/TutorialButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void TutorialButtonScript_::OnStart() {
    _tutorialButton_ = menu_button::OwnButton(*this);
    if (_tutorialButton_) _tutorialButton_->onClick().AddListener([this] { ClickButton_(); });
}

void TutorialButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine TutorialButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (engine::Button* privacy = menu_button::ButtonOf(StoredComponents_::PrivacyButton_)) privacy->SetInteractable(false);
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->OpenTutorial_(true);
}
