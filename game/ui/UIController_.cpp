/*
 * Switches canvases on and off and keeps one flag per screen, which the open, close and back-key
 * code reads to decide what comes next. Panels travel through routines that step a position or
 * scale each frame, while instant placement parks them off screen for the next arrival. Several
 * methods depend on order: a screen that replaces settings raises its own flag before closing
 * settings, and routines are stopped before new slides begin. OnStart fills the button and arrow
 * pointers, so they are null until then.
 */
#include "game/ui/UIController_.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"
#include "game/core/GameController_.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DailyRewardManager.h"
#include "game/data/DataController_.h"
#include "game/services/AdManager_.h"
#include "game/services/InGameDialog.h"
#include "game/ui/AudioController_.h"
#include "game/ui/ComfortSettingsPage.h"
#include "game/ui/MenuButton.h"
#include "game/ui/PulseFunctions_.h"
#include "platform/Analytics.h"
#include "platform/RewardedVideo.h"
#include "platform/Services.h"

using S = StoredComponents_;

namespace {
using null_safe::ButtonOf;
using null_safe::SetActive;
using null_safe::SetInteractable;

void Place(engine::SceneObject* o, float x, float y) {
    if (!o) return;
    if (engine::RectTransform* r = engine::RectTransform::Of(*o)) r->SetAnchoredPosition({x, y});
}

void SetScale(engine::SceneObject* o, const engine::Vec3& s) {
    if (o) o->transform().SetLocalScale(s);
}

void Trigger(engine::Canvas* canvas, const char* trigger) {
    if (!canvas) return;
    if (engine::Animator* a = canvas->object().GetComponent<engine::Animator>()) a->SetTrigger(trigger);
}

// Depth-first search below root: a child is compared before its own descendants, the first match
// wins, and root itself is not compared. A null root gives null, so callers can pass an absent
// object.
engine::SceneObject* FindBelow(engine::SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    for (engine::Transform* child : root->transform().children()) {
        if (child->object().name() == name) return &child->object();
        if (engine::SceneObject* deeper = FindBelow(&child->object(), name)) return deeper;
    }
    return nullptr;
}

}  // namespace

void UIController_::OnStart() {
    engine::SceneObject* arrow1 = FindBelow(S::GameOverImage_, "Arrow1");
    engine::SceneObject* arrow2 = FindBelow(S::GameOverImage_, "Arrow2");
    _gameOverArrow1Animator = arrow1 ? arrow1->GetComponent<engine::Animator>() : nullptr;
    _gameOverArrow2Animator = arrow2 ? arrow2->GetComponent<engine::Animator>() : nullptr;
    _gameOverArrow1Image_ = arrow1 ? arrow1->GetComponent<engine::Image>() : nullptr;
    _gameOverArrow2Image_ = arrow2 ? arrow2->GetComponent<engine::Image>() : nullptr;
    _playButton = ButtonOf(S::PlayButton_);
    _feedBackButton = ButtonOf(S::FeedBackButton_);
    _shopButton = ButtonOf(S::ShopButton_);
    _settingsButton = ButtonOf(S::SettingsButton_);
    _skinSelectionButton = ButtonOf(S::SkinSelectionButton_);
    _restartButton = ButtonOf(S::RestartButton_);
    _homeButton = ButtonOf(S::HomeButton_);
    _continueAdButton = ButtonOf(S::ContinueButtonAd_);
    _continueCoinButton = ButtonOf(S::ContinueButtonCoin_);
    _leaderboradButton = ButtonOf(S::LeaderboardButton_);
    _doubleCoinsButton = ButtonOf(S::DoubleCoinsButton);
}

void UIController_::OnUpdate() {
    CheckForBackButtonPress();
    framing_.Step();
    giveWay_.Step();
}

// ---------------------------------------------------------------------------------------------
// Slides and growth

engine::Routine UIController_::MoveUIElements_(engine::SceneObject* uiElement_, float xPosition_, float yPosition_,
                                               float moveSpeed_) {
    // Slides an element in a straight run on each axis at moveSpeed_ units per second. The axes
    // are independent, so the one with less distance to cover arrives first and waits. From y 0 to
    // 2000 at 500 the slide takes about four seconds. Without an element or a RectTransform the
    // routine ends at once.
    engine::RectTransform* rect = uiElement_ ? engine::RectTransform::Of(*uiElement_) : nullptr;
    if (!rect) co_return;
    // The directions are chosen once; an axis that starts on its target never moves.
    const engine::Vec2 start = rect->anchoredPosition();
    const bool right = start.x < xPosition_;
    const bool left = !right && start.x > xPosition_;
    const bool up = start.y < yPosition_;
    const bool down = !up && start.y > yPosition_;
    for (;;) {
        engine::Vec2 p = rect->anchoredPosition();
        // Both axes must be within 0.01 of the target. The test comes before the step, so the
        // routine ends one frame after the step that lands.
        if (std::fabs(p.x - xPosition_) <= 0.01f && std::fabs(p.y - yPosition_) <= 0.01f) co_return;
        const float step = moveSpeed_ * engine::Time::deltaTime();
        if (right) {
            p.x += step;
            // The direction is fixed, so a step past the target would never be undone and the loop
            // would not end; clamping makes the arrival exact.
            if (p.x > xPosition_) p.x = xPosition_;
        } else if (left) {
            p.x -= step;
            if (p.x < xPosition_) p.x = xPosition_;
        }
        rect->SetAnchoredPosition(p);
        if (up) {
            p.y += step;
            if (p.y > yPosition_) p.y = yPosition_;
        } else if (down) {
            p.y -= step;
            if (p.y < yPosition_) p.y = yPosition_;
        }
        rect->SetAnchoredPosition(p);
        co_await engine::EndOfFrame();
    }
}

// Grows x and y together by scaleRate_ per second until x reaches 1, leaving z alone on the way.
// From 0 at a rate of 2 this takes about half a second. An element already at 1 or more skips the
// loop and is set straight to 1.
engine::Routine UIController_::IncreaseUIElementScale_(engine::SceneObject* uiElement_, float scaleRate_) {
    if (!uiElement_) co_return;
    engine::Transform& t = uiElement_->transform();
    while (t.localScale().x < 1) {
        const float d = scaleRate_ * engine::Time::deltaTime();
        const engine::Vec3 s = t.localScale();
        t.SetLocalScale({s.x + d, s.y + d, s.z});
        co_await engine::EndOfFrame();
    }
    // The last step usually passes 1 by part of a frame's growth, so the final scale is set
    // exactly.
    t.SetLocalScale({1, 1, 1});
}

// ---------------------------------------------------------------------------------------------
// The round's screens

void UIController_::ActivateGameUI_() {
    SetActive(S::EggButton_, true);
    // Ends slides this component still has running, such as the menu's arrival, which would
    // otherwise pull the same panels against the departures started below. It has to come before
    // those StartRoutine calls.
    StopAllRoutines();
    // Reads the round-end flag before it is cleared a few lines down: the pulse starts for a fresh
    // round, not for one continued from the round-end screen.
    if (!isGameOverUIActivated_ && S::PulseFunctions_ && S::TapHereImage_) {
        S::PulseFunctions_->PulseScale_(&S::TapHereImage_->transform(), 0.8f, 0.2f);
    }
    SetActive(S::TapHereImage_, true);
    isGameOverUIActivated_ = false;
    null_safe::SetEnabled(S::GameOverUI_, false);
    // The round-end dim goes with the round-end screen; a continued round is played in full light.
    null_safe::SetEnabled(S::TransitionCanvas, false);
    Trigger(S::GameUI_, "FadeIn");
    isMainMenuUIActivated_ = false;
    // The menu canvas stays enabled while its panels leave: from rest at 0 the upper one needs
    // four seconds and the bottom one a single second.
    StartRoutine(MoveUIElements_(S::MainMenuImage_, 0, 2000, 500));
    StartRoutine(MoveUIElements_(S::MainMenuBottomUI_, 0, -500, 500));
    StartRoutine(DeactivateMenuUiAfterDelay());
    const GameController_* game = S::GameController_;
    // After a continue by advert or coin the same scene can reach the round-end screen again, so
    // its parts go back to their starting state.
    if (game && (game->_hasPlayedContinueAd_ || game->_hasUsedContinueCoin_)) ResetGameOverUIPositions_();
}

engine::Routine UIController_::DeactivateMenuUiAfterDelay() {
    // Longer than the four seconds the upper menu panel needs to slide out, so the canvas is not
    // switched off in mid-slide.
    co_await engine::Seconds(7.0f);
    null_safe::SetEnabled(S::MainMenu_, false);
}

void UIController_::ResetGameOverUIPositions_() {
    // Zero is where IncreaseUIElementScale_ starts growing from in EndGameSequence; at full size
    // the panel would appear without its growth.
    SetScale(S::GameOverImage_, {0, 0, 1});
    // The offer's scale is left alone: one the player closed stays closed for this scene load.
    Place(S::DoubleCoinsImage, -183, 594);
    // Shares its x of -100 with the target in MoveBottomGameOverUIUp, so that slide is purely
    // vertical: 700 units at 1100 per second, about 0.64 seconds.
    Place(S::GameOverBottomUI, -100, -600);
    if (_gameOverArrow1Animator) _gameOverArrow1Animator->SetBool("ResetArrow", true);
    if (_gameOverArrow2Animator) _gameOverArrow2Animator->SetBool("ResetArrow", true);
    null_safe::SetEnabled(_gameOverArrow1Image_, false);
    null_safe::SetEnabled(_gameOverArrow2Image_, false);
    SetActive(S::Plus10Iamge_, false);
    SetActive(S::Plus20Iamge_, false);
    SetActive(S::Plus30Iamge_, false);
    SetActive(S::Plus40Iamge_, false);
    SetActive(S::Plus50Iamge_, false);
    null_safe::SetEnabled(S::GameOverTimeText_, false);
}

engine::RoutineHandle UIController_::ActivateEndGameUI_() {
    // An empty handle tells the caller that no new sequence was started, and keeps a second one
    // from running over the first.
    if (isGameOverUIActivated_) return {};
    return StartRoutine(EndGameSequence());
}

engine::Routine UIController_::EndGameSequence() {
    DeactivateEndGameButtons_();
    null_safe::SetEnabled(S::TransitionCanvas, true);
    null_safe::SetEnabled(S::GameOverUI_, true);
    // From here the back key is handled as a restart request, and ActivateEndGameUI_ refuses
    // another start.
    isGameOverUIActivated_ = true;
    isMainMenuUIActivated_ = false;
    Trigger(S::GameUI_, "FadeOut");
    co_await IncreaseUIElementScale_(S::GameOverImage_, 2);
    null_safe::SetEnabled(_gameOverArrow1Image_, true);
    null_safe::SetEnabled(_gameOverArrow2Image_, true);
    for (engine::Animator* arrow : {_gameOverArrow1Animator, _gameOverArrow2Animator}) {
        if (!arrow) continue;
        // ResetGameOverUIPositions_ leaves this flag true after a continue, so it is lowered
        // before the arrow is fired again.
        arrow->SetBool("ResetArrow", false);
        arrow->SetTrigger("FireGameOverArrow");
    }
    co_await engine::Seconds(0.3f);
    null_safe::PlayAudio(S::GameOverThudSound_, 0.7f);
    co_await engine::Seconds(0.2f);
    null_safe::PlayAudio(S::GameOverThudSound_, 0.7f);
    co_await engine::Seconds(0.3f);
}

engine::RoutineHandle UIController_::MoveBottomGameOverUIUp() {
    return StartRoutine(MoveUIElements_(S::GameOverBottomUI, -100, 100, 1100));
}

// Enables only what still applies: the leaderboard needs a sign-in, and each way to continue is
// offered until it has been used. With no game controller both continue buttons keep their state.
void UIController_::ActivateEndGameButtons_() {
    const GameController_* game = S::GameController_;
    if (DataController_::_signedInGoogle) SetInteractable(_leaderboradButton, true);
    SetInteractable(_restartButton, true);
    SetInteractable(_homeButton, true);
    SetInteractable(_doubleCoinsButton, true);
    if (game && !game->_hasPlayedContinueAd_) SetInteractable(_continueAdButton, true);
    if (game && !game->_hasUsedContinueCoin_) SetInteractable(_continueCoinButton, true);
}

void UIController_::DeactivateEndGameButtons_() {
    // Disables the whole group without conditions; ActivateEndGameButtons_ works out again which
    // ones come back.
    for (engine::Button* b :
         {_restartButton, _homeButton, _continueAdButton, _continueCoinButton, _leaderboradButton, _doubleCoinsButton}) {
        SetInteractable(b, false);
    }
}

void UIController_::ActivateMainMenuButtons() {
    for (engine::Button* b : {_playButton, _feedBackButton, _settingsButton, _shopButton, _skinSelectionButton}) {
        SetInteractable(b, true);
    }
}

void UIController_::DeactivateMainMenuButtons() {
    for (engine::Button* b : {_playButton, _feedBackButton, _settingsButton, _shopButton, _skinSelectionButton}) {
        SetInteractable(b, false);
    }
}

void UIController_::CheckRewardAdButtonsStatus() {
    platform::RewardedVideo* sdk = platform::Services::Current().rewardedVideo;
    const AdManager_* ads = S::AdManagerScript_;
    // An advert that is absent, not loaded, not showable or expired hides the continue sign and
    // returns early, so the double-coins offer does not slide in either. A missing AdManager_
    // counts as not expired.
    if (!sdk || !sdk->IsRewardedVideoLoaded() || !sdk->CanShowRewardedVideo() || (ads && ads->_hasRewardAdExpired)) {
        SetActive(S::ContinueButtonsSignPostImage, false);
        return;
    }
    const GameController_* game = S::GameController_;
    SetActive(S::ContinueButtonsSignPostImage, game && !game->_hasPlayedContinueAd_);
    if (game && !game->_hasPlayedContinueAd_) {
        if (platform::Analytics* analytics = platform::Services::Current().analytics) analytics->LogEvent("ContinueOffered");
    }
    // From its reset place at (-183, 594) the offer moves 39 units left almost at once and 514
    // down in about half a second.
    if (game && !game->_hasDoubledCoins) StartRoutine(MoveUIElements_(S::DoubleCoinsImage, -222, 80, 1000));
}

// Hides the offer by scale rather than by position, so sliding or placing it again does not bring
// it back.
void UIController_::DeactivateDoubleCoinsImage() { SetScale(S::DoubleCoinsImage, {0, 0, 1}); }

void UIController_::DeactivateGameUi() { null_safe::SetEnabled(S::GameUI_, false); }

// ---------------------------------------------------------------------------------------------
// The main menu and the screens over it

void UIController_::ActivateMenuUI_() {
    // The flag makes repeated calls harmless to running slides. DeactiveMenuUI_, ActivateGameUI_
    // or the round-end sequence must have cleared it before the menu can arrive again.
    if (isMainMenuUIActivated_) return;
    isGameOverUIActivated_ = false;
    null_safe::SetEnabled(S::GameOverUI_, false);
    isMainMenuUIActivated_ = true;
    null_safe::SetEnabled(S::MainMenu_, true);
    // The round controller may call this before this component's first frame fills the buttons.
    if (_playButton) ActivateMainMenuButtons();
    // From the places DeactiveMenuUI_ sets, the upper panel covers 1200 units in 0.8 seconds and
    // the bottom one 700 in 0.7.
    StartRoutine(MoveUIElements_(S::MainMenuImage_, 0, 0, 1500));
    StartRoutine(MoveUIElements_(S::MainMenuBottomUI_, 0, 0, 1000));
}

// Hides the menu at once instead of sliding it out, and parks both panels off their resting place
// so that the next ActivateMenuUI_ has a distance to slide them.
void UIController_::DeactiveMenuUI_() {
    isMainMenuUIActivated_ = false;
    null_safe::SetEnabled(S::MainMenu_, false);
    Place(S::MainMenuImage_, 0, 1200);
    Place(S::MainMenuBottomUI_, 0, -700);
}

void UIController_::OpenSettings_() {
    null_safe::SetEnabled(S::SettingsCanvas_, true);
    _isSettingsActivated_ = true;
    DeactiveMenuUI_();
}

void UIController_::CloseSettings_() {
    _isSettingsActivated_ = false;
    null_safe::SetEnabled(S::SettingsCanvas_, false);
    // The menu returns only if nothing else is taking the place of settings. OpenTutorial_ and
    // ActivatePrivacyConsentCanvas_ raise their flags before calling this; otherwise the menu
    // would appear beneath them.
    if (!_isTutActivated_ && !_isPrivacyConsentActive_) ActivateMenuUI_();
}

void UIController_::OpenShop_() {
    null_safe::SetEnabled(S::ShopCanvas_, true);
    _isShopActive = true;
    DeactiveMenuUI_();
}

void UIController_::CloseShop_() {
    // While the round-end flag is set, closing the shop leaves the menu hidden, so the round-end
    // screen stays in charge.
    if (!isGameOverUIActivated_) ActivateMenuUI_();
    null_safe::SetEnabled(S::ShopCanvas_, false);
    _isShopActive = false;
}

void UIController_::ActivateSkinPurchaseConfirmationScreen_() {
    _isSkinConfirmationActive = true;
    SetActive(S::SkinConfirmationCloseButton_, true);
    SetActive(S::SkinPurchaseConfirmationImage_, true);
}

void UIController_::CloseSkinPurchaseConfirmationScreen_() {
    _isSkinConfirmationActive = false;
    SetActive(S::SkinConfirmationCloseButton_, false);
    SetActive(S::SkinPurchaseConfirmationImage_, false);
}

void UIController_::OpenSkinSelection_() {
    // A menu slide still running would move the panels away from where DeactiveMenuUI_ parks them.
    StopAllRoutines();
    null_safe::SetEnabled(S::SkinSelectionCanvas_, true);
    _isSkinSelectionActive = true;
    DeactiveMenuUI_();
}

void UIController_::CloseSkinSelection_() {
    null_safe::SetEnabled(S::SkinSelectionCanvas_, false);
    _isSkinSelectionActive = false;
    ActivateMenuUI_();
}

void UIController_::OpenTutorial_(bool openedFromSettings) {
    if (_isTutActivated_) return;
    // Must be set before CloseSettings_ below, which reads it to keep the menu hidden.
    _isTutActivated_ = true;
    if (openedFromSettings) {
        CloseSettings_();
    } else {
        Trigger(S::TutorialCanvas_, "FadeIn");
    }
    null_safe::SetEnabled(S::TutorialCanvas_, true);
}

// Chooses the next screen by whether the tutorial was completed before. If so, settings opens
// again unless the menu is already showing. On the first run a due daily reward comes up,
// otherwise the menu, and the tutorial is then recorded as played.
void UIController_::CloseTutorial_() {
    null_safe::SetEnabled(S::TutorialCanvas_, false);
    _isTutActivated_ = false;
    if (DataController_::_hasTutPlayed_) {
        if (!isMainMenuUIActivated_) OpenSettings_();
        return;
    }
    if (S::DailyRewardManagerScript && S::DailyRewardManagerScript->CheckIfRewardedCanvasSholdBeDisplayed()) {
        ActivateDailyRewardsMenu();
    } else {
        ActivateMenuUI_();
    }
    DataController_::SetHasTutPlayed_(true);
}

void UIController_::OpenConnectionWarning_() {
    null_safe::SetEnabled(S::ConnectionWarningCanvas_, true);
    _isConnectionWarningActive = true;
}

void UIController_::CloseConnectionWarning_() {
    null_safe::SetEnabled(S::ConnectionWarningCanvas_, false);
    _isConnectionWarningActive = false;
}

void UIController_::ActivatePrivacyConsentCanvas_() {
    // Raised before the CloseSettings_ call below for the same reason as in OpenTutorial_: the
    // menu must not come back under the consent screen.
    _isPrivacyConsentActive_ = true;
    null_safe::SetEnabled(S::PrivacyConsentCanvas_, true);
    // Seen before means it was opened from settings.
    if (DataController_::_hasSeenConsentForm_) CloseSettings_();
}

void UIController_::DeactivatePrivacyConsentCanvas_() {
    _isPrivacyConsentActive_ = false;
    null_safe::SetEnabled(S::PrivacyConsentCanvas_, false);
    SetInteractable(ButtonOf(S::TutorialButton_), true);
    // A player who has not yet had the tutorial goes from consent straight into it, with its
    // fade-in since it is not opened from settings; others get the menu.
    if (DataController_::_hasTutPlayed_) {
        ActivateMenuUI_();
    } else {
        OpenTutorial_(false);
    }
}

void UIController_::ActivateDailyRewardsMenu() {
    null_safe::SetEnabled(S::DailyRewardsCanvas, true);
    const engine::Camera* camera = engine::Camera::main();
    // Narrow screens get the lower title: 4:3 is about 1.33 and uses -250, 16:9 is about 1.78 and
    // uses -170. Without a camera the wide value applies.
    const float titleY = camera && camera->aspect() < 1.4f ? -250.0f : -170.0f;
    StartRoutine(MoveUIElements_(S::DailyRewardsTitleImage, 0, titleY, 750));
    StartRoutine(MoveUIElements_(S::DailyRewardsPanelsContainer, 0, 0, 2500));
    StartRoutine(MoveUIElements_(S::DailyRewardsBottomUI, 542, -45, 500));
}

void UIController_::DeactivateDailyRewardsMenu() {
    null_safe::SetEnabled(S::DailyRewardsCanvas, false);
    ActivateMenuUI_();
}

// ---------------------------------------------------------------------------------------------
// The back key: Escape (or a phone's back button) on every platform.

void UIController_::CheckForBackButtonPress() {
    // A dialog over the screens takes the key first.
    if (!engine::Input::GetBackDown() || InGameDialog::HoldsTheBackKey()) return;
    // The comfort page lies over the settings screen and goes first.
    if (ComfortSettingsPage* comfort = ComfortSettingsPage::Current(); comfort && comfort->Back()) return;
    // The round-end screen takes the key whether or not it acts on it. During the arrival sequence
    // the restart button is disabled, so a press does nothing; disabling the group before
    // RestartGame_ keeps a second press from restarting twice.
    if (isGameOverUIActivated_) {
        if (_restartButton && _restartButton->interactable()) {
            DeactivateEndGameButtons_();
            if (S::GameController_) S::GameController_->RestartGame_();
        }
        return;
    }
    // The first match wins, so one press closes one screen. The purchase confirmation is tested
    // ahead of the shop and skin selection, which therefore stay open when it closes.
    if (_isSkinConfirmationActive) {
        CloseSkinPurchaseConfirmationScreen_();
    } else if (_isShopActive) {
        CloseShop_();
    } else if (_isTutActivated_) {
        CloseTutorial_();
    } else if (_isSettingsActivated_) {
        CloseSettings_();
    } else if (_isSkinSelectionActive) {
        CloseSkinSelection_();
    } else if (_isConnectionWarningActive) {
        CloseConnectionWarning_();
    }
}
