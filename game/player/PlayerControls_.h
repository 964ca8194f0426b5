#pragma once
// The bird: taps become flaps toward the tapped half of the screen, it tilts nose-down between
// flaps, puffs air, shows its mood through the animator, and decides what its contacts do (arrows
// and the ground kill it, pickups are collected).
#include "engine/core/Component.h"
#include "engine/base/Math.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Camera;
class Collider2D;
class RigidBody2D;
class SceneObject;
class Transform;
}  // namespace engine

class PlayerControls_ : public engine::Component {
    ENGINE_COMPONENT(PlayerControls_)
public:
    static constexpr int PlayerDeterminedTime_ = 60;
    static constexpr int NumberOfEnemiesToLightningStrike_ = 2;

    engine::RigidBody2D* _playerRB_ = nullptr;
    // Everything per frame and per physics step waits for this; the round controller clears it as
    // soon as the scene starts.
    bool _isPlayerAlive_ = true;
    engine::AudioSource* _playerAudioSource_ = nullptr;
    float _upRoationRightFloat = 30;
    float _upRoationLeftFloat = -30;
    float _downRoationRightFloat = -45;
    float _downRoationLeftFloat = 45;
    float _rotationPercentage = 0;
    bool _isMovingRight_ = true;
    float _playerMovementSpeed_ = 4;
    engine::Vec2 _playerRightVelocity{0, 0};
    engine::Vec2 _playerLeftVelocity{0, 0};
    int _secondsPlayerIsHappyAfterKill_ = 1;
    engine::Animator* _playerAnimator_ = nullptr;
    engine::SceneObject* _airSpawnPoint_ = nullptr;
    engine::Transform* _airSpawnPointTransform = nullptr;
    float _airSpawnPointPositionX_ = 1.5f;
    engine::Animator* _feathersAnimator_ = nullptr;

    // Animator parameter ids.
    int isPlayerAliveId = 0;
    int playerMovingRightId = 0;
    int gameStartedId = 0;
    int playerKilledEnemyId = 0;
    int isPlayerWorriedId = 0;
    int isPlayerReallyWorriedId = 0;
    int isPlayerDeterminedId = 0;
    int onClickId = 0;
    int playerHitId = 0;  // on the feathers animator

    // What ended the bird's last life: "arrow", "ground" or "archer" ("none" while it lives), for the
    // round's analytics.
    const char* causeOfDeath = "none";

    bool _playerWorried = false;
    bool _playerReallyWorried = false;
    bool _playerDetermined = false;
    engine::Camera* _mainCamera = nullptr;
    engine::Transform* _playerTransform = nullptr;
    bool _playFlapSound = false;
    bool _playerClicked = false;

    // The side a key or pad flap asks for in this frame: -1 left, 1 right, 0 none. The keys and
    // buttons of the comfort settings (by default the arrows, A and D, the shoulder buttons and the
    // left stick) flap as a tap on that half would.
    static int FlapKeySide();

    // Flight, used by the round controller and the archers.
    void SetPlayerStatus_(bool status_);
    bool GetPlayerStatus() const { return _isPlayerAlive_; }
    void SetPlayerGravity_(float gravity_);
    void ResetPlayerVelocity_();
    void ResetPlayerDirectionStatus_();
    void ResetPlayerAnimations_();
    void SetGameStartedAnimationFlag_();
    void SetPlayerKillAnimationFlag_();
    bool GetPlayerDirection() const { return _isMovingRight_; }

    // Contacts. The two side-trigger relays feed ProcessTrigger; the body collider is this object's.
    void ProcessTrigger(engine::Collider2D& other_);
    void InitiateGameOver();
    void AttachArrowToPlayer_(engine::Collider2D& arrow_);
    void TriggerLightning_(int numberOfEnemiesToStrike_);
    void IncreaseEggCount_();
    void PlayArrowHitAudio_();
    void PlayPlayerDeathAudio_();
    void PlayEggCollectedAudio_();
    void PlayCoinCollectionAudio_();
    void PlayPlayerFlapAudio_();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnPhysicsStep() override;
    void OnCollisionBegin(const engine::Collision2D& collision) override;

private:
    void AssignVariables_();
    void CheckIfPlayerDetermined_();
    void CheckIfPlayerWorried_();
    void CheckIfPlayerClicks_();
    engine::Vec3 CalculateMousePosition_() const;
    void MovePlayer_(const engine::Vec3& mousePosition_);
    void RotatePlayerAsTheyFall_();
    void CreateAirAnimation_();
    void SetAirSpawnPointLocalX(float x);
    void SetAnimatorBool(int id, bool value);
    void PlayOnPlayer(const engine::AudioClip* clip, float volume);
    bool BaseLayerBlocksFlaps() const;
    engine::Routine ResetPlayerKillAnimationBool_();

    int animationTagHash_ = 0;
    // The side of a flap asked for by a key (0 when the flap came from a tap).
    int keyFlapSide_ = 0;
    engine::Vec3 airTemplateAngles_{0, 0, 0};
};
