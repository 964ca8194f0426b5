/*
 * Runs a round as a chain of routines around one flag, _gameStarted_, which goes up at the first
 * tap and comes down when the round ends or is dropped; the per-frame work, the pause and the
 * game-over sequence all test it. OnCreate loads the saved data and adds StoredComponents_,
 * through whose statics the scene's objects are reached, and OnStart then picks the first screen.
 * A finished round leads to a continue, which resets the bird and starts another round in the same
 * scene, or to a restart, which reloads the scene. Across that reload the choice between menu and
 * new round travels in DataController_::_restartHome.
 */
#include "game/core/GameController_.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSource.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/render/SpriteRef.h"
#include "engine/ui/TextField.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/data/CoinCountController_.h"
#include "game/data/ComfortSettings.h"
#include "game/data/DailyRewardManager.h"
#include "game/data/DataController_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/TimeManager.h"
#include "game/data/Tuning.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/pickups/CoinSpawner_.h"
#include "game/pickups/EggButtonScript_.h"
#include "game/pickups/EggSpawner_.h"
#include "game/pickups/KillCountController_.h"
#include "game/player/PlayerControls_.h"
#include "game/runs/RoundEnd.h"
#include "game/scoring/ScoreController_.h"
#include "game/services/AdManager_.h"
#include "game/services/InGameDialog.h"
#include "game/ui/AudioController_.h"
#include "game/ui/MusicPlayer.h"
#include "game/ui/SceneTransitions_.h"
#include "game/ui/UIController_.h"
#include "platform/Analytics.h"
#include "platform/ReviewService.h"
#include "platform/Services.h"

using S = StoredComponents_;

namespace {

using null_safe::SetActive;
using null_safe::SetInteractable;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and the first frame

void GameController_::OnCreate() {
    if (engine::Application* app = engine::Application::Current()) app->SetTargetFrameRate(60);
    engine::Input::SetMultiTouch(false);
    _gameStarted_ = false;
    // Comes first because the coin display and the review test below, and later the choice of
    // first screen, read the loaded values.
    DataController_::Load_();
    AttachScriptsToThis_();
    if (S::coinCountController_) S::coinCountController_->DisplayCoinCount_(DataController_::_playerCoins_);
    DeactivatePlayer_();
    DisableFireworks_();
    // A high score of 501 with at least one death passes, 500 does not. The requested flag is set
    // only after a launch without error, so a failed attempt leaves this test open.
    if (DataController_::_highScore_ > 500 && DataController_::_deathCounter_ != 0 &&
        !DataController_::_hasRequestedReview_) {
        reviewClient_ = platform::Services::Current().review;
        if (reviewClient_) StartRoutine(RequestGoogleReview());
    }
}

void GameController_::AttachScriptsToThis_() { object().AddComponent<StoredComponents_>(); }

// A routine rather than plain calls, because choosing the first screen may have to wait for the
// time fetch.
void GameController_::OnStart() { StartRoutine(FirstFrameRoutine()); }

void GameController_::AssignVariables_() {
    // The spawn values are copied once per start of the scene; the ad-rate threshold, by contrast,
    // is read from tuning at each game over.
    const RemoteSettingsManager& values = tuning::Current();
    _fastEnemySpawnRate_ = values.FastEnemySpawnRate_;
    _slowEnemySpawnRate_ = values.SlowEnemySpawnRate_;
    _increaseEnemySpawnRateTime_ = values.IncreaseEnemySpawnRateTime_;
    _transform = &transform();
    _playerTransform = S::Player_ ? &S::Player_->transform() : nullptr;
    _gameUIAnim = S::GameUI_ ? S::GameUI_->object().GetComponent<engine::Animator>() : nullptr;
    // The pause controls are this game's own; a scene without them pauses by key alone.
    engine::Transform* gameUI = S::GameUI_ ? &S::GameUI_->transform() : nullptr;
    engine::Transform* panel = gameUI ? gameUI->Find("PausedPanel") : nullptr;
    engine::Transform* pause = gameUI ? gameUI->Find("PauseButton") : nullptr;
    pausedPanel_ = panel ? &panel->object() : nullptr;
    // The panel itself carries a button, so a click on it resumes too, without the click sound
    // that the named buttons below play.
    if (engine::Button* resume = panel ? panel->object().GetComponent<engine::Button>() : nullptr) {
        resume->onClick().AddListener([this] { TogglePause(); });
    }
    // The paused screen's own buttons act at once: the round's time stands still while it shows.
    const auto listen = [this, panel](const char* name, void (GameController_::*action)()) {
        // A missing child, or one without a Button, is skipped silently. The click handler holds
        // its own copy of the action, since it runs long after this method has returned.
        engine::Transform* t = panel ? panel->Find(name) : nullptr;
        engine::Button* b = t ? t->object().GetComponent<engine::Button>() : nullptr;
        if (!b) return;
        b->onClick().AddListener([this, action] {
            if (S::AudioController_) S::AudioController_->PlayAudio_(S::ButtonClickSound_, 1);
            (this->*action)();
        });
    };
    listen("PausedBadge", &GameController_::TogglePause);
    listen("PauseRestartButton", &GameController_::RestartFromPause);
    listen("PauseHomeButton", &GameController_::HomeFromPause);
    if (engine::Button* button = pause ? pause->object().GetComponent<engine::Button>() : nullptr) {
        button->onClick().AddListener([this] {
            null_safe::PlayAudio(S::ButtonClickSound_, 1);
            TogglePause();
        });
        pauseButtonImage_ = pause->object().GetComponent<engine::Image>();
        // The sprite found on the button at start is kept as its normal face, so ShowPaused can
        // put it back after showing the resume sprite.
        pauseSprite_ = pauseButtonImage_ ? pauseButtonImage_->sprite() : nullptr;
        resumeSprite_ = engine::LoadSheetSprite("Art/UI/Buttons", "ResumeButton");
    }
}

engine::Routine GameController_::FirstFrameRoutine() {
    showDailyRewards_ = false;
    AssignVariables_();
    // With 4 claims the time is still fetched; from 5 on the block is skipped, showDailyRewards_
    // stays false and the first screen doesn't wait for the fetch.
    if (DataController_::_dailyRewardClaims <= 4) {
        if (S::TimeManagerScript) {
            // An empty handle means the fetch has already ended.
            const engine::RoutineHandle fetch = S::TimeManagerScript->GetTime();
            if (!fetch.empty()) co_await fetch;
        }
        // Asked only after the fetch has ended, so the check doesn't run while the time is still
        // on its way.
        if (S::DailyRewardManagerScript && S::DailyRewardManagerScript->CheckIfRewardedCanvasSholdBeDisplayed()) {
            S::DailyRewardManagerScript->SetUpRewards();
            showDailyRewards_ = true;
        }
    }
    // Not awaited: the first screen is set up below while the fade is still running.
    StartRoutine(FadeInRoutine_());
    UIController_* ui = S::UIController_;
    // The order is the priority, and one branch runs per load: consent, then tutorial, then an
    // immediate round, then daily rewards, then the menu. A player who has yet to see the consent
    // form gets it even when rewards are due.
    if (!DataController_::_hasSeenConsentForm_) {
        if (ui) ui->ActivatePrivacyConsentCanvas_();
        DataController_::SetHasSeenConsentForm_(true);
    } else if (!DataController_::_hasTutPlayed_) {
        if (ui) ui->OpenTutorial_(false);
    } else if (!DataController_::_restartHome) {
        // Reached after a restart that left _restartHome false, so the player goes from the reload
        // straight into a new round.
        StartRoutine(StartGameRoutine_());
    } else if (showDailyRewards_) {
        if (ui) ui->ActivateDailyRewardsMenu();
    } else if (ui) {
        ui->ActivateMenuUI_();
    }
}

// ---------------------------------------------------------------------------------------------
// A round

void GameController_::StartGame_() { StartRoutine(StartGameRoutine_()); }

// Used for a fresh round and for a continue alike, so whatever is done here has to suit both.
engine::Routine GameController_::StartGameRoutine_() {
    DataController_::IncreaseRoundsPlayed();
    StartRoutine(MusicPlayer::LowerMusicVolumeDuringGame());
    if (S::UIController_) S::UIController_->ActivateGameUI_();
    // Only the status is raised before the wait. The gravity, set to 0 by DeactivatePlayer_, comes
    // back at the end of this routine, so the bird does not drop before the first tap.
    SetPlayerStatus_(true);
    co_await WaitForPlayersFirstInput_();

    SetActive(S::TapHereImage_, false);
    SetInteractable(S::EggButton_, true);
    // From here on OnUpdate scores, the pause answers and GameOver_ takes effect; before this line
    // all three do nothing.
    _gameStarted_ = true;
    SpawnEnemies_();
    if (S::PlayerControlsScript_) S::PlayerControlsScript_->SetGameStartedAnimationFlag_();
    // The argument is true when this round follows a continue, whether paid by ad or by coin.
    if (S::EggSpawnerScript_) S::EggSpawnerScript_->SpawnEggs_(_hasPlayedContinueAd_ || _hasUsedContinueCoin_);
    if (S::CoinSpawnerScript_) S::CoinSpawnerScript_->SpawnCoins_();
    SetPlayerGravity_(1);

    co_await engine::NextFrame();
}

engine::Routine GameController_::WaitForPlayersFirstInput_() {
    // The bird reads the same tap (or flap key) itself and flaps, because it is already alive.
    co_await engine::Until([] {
        // A side of 0 means no flap key, and any other value starts the round whatever the pointer
        // does. A press over the egg button doesn't count as the first tap.
        if (PlayerControls_::FlapKeySide() != 0) return true;
        if (!engine::Input::GetPointerDown()) return false;
        return !(S::EggButtonScript_ && S::EggButtonScript_->MouseOverEggButton());
    });
}

void GameController_::OnUpdate() {
    // Escape too: on a computer it is the way to the paused screen and back. A phone's back key
    // (and the pad's east button, which stands for it) leaves the round alone.
    const bool escape = engine::Input::GetKeyDown(engine::Key::Escape) && !InGameDialog::HoldsTheBackKey();
    // Polled before the early return below, because the same key has to work while the round is
    // paused. TogglePause itself refuses when no round has started.
    if (ComfortSettings::Pressed(ComfortSettings::Action::Pause) || escape) TogglePause();
    // ResumeRound clears the pause status at once, so the code below runs again during the
    // countdown although the time scale is still 0.
    if (!_gameStarted_ || _applicationPauseStatus) return;
    ScoreController_* score = S::ScoreControllerScript_;
    if (!score) return;
    score->CalculateAndDisplayScore_();
    // Happens once: with a limit of 60 the slow rate holds at 60 seconds and gives way at 61. The
    // slow spawning routine is stopped first so that the two rates don't overlap. The flag stays
    // false through a continue.
    if (_isEnemySpawnRateSlow_ && score->_gameTimerSeconds_ > _increaseEnemySpawnRateTime_) {
        if (S::EnemySpawnerScript_) {
            S::EnemySpawnerScript_->StopAllRoutines();
            S::EnemySpawnerScript_->SpawnEnemies_(_fastEnemySpawnRate_, false);
        }
        _isEnemySpawnRateSlow_ = false;
    }
}

void GameController_::OnLateUpdate() { MoveMainCameraWithPlayer_(); }

void GameController_::MoveMainCameraWithPlayer_() {
    if (!_transform || !_playerTransform) return;
    // Only x follows the bird. With the camera at (2, 1, -10) and the bird at x 7.5, the camera
    // goes to (7.5, 1, -10).
    engine::Vec3 p = _transform->position();
    p.x = _playerTransform->position().x;
    _transform->SetPosition(p);
}

void GameController_::OnFocus(bool hasFocus) {
    if (!_gameStarted_) return;
    // PauseRound leaves pausedOnDemand_ as it is, which is how the branch below tells a pause
    // caused by focus loss from one the player asked for.
    if (!hasFocus) {
        PauseRound();
    } else if (_applicationPauseStatus && !pausedOnDemand_) {
        ResumeRound();
    }
}

void GameController_::TogglePause() {
    if (!_gameStarted_) return;
    if (_applicationPauseStatus) {
        ResumeRound();
    } else {
        // Also during the countdown of an earlier resume: it stops where it is.
        PauseRound();
        pausedOnDemand_ = true;
    }
}

// Ends a pause without the countdown. Playing the idle clip cuts off the animation whose end would
// have restored time, so the time scale is set to 1 here directly.
void GameController_::LeavePause() {
    _applicationPauseStatus = false;
    pausedOnDemand_ = false;
    ShowPaused(false);
    if (_gameUIAnim) _gameUIAnim->Play("CountDownIdle");
    engine::Time::SetTimeScale(1);
}

void GameController_::RestartFromPause() {
    // LeavePause clears the pause status, so a second click on either way out finds this test
    // failing and does nothing.
    if (!_gameStarted_ || !_applicationPauseStatus) return;
    LeavePause();
    // The round is dropped, not ended: no tally, no death counted. What it collected stays.
    _gameStarted_ = false;
    // The scene lives on for the one-second fade before the reload, so the spawners and the bird
    // are stopped by hand.
    if (S::EnemySpawnerScript_) S::EnemySpawnerScript_->StopAllRoutines();
    if (S::EggSpawnerScript_) S::EggSpawnerScript_->StopSpawningEggs_();
    if (S::CoinSpawnerScript_) S::CoinSpawnerScript_->StopSpawningCoins_();
    DeactivatePlayer_();
    ResetPlayerVelocity_();
    SetInteractable(S::EggButton_, false);
    // GameOverRoutine_, which saves at the end of a normal round, is not run on this path.
    DataController_::Save_();
    // Makes FirstFrameRoutine start a round after the reload instead of opening the menu.
    DataController_::_restartHome = false;
    RestartGame_();
}

void GameController_::HomeFromPause() {
    if (!_gameStarted_ || !_applicationPauseStatus) return;
    LeavePause();
    // Ended as a death ends it (tally, coins, best score, save), then home instead of the offers.
    homeAfterRoundEnd_ = true;
    SetPlayerStatus_(false);
    // _gameStarted_ is still true here and has to be: the game-over routine returns early without
    // it and clears it itself.
    GameOver_();
}

void GameController_::PauseRound() {
    // Cuts off a countdown left from an earlier resume; its end would otherwise set time running
    // under the new pause.
    if (_gameUIAnim) _gameUIAnim->Play("CountDownIdle");
    _applicationPauseStatus = true;
    engine::Time::SetTimeScale(0);
    ShowPaused(true);
}

void GameController_::ResumeRound() {
    _applicationPauseStatus = false;
    pausedOnDemand_ = false;
    ShowPaused(false);
    if (_gameUIAnim) {
        // If the countdown is already on layer 1 it is rewound to its start. The layer count is
        // tested first, so layer 1 is not queried on an animator that lacks it.
        if (_gameUIAnim->layerCount() > 1 && _gameUIAnim->GetCurrentAnimatorStateInfo(1).IsName("CountDownAnimation")) {
            _gameUIAnim->Play("CountDownAnimation", 1, 0);
        }
        // The time scale stays 0 until the countdown clip's end sets it back.
        _gameUIAnim->SetTrigger("PlayCountDown");
    }
}

void GameController_::ShowPaused(bool paused) {
    SetActive(pausedPanel_, paused);
    // The face changes only when both sprites were found, so a button can't be left showing one
    // with no way back.
    if (pauseButtonImage_ && resumeSprite_ && pauseSprite_) pauseButtonImage_->SetSprite(paused ? resumeSprite_ : pauseSprite_);
}

// Touches the round flag alone: time scale, paused panel and _applicationPauseStatus stay as they
// are. While the flag is down, GameOver_ has no effect either.
void GameController_::PauseGame_(bool isPaused_) { _gameStarted_ = !isPaused_; }

// ---------------------------------------------------------------------------------------------
// The end of a round

void GameController_::GameOver_() { StartRoutine(GameOverRoutine_()); }

engine::Routine GameController_::GameOverRoutine_() {
    // The flag is cleared below before the first wait, so a second call for the same death ends
    // here and the death is counted once.
    if (!_gameStarted_) {
        co_await engine::EndOfFrame();
        co_return;
    }
    SetInteractable(S::EggButton_, false);
    SetActive(S::ContinueButtonCoin_, false);
    _gameStarted_ = false;
    // Reads timer, score and kills now, before the waits and the tally below.
    ReportGameTimeAnalytics();
    if (S::EnemySpawnerScript_) S::EnemySpawnerScript_->StopAllRoutines();
    if (S::EggSpawnerScript_) S::EggSpawnerScript_->StopSpawningEggs_();
    if (S::CoinSpawnerScript_) S::CoinSpawnerScript_->StopSpawningCoins_();
    // The ad-rate counter stops at the threshold: with a threshold of 5 it is still raised at 4
    // and left alone at 5.
    const bool adRateBelowThreshold =
        DataController_::_increaseAdRateCounter_ < tuning::Current().IncreaeAdRateThreshold_;

    DataController_::IncreaseDeathCounter_();
    if (adRateBelowThreshold) DataController_::IncreaseIncreaseAdRateCounter_();

    co_await engine::Seconds(0.5f);
    // An empty handle (the interface is already up) waits one frame.
    co_await (S::UIController_ ? S::UIController_->ActivateEndGameUI_() : engine::RoutineHandle());
    co_await engine::Seconds(0.2f);
    // Awaited so that the total passed to NotifyRoundEnd is read after the tally has finished. The
    // leaderboard post and the save follow for the same reason.
    if (S::ScoreControllerScript_) co_await S::ScoreControllerScript_->StartGameOverScoreCalculation_();
    if (S::ScoreControllerScript_) runs::NotifyRoundEnd(S::ScoreControllerScript_->_totalScore_);
    DataController_::PostToLeaderboard_(DataController_::_highScore_);
    DataController_::Save_();
    // The round's events (its time, a new high score, the rounds-played marks) leave in one batch.
    if (platform::Analytics* analytics = platform::Services::Current().analytics) analytics->Flush();
    co_await engine::Seconds(1.0f);

    SetActive(S::EggButton_, false);
    // Set by HomeFromPause. The routine leaves before any continue or ad button is offered, and
    // the reload opens on the menu side.
    if (homeAfterRoundEnd_) {
        DataController_::_restartHome = true;
        RestartGame_();
        co_return;
    }
    // The reward buttons are considered from the third round played; at 1 or 2 the sign above the
    // continue buttons is hidden instead.
    if (DataController_::_roundsPlayed >= 3) {
        if (S::UIController_) S::UIController_->CheckRewardAdButtonsStatus();
    } else {
        SetActive(S::ContinueButtonsSignPostImage, false);
    }
    if (S::UIController_) {
        // The buttons are activated only after the panel has finished moving.
        co_await S::UIController_->MoveBottomGameOverUIUp();
        S::UIController_->ActivateEndGameButtons_();
    }
    co_await engine::EndOfFrame();
}

void GameController_::ReportGameTimeAnalytics() {
    platform::Analytics* analytics = platform::Services::Current().analytics;
    if (!analytics) return;
    // A missing component reports 0, or "none" for the cause, so the event goes out with all four
    // fields.
    const int seconds = S::ScoreControllerScript_ ? S::ScoreControllerScript_->_gameTimerSeconds_ : 0;
    const int score = S::ScoreControllerScript_ ? S::ScoreControllerScript_->GetCurrentScore_() : 0;
    const int kills = S::KillCountController_ ? S::KillCountController_->GetKillCount_() : 0;
    const std::string cause = S::PlayerControlsScript_ ? S::PlayerControlsScript_->causeOfDeath : "none";
    // The operator's dashboard draws its survival, score and cause-of-death figures from these.
    analytics->LogEvent("GameTime", {{"gameTime", static_cast<std::int64_t>(seconds)},
                                     {"score", static_cast<std::int64_t>(score)},
                                     {"kills", static_cast<std::int64_t>(kills)},
                                     {"cause", cause}});
}

// ---------------------------------------------------------------------------------------------
// Continues

void GameController_::ContinueGameAd_() {
    if (_hasPlayedContinueAd_) return;
    // When no ad can be shown the end-of-game buttons are activated again, so the player still has
    // a way on.
    if (!S::AdManagerScript_ || !S::AdManagerScript_->ShowRewarded_()) {
        if (S::UIController_) S::UIController_->ActivateEndGameButtons_();
        return;
    }
    _continueGameRoutine_ = StartRoutine(ContinueGameRoutine_(true));
}

void GameController_::ContinueGameCoin_() {
    // Having exactly the price is enough: at a cost of 100, 100 coins pass and 99 do not.
    if (_hasUsedContinueCoin_ || DataController_::_playerCoins_ < DataController_::_costForExtraLife) return;
    // Set before the routine starts, so another click during the fade can't pay twice.
    _hasUsedContinueCoin_ = true;
    DataController_::PurchaseLifeWithCoins_();
    _continueGameRoutine_ = StartRoutine(ContinueGameRoutine_(false));
}

// Called by a restart, so that a continue still waiting can't start a round while the scene is
// fading out.
void GameController_::StopContinueGameRoutine_() {
    if (_continueGameRoutine_) StopRoutine(_continueGameRoutine_);
    _continueGameRoutine_ = {};
}

engine::Routine GameController_::ContinueGameRoutine_(bool isAd_) {
    if (isAd_) {
        AdManager_* ads = S::AdManagerScript_;
        // Gives the ad two seconds to report that it is showing. If it hasn't by then, the buttons
        // come back and _hasPlayedContinueAd_ stays false, leaving the offer open.
        co_await engine::Seconds(2.0f);
        if (!ads || !ads->_rewardedShown) {
            if (S::UIController_) S::UIController_->ActivateEndGameButtons_();
            if (ads) ads->ResetRewardedAdBools_();
            co_return;
        }
        if (MusicPlayer::musicPlayerAudioSource) MusicPlayer::musicPlayerAudioSource->Pause();
        // Closed, failed or expired: each grants the continue, watched to the end or not.
        while (!(ads->_isRewardVideoClosed_ || ads->_rewardedShowFailed || ads->_hasRewardAdExpired)) {
            co_await engine::EndOfFrame();
        }
        if (MusicPlayer::musicPlayerAudioSource) MusicPlayer::musicPlayerAudioSource->UnPause();
        FadeOut_();
        co_await engine::Seconds(1.0f);
        SetActive(S::ContinueButtonAd_, false);
        // Has to follow the loop above, which waits on these same flags.
        ads->ResetRewardedAdBools_();
        _hasPlayedContinueAd_ = true;
    } else {
        FadeOut_();
        co_await engine::Seconds(1.0f);
        SetActive(S::ContinueButtonCoin_, false);
    }
    if (platform::Analytics* analytics = platform::Services::Current().analytics) {
        analytics->LogEvent("ContinuePaid", {{"with", std::string(isAd_ ? "video" : "coins")}});
    }
    // The resets run after the one-second fade-out, so the bird's jump back and the vanishing
    // arrows happen behind the fade panel.
    DisableFireworks_();
    DisableNewHighScoreText_();
    if (S::ScoreControllerScript_) S::ScoreControllerScript_->StopPulsingHighScoreText_();
    ResetGameOverScoreText();
    ResetPlayerPostion_();
    // Must come before StartGameRoutine_, which raises the player's status again; the other way
    // round the bird would begin the round inactive.
    DeactivatePlayer_();
    ResetPlayerVelocity_();
    ResetPlayerDirectionStatus_();
    RemoveArrowsFromGame_();
    ResetPlayerAnimations();
    // Not awaited: it waits for the player's tap while the fade-in runs beside it, so a quick tap
    // can start the round before the fade ends.
    StartRoutine(StartGameRoutine_());
    co_await FadeInRoutine_();
    _continueGameRoutine_ = {};
}

// ---------------------------------------------------------------------------------------------
// Restart, fades and the review prompt

void GameController_::RestartGame_() { StartRoutine(RestartGameRoutine_()); }

engine::Routine GameController_::RestartGameRoutine_() {
    StartRoutine(MusicPlayer::RaiseMusicVolumeDuringGame());
    StopContinueGameRoutine_();
    FadeOut_();
    // Leaves the fade-out its second before the scene is replaced.
    co_await engine::Seconds(1.0f);
    engine::Scenes::Load("Game");
}

void GameController_::FadeOut_() {
    SetActive(S::FadePanel_, true);
    if (S::SceneTransitionsScript_) {
        // Lifts the transition to sorting order 4 for the fade; FadeInRoutine_ puts it back to -1
        // once the scene is visible again.
        S::SceneTransitionsScript_->SetSortingOrder_(4);
        S::SceneTransitionsScript_->FadeOut_();
    }
}

// Hands back the handle, so a caller may wait for the fade to end or ignore it.
engine::RoutineHandle GameController_::FadeIn_() { return StartRoutine(FadeInRoutine_()); }

engine::Routine GameController_::FadeInRoutine_() {
    if (S::SceneTransitionsScript_) S::SceneTransitionsScript_->FadeIn_();
    // The panel stays active for the whole second, because switching it off earlier would cut the
    // fade short.
    co_await engine::Seconds(1.0f);
    if (S::SceneTransitionsScript_) S::SceneTransitionsScript_->SetSortingOrder_(-1);
    SetActive(S::FadePanel_, false);
}

engine::Routine GameController_::RequestGoogleReview() {
    platform::ReviewService* review = reviewClient_;
    if (!review) co_return;
    // Works in two steps: the first request yields the info that the launch needs. Both operations
    // are locals of the routine, so the references held by the waiting lambdas stay valid across
    // the suspensions.
    const platform::Operation<platform::ReviewResult> prepared = review->RequestReviewFlow();
    if (!prepared.IsValid()) co_return;
    co_await engine::Until([&prepared] { return prepared.IsDone(); });
    if (prepared.Result().error != platform::ReviewErrorCode::NoError) co_return;
    const platform::Operation<platform::ReviewResult> launched = review->LaunchReviewFlow(prepared.Result().info);
    if (!launched.IsValid()) co_return;
    co_await engine::Until([&launched] { return launched.IsDone(); });
    if (launched.Result().error == platform::ReviewErrorCode::NoError) DataController_::SetHasRequestedReview_(true);
}

// ---------------------------------------------------------------------------------------------
// The bird and the scene

void GameController_::ActivatePlayer_() { SetPlayerStatus_(true); }

void GameController_::SetPlayerStatus_(bool status) {
    if (S::PlayerControlsScript_) S::PlayerControlsScript_->SetPlayerStatus_(status);
}

void GameController_::ActivateGravity_() { SetPlayerGravity_(1); }

void GameController_::SetPlayerGravity_(float gravity) {
    if (S::PlayerControlsScript_) S::PlayerControlsScript_->SetPlayerGravity_(gravity);
}

// The counterpart of ActivatePlayer_ and ActivateGravity_ together: gravity goes to 0 as well as
// the status to false.
void GameController_::DeactivatePlayer_() {
    SetPlayerGravity_(0);
    SetPlayerStatus_(false);
}

void GameController_::ResetPlayerVelocity_() {
    if (S::PlayerControlsScript_) S::PlayerControlsScript_->ResetPlayerVelocity_();
}

void GameController_::ResetPlayerDirectionStatus_() {
    if (S::PlayerControlsScript_) S::PlayerControlsScript_->ResetPlayerDirectionStatus_();
}

void GameController_::ResetPlayerAnimations() {
    if (S::PlayerControlsScript_) S::PlayerControlsScript_->ResetPlayerAnimations_();
}

void GameController_::ResetPlayerPostion_() {
    if (!S::Player_) return;
    engine::Transform& t = S::Player_->transform();
    // Depth is kept: a bird at (35, -4, 1) returns to (0, 2, 1). The camera follows in x at its
    // next late update.
    t.SetPosition({0, 2, t.position().z});
    t.SetEulerAngles({0, 0, 0});
}

void GameController_::SpawnEnemies_() {
    if (!S::EnemySpawnerScript_) return;
    // After a continue past the speed-up the flag is already false, so enemies come at the fast
    // rate from the first tap.
    S::EnemySpawnerScript_->SpawnEnemies_(_isEnemySpawnRateSlow_ ? _slowEnemySpawnRate_ : _fastEnemySpawnRate_, true);
}

void GameController_::RemoveArrowsFromGame_() {
    for (engine::SceneObject* arrow : object().world().FindAllWithTag("Arrow")) {
        // Arrows are deactivated through their own script, and tagged objects without one are
        // passed over; markers, below, are destroyed outright.
        if (Arrow_* a = arrow->GetComponent<Arrow_>()) a->DeactivateArrow_(true);
    }
}

void GameController_::RemoveMarkersFromGame_() {
    for (engine::SceneObject* marker : object().world().FindAllWithTag("Marker")) object().world().Destroy(marker);
}

void GameController_::EnableFireworks_() {
    // Reduced motion blocks only the start. DisableFireworks_ has no such test, so particles
    // already playing can still be stopped.
    if (ComfortSettings::Get().reduceMotion) return;
    if (S::FireworksParticles_) S::FireworksParticles_->Play(true);
    if (S::FireworksParticles2_) S::FireworksParticles2_->Play(true);
}

void GameController_::DisableFireworks_() {
    if (S::FireworksParticles_) S::FireworksParticles_->Stop(true);
    if (S::FireworksParticles2_) S::FireworksParticles2_->Stop(true);
}

void GameController_::DisableNewHighScoreText_() {
    if (!S::NewHighScoreImage) return;
    engine::Animator* animator = S::NewHighScoreImage->GetComponent<engine::Animator>();
    // The trigger is sent only while the high-score text is the current state on layer 0, so a
    // round without a new high score leaves the animator alone.
    if (animator && animator->layerCount() > 0 && animator->GetCurrentAnimatorStateInfo(0).IsName("NewHighScoreText")) {
        animator->SetTrigger("Reset");
    }
}

void GameController_::ResetGameOverScoreText() {
    null_safe::SetText(S::GameOverScoreText_, "");
}

bool RoundRunning() {
    const GameController_* round = StoredComponents_::GameController_;
    // False before the first tap as well as after the end, but still true during a pause, which
    // leaves _gameStarted_ up.
    return round && round->_gameStarted_;
}
