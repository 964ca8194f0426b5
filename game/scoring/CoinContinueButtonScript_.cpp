#include "game/scoring/CoinContinueButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"
#include "platform/Analytics.h"
#include "platform/Services.h"

void CoinContinueButtonScript_::OnStart() {
    _continueButton_ = menu_button::OwnButton(*this);
    if (_continueButton_) _continueButton_->onClick().AddListener([this] { ClickButton_(); });
}

void CoinContinueButtonScript_::ClickButton_() {
    if (platform::Analytics* analytics = platform::Services::Current().analytics) analytics->LogEvent("CoinContinue");
    StartRoutine(ClickRoutine());
}

engine::Routine CoinContinueButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateEndGameButtons_();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::GameController_) StoredComponents_::GameController_->ContinueGameCoin_();
}
