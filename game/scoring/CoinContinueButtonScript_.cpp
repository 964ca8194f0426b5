/*
 * Logs each click, then starts a routine built from two steps: deactivating the end-of-round
 * buttons and continuing the round for coins.
 */
#include "game/scoring/CoinContinueButtonScript_.h"

#include "game/core/GameController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"
#include "platform/Analytics.h"
#include "platform/Services.h"

void CoinContinueButtonScript_::OnStart() {
    _continueButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void CoinContinueButtonScript_::ClickButton_() {
    // Analytics is optional: without the service the click goes unlogged, but the continue still
    // runs.
    if (platform::Analytics* analytics = platform::Services::Current().analytics) analytics->LogEvent("CoinContinue");
    StartRoutine(ClickRoutine());
}

engine::Routine CoinContinueButtonScript_::ClickRoutine() {
    return menu_button::Click(menu_button::OnUI(&UIController_::DeactivateEndGameButtons_),
                              menu_button::OnRound(&GameController_::ContinueGameCoin_));
}
