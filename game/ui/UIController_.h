#pragma once
// Decides which screen of the game scene is shown and how screens arrive and leave: one canvas per
// screen, panels that slide in and out, button groups switched between interactable and not, the
// end-of-round sequence, and the back key that closes the topmost screen.
#include "engine/core/Component.h"
#include "game/ui/HudGiveWay.h"
#include "game/ui/SkyFraming.h"

namespace engine {
class Animator;
class Button;
class Image;
class SceneObject;
}  // namespace engine

class UIController_ : public engine::Component {
    ENGINE_COMPONENT(UIController_)
public:
    bool isGameOverUIActivated_ = false;
    bool isMainMenuUIActivated_ = false;
    bool _isSettingsActivated_ = false;
    bool _isTutActivated_ = false;
    bool _isPrivacyConsentActive_ = false;
    bool _isSkinConfirmationActive = false;
    bool _isShopActive = false;
    bool _isConnectionWarningActive = false;
    bool _isSkinSelectionActive = false;
    engine::Animator* _gameOverArrow1Animator = nullptr;
    engine::Animator* _gameOverArrow2Animator = nullptr;
    engine::Image* _gameOverArrow1Image_ = nullptr;
    engine::Image* _gameOverArrow2Image_ = nullptr;
    engine::Button* _playButton = nullptr;
    engine::Button* _shopButton = nullptr;
    engine::Button* _feedBackButton = nullptr;
    engine::Button* _settingsButton = nullptr;
    engine::Button* _skinSelectionButton = nullptr;
    engine::Button* _restartButton = nullptr;
    engine::Button* _homeButton = nullptr;
    engine::Button* _continueCoinButton = nullptr;
    engine::Button* _continueAdButton = nullptr;
    engine::Button* _leaderboradButton = nullptr;
    engine::Button* _doubleCoinsButton = nullptr;

    void ActivateGameUI_();
    // No handle when the end-of-round interface is already shown.
    engine::RoutineHandle ActivateEndGameUI_();
    engine::RoutineHandle MoveBottomGameOverUIUp();
    void ActivateEndGameButtons_();
    void DeactivateEndGameButtons_();
    void ActivateMainMenuButtons();
    void DeactivateMainMenuButtons();
    void ActivateMenuUI_();
    void DeactiveMenuUI_();
    void OpenSettings_();
    void CloseSettings_();
    void OpenShop_();
    void CloseShop_();
    void ActivateSkinPurchaseConfirmationScreen_();
    void CloseSkinPurchaseConfirmationScreen_();
    void OpenSkinSelection_();
    void CloseSkinSelection_();
    void OpenTutorial_(bool openedFromSettings);
    void CloseTutorial_();
    void OpenConnectionWarning_();
    void CloseConnectionWarning_();
    void ActivatePrivacyConsentCanvas_();
    void DeactivatePrivacyConsentCanvas_();
    void ActivateDailyRewardsMenu();
    void DeactivateDailyRewardsMenu();
    void CheckRewardAdButtonsStatus();
    void DeactivateDoubleCoinsImage();
    void DeactivateGameUi();
    void ResetGameOverUIPositions_();
    void CheckForBackButtonPress();

    // Slide and grow routines; they run on whichever component starts them.
    static engine::Routine MoveUIElements_(engine::SceneObject* uiElement_, float xPosition_, float yPosition_,
                                           float moveSpeed_);
    static engine::Routine IncreaseUIElementScale_(engine::SceneObject* uiElement_, float scaleRate_);

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine EndGameSequence();
    engine::Routine DeactivateMenuUiAfterDelay();

    SkyFraming framing_;
    HudGiveWay giveWay_;
};
