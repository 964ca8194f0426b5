/*
 * Runs the double-coins offer from the click to the payout. The routine deactivates the
 * end-of-round buttons, asks AdManager_ for a video and polls the flags its listener sets; every
 * way out activates the buttons again. A finished video launches the coins, each flown and
 * credited by ScoreController_::MoveCoinToMarker.
 */
#include "game/scoring/DoubleCoinsButtonScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/core/GameController_.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/scoring/ScoreController_.h"
#include "game/services/AdManager_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MusicPlayer.h"
#include "game/ui/UIController_.h"
#include "platform/Analytics.h"
#include "platform/Services.h"

using S = StoredComponents_;

void DoubleCoinsButtonScript::OnStart() {
    button_ = menu_button::Listen(*this, [this] { ClickButton_(); });
    // With no marker the pointer stays null, and the coin flights end without crediting anything.
    if (engine::SceneObject* marker = object().world().Find("GameOverCoinMarker")) _coinTextTransform = &marker->transform();
}

void DoubleCoinsButtonScript::ClickButton_() {
    if (platform::Analytics* analytics = platform::Services::Current().analytics) analytics->LogEvent("AdCoins");
    StartRoutine(DoubleCoinsRoutine());
}

engine::Routine DoubleCoinsButtonScript::DoubleCoinsRoutine() {
    UIController_* ui = S::UIController_;
    AdManager_* ads = S::AdManagerScript_;
    engine::AudioSource* music = MusicPlayer::musicPlayerAudioSource;
    menu_button::PlayClickSound();
    if (ui) ui->DeactivateEndGameButtons_();
    co_await engine::Seconds(S::ButtonClickDelay);
    if (!ads || !ads->ShowRewarded_()) {
        if (ui) ui->ActivateEndGameButtons_();
        co_return;
    }
    if (music) music->Pause();
    co_await engine::Seconds(2.0f);
    // The shown notice gets two seconds to arrive; without it the music resumes and the flags are
    // cleared for a new try.
    if (!ads->_rewardedShown) {
        if (music) music->UnPause();
        if (ui) ui->ActivateEndGameButtons_();
        ads->ResetRewardedAdBools_();
        co_return;
    }
    // The finished flag alone does not end the wait, since it can be set while the video is still
    // open.
    while (!(ads->_isRewardVideoClosed_ || ads->_rewardedShowFailed || ads->_hasRewardAdExpired)) {
        co_await engine::EndOfFrame();
    }
    if (music) music->UnPause();
    if (!ads->_isRewardVideoFinished_) {
        // The offer stays on screen and can be tried again.
        ads->ResetRewardedAdBools_();
        if (ui) ui->ActivateEndGameButtons_();
        co_return;
    }
    null_safe::SetInteractable(button_, false);
    co_await engine::Seconds(0.5f);
    // Returns after the last launch, not the last landing: 20 coins at 0.2 s apart take about 4 s.
    co_await CreateCoins(NUMBER_OF_REWARD_COINS);
    StartRoutine(UIController_::MoveUIElements_(S::DoubleCoinsImage, -222, 594, 1000));
    co_await engine::Seconds(0.5f);
    if (S::GameController_) S::GameController_->_hasDoubledCoins = true;
    ads->ResetRewardedAdBools_();
    if (ui) ui->ActivateEndGameButtons_();
}

engine::Routine DoubleCoinsButtonScript::CreateCoins(int numberOfCoins) {
    for (int i = 0; i < numberOfCoins; ++i) {
        StartRoutine(CoinFlight(i));
        co_await engine::Seconds(0.2f);
    }
}

engine::Routine DoubleCoinsButtonScript::CoinFlight(int zPosition) {
    // The index becomes the start depth, so coin 3 starts at z = 3 and no two coins of a batch
    // share a depth.
    const engine::Vec3 own = transform().position();
    co_await ScoreController_::MoveCoinToMarker({own.x, own.y, static_cast<float>(zPosition)}, _coinTextTransform);
}
