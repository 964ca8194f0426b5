#pragma once
// An archer: rises when the spawner activates it, snaps its bow toward the bird, then keeps aiming
// and runs its reload-load-shoot cycle, levels up with its alive time, raises its bow and waits when
// the round stops, and dies when an egg or lightning hits a ready bow. The spawner adds one to every
// archer of the scene.
//
// The handles below are the guards: each archer runs at most one activation, one shooting cycle,
// one smooth snap and one death sequence at a time. A handle whose routine has ended counts as none.
#include "engine/core/Component.h"

namespace engine {
class Animator;
class AudioSource;
class SceneObject;
class SpriteRenderer;
class Transform;
}  // namespace engine
class Arrow_;

class EnemyController2_ : public engine::Component {
    ENGINE_COMPONENT(EnemyController2_)
public:
    // Below this local height the archer is down in its rest pose and must rise first.
    static constexpr float kRestHeight = 0.5f;
    static constexpr float kReloadSeconds = 2.0f;
    static constexpr float kFastReloadSeconds = 0.5f;
    static constexpr float kActiveVolume = 0.7f;
    static constexpr float kShootVolume = 0.8f;
    static constexpr float kRiseSeconds = 1.0f;
    static constexpr float kDeathSeconds = 2.0f;
    static constexpr float kBowResetSeconds = 2.0f;

    engine::AudioSource* _enemyAudioSource_ = nullptr;
    engine::Animator* _bowBaseAnim_ = nullptr;
    engine::SpriteRenderer* _wheelRenderer_ = nullptr;
    engine::SpriteRenderer* _bowRenderer_ = nullptr;
    engine::Transform* _bowTransform_ = nullptr;
    engine::Transform* _scoreTextSpawn_ = nullptr;
    engine::Transform* _playerTransform = nullptr;
    engine::Transform* _enemyTransform = nullptr;

    engine::RoutineHandle _arrowSpawnerAnimator_;
    engine::RoutineHandle _enemyDeathController_;
    engine::RoutineHandle _activateBowRoutine_;
    engine::RoutineHandle LookAtPlayerRoutine_;

    bool _isBowReady_ = false;
    bool _firstUpgradeSet_ = false;
    bool _secondUpgradeSet_ = false;
    bool _thirdUpgradeSet_ = false;
    bool _isFastShootRate_ = false;
    bool _isVeryFastShootRate_ = false;
    float _aliveTimer_ = 0;
    int _aliveTimerSeconds = 0;
    float _bowRotationSpeed_ = 20;
    float _shootForce_ = 0;
    float _baseShootRate_ = 1;
    float _fastShootRate_ = 0.5f;
    float _veryFastShootRate_ = 0;

    // Animator trigger ids.
    int spawnEnemyId = 0;
    int enemyDeathId = 0;
    int bowResetId = 0;
    int resetAnimationId = 0;
    int reloadId = 0;
    int loadArrowId = 0;
    int fastReloadId = 0;
    int shootArrowId = 0;

    // Starts the activation unless one is running: rise (when down), snap toward the bird, ready.
    void StartActivateBowMethod_();
    // True only when a ready archer has now begun dying.
    bool KillEnemy_();
    // The smooth snap has ended: per-frame tracking takes over again.
    void LookAtPlayerCallBack_() { LookAtPlayerRoutine_ = {}; }

    bool GetBowStatus_() const { return _isBowReady_; }
    float GetShootForce_() const { return _shootForce_; }
    void SetShootForce_(float shootForce) { _shootForce_ = shootForce; }
    void SetShootRate_(bool isFastShootRate) { _isFastShootRate_ = isFastShootRate; }
    void SetVeryFastShootRate_(bool isVeryFastShootRate) { _isVeryFastShootRate_ = isVeryFastShootRate; }
    engine::Transform* GetScoreTextSpawn() const { return _scoreTextSpawn_; }

    // The round stopped: bow up, cycle and loaded arrow gone, not ready until activated again. The
    // alive time and stage stay.
    void PauseBow_();
    void ResetBowAnimations_();
    // Hides the arrows loaded on the bow.
    void RemoveArrows_();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void Dump(nlohmann::json& out) const override;

private:
    void AssignVariables_();
    void MoveBowDependingOnPlayerPosition();
    void CheckForBowUpgrades_();
    void ResetGlobalVaraibles_();
    void ShootArrow_(engine::SceneObject* arrow_);
    engine::RoutineHandle StartSnapToPlayer();
    engine::Routine ActivateBow_();
    engine::Routine ArrowSpawnerAnimator_();
    engine::Routine EnemyDeathController_();
};
