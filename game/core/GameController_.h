#pragma once
// Runs the game scene and each round in it: start-up and the first screen, the start of a round and
// its first tap, the per-frame score, the end-of-round sequence, continues, restarts, the focus
// pause and the camera over the bird.
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class Transform;
class Animator;
class Button;
class Image;
class SceneObject;
class Sprite;
}  // namespace engine
namespace platform {
class ReviewService;
}

class GameController_ : public engine::Component {
    ENGINE_COMPONENT(GameController_)
public:
    bool _gameStarted_ = false;
    bool _hasPlayedContinueAd_ = false;
    bool _hasUsedContinueCoin_ = false;
    bool _hasDoubledCoins = false;
    bool _isEnemySpawnRateSlow_ = true;
    engine::RoutineHandle _continueGameRoutine_;
    float _fastEnemySpawnRate_ = 3;
    float _slowEnemySpawnRate_ = 5;
    int _increaseEnemySpawnRateTime_ = 60;
    bool _applicationPauseStatus = false;

    void StartGame_();
    void GameOver_();
    void ContinueGameAd_();
    void ContinueGameCoin_();
    void RestartGame_();
    void StopContinueGameRoutine_();

    bool GetGameStatus_() const { return _gameStarted_; }
    bool GetHasPlayedContinueAd_() const { return _hasPlayedContinueAd_; }
    bool GetHasUsedContinueCoin_() const { return _hasUsedContinueCoin_; }
    bool GetApplicationPauseStatus() const { return _applicationPauseStatus; }
    bool GetHasDoubledCoins() const { return _hasDoubledCoins; }
    void SetHasDoubledCoins(bool value) { _hasDoubledCoins = value; }

    void ActivatePlayer_();
    void SetPlayerStatus_(bool status);
    void ActivateGravity_();
    void SetPlayerGravity_(float gravity);
    void DeactivatePlayer_();
    void ResetPlayerVelocity_();
    void ResetPlayerDirectionStatus_();
    void ResetPlayerAnimations();
    void ResetPlayerPostion_();

    void SpawnEnemies_();
    void RemoveArrowsFromGame_();
    void RemoveMarkersFromGame_();
    void FadeOut_();
    engine::RoutineHandle FadeIn_();
    void EnableFireworks_();
    void DisableFireworks_();
    void DisableNewHighScoreText_();
    void ResetGameOverScoreText();
    void ReportGameTimeAnalytics();
    void PauseGame_(bool isPaused_);
    // Pause on demand (P, the pad's start button, the pause button of the in-round interface): the
    // focus-loss pause, shown as such; asked again while paused, the 3-2-1 countdown resumes play.
    // A pause asked for this way outlasts a focus loss and regain.
    void TogglePause();
    bool pausedOnDemand() const { return pausedOnDemand_; }
    // The paused screen's ways out: a new round at once, or the round ended as a death would end
    // it (with the tally) and then the main menu. Nothing outside the paused screen.
    void RestartFromPause();
    void HomeFromPause();
    void MoveMainCameraWithPlayer_();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnFocus(bool hasFocus) override;

private:
    void AttachScriptsToThis_();
    void AssignVariables_();

    engine::Routine FirstFrameRoutine();
    engine::Routine StartGameRoutine_();
    engine::Routine WaitForPlayersFirstInput_();
    engine::Routine GameOverRoutine_();
    engine::Routine ContinueGameRoutine_(bool isAd_);
    engine::Routine RestartGameRoutine_();
    engine::Routine FadeInRoutine_();
    engine::Routine RequestGoogleReview();
    void PauseRound();
    void ResumeRound();
    void ShowPaused(bool paused);
    void LeavePause();

    engine::Transform* _transform = nullptr;
    engine::Transform* _playerTransform = nullptr;
    engine::Animator* _gameUIAnim = nullptr;
    platform::ReviewService* reviewClient_ = nullptr;
    bool showDailyRewards_ = false;
    bool pausedOnDemand_ = false;
    bool homeAfterRoundEnd_ = false;
    engine::SceneObject* pausedPanel_ = nullptr;
    engine::Image* pauseButtonImage_ = nullptr;
    const engine::Sprite* pauseSprite_ = nullptr;
    const engine::Sprite* resumeSprite_ = nullptr;
};

// Whether a round is being played: the scene has its game controller and the round has started.
bool RoundRunning();
