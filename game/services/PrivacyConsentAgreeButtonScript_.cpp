#include "game/services/PrivacyConsentAgreeButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void PrivacyConsentAgreeButtonScript_::OnStart() {
    if (engine::Button* button = menu_button::OwnButton(*this)) button->onClick().AddListener([this] { ClickButton_(); });
}

void PrivacyConsentAgreeButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PrivacyConsentAgreeButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivatePrivacyConsentCanvas_();
    TurnOnAdTracking_();
}

void PrivacyConsentAgreeButtonScript_::TurnOnAdTracking_() { DataController_::SetUserPrivacyConsent_(true); }
