#include "game/services/PrivacyButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void PrivacyButtonScript_::OnStart() {
    if (engine::Button* button = menu_button::OwnButton(*this)) button->onClick().AddListener([this] { ClickButton_(); });
}

void PrivacyButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PrivacyButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (engine::Button* tutorial = menu_button::ButtonOf(StoredComponents_::TutorialButton_)) tutorial->SetInteractable(false);
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->ActivatePrivacyConsentCanvas_();
}
