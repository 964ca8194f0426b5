/*
 * Runs one archer from activation to death. ActivateBow_ raises it and turns the bow to the bird,
 * and only then sets _isBowReady_, the flag that lets OnUpdate work. From there OnUpdate tracks
 * the bird, adds up the alive time behind the upgrades and keeps one shooting cycle going.
 * PauseBow_ and KillEnemy_ first stop the component's routines and then start their own, so that
 * order must stay. The turning is done by the shared movement script, which reports the end of a
 * snap through LookAtPlayerCallBack_.
 */
#include "game/enemies/EnemyController2_.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/Tuning.h"
#include "game/enemies/ArrowSpawnerScript_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemyMovementScript_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/EnemyUpgradeScript_.h"
#include "game/pickups/KillCountController_.h"
#include "game/player/PlayerControls_.h"
#include "game/ui/AudioController_.h"

namespace {

using S = StoredComponents_;

// In hundredths of a unit: how far the bird must be from a centred archer before a bow turned the
// other way swings over instead of jumping, and half the strip.
constexpr int kCentredSwingDistance = 100;
// Has to agree with the half strip used by CalculateRotationToTarget_: the swing test and the aim
// must change sides at the same bird position, or the bow would jump where it should swing.
constexpr int kHalfStrip = 960;

bool Running(const engine::RoutineHandle& h) { return h && !h.finished(); }

// Without an audio controller the sound is dropped and the caller carries on.
void Play(engine::AudioSource* source, const engine::AudioClip* clip, float volume) {
    if (AudioController_* audio = S::AudioController_) audio->PlayAudio_(source, clip, volume);
}

}  // namespace

namespace {
constexpr std::size_t kArrowsOnBow = 8;
}  // namespace

// The strings must match the animator's trigger names. The transform is stored here because
// OnStart already finds the bow through it.
void EnemyController2_::OnCreate() {
    spawnEnemyId = engine::Animator::StringToHash("SpawnEnemy");
    enemyDeathId = engine::Animator::StringToHash("EnemyDeath");
    bowResetId = engine::Animator::StringToHash("BowReset");
    resetAnimationId = engine::Animator::StringToHash("ResetAnimation");
    reloadId = engine::Animator::StringToHash("Reload");
    loadArrowId = engine::Animator::StringToHash("LoadArrow");
    fastReloadId = engine::Animator::StringToHash("FastReload");
    shootArrowId = engine::Animator::StringToHash("ShootArrow");
    _enemyTransform = &transform();
}

// A missing bow or animator is only logged, so the methods below test those pointers before using
// them.
void EnemyController2_::OnStart() {
    engine::SceneObject& self = object();
    _enemyAudioSource_ = self.GetComponent<engine::AudioSource>();
    _bowBaseAnim_ = self.GetComponent<engine::Animator>();
    _wheelRenderer_ = self.GetComponent<engine::SpriteRenderer>();
    std::vector<engine::SpriteRenderer*> renderers;
    self.GetComponentsInChildren(renderers, true);
    // The bow's renderer is picked by position, as the second one found, so the order of the
    // sprites under the archer matters.
    _bowRenderer_ = renderers.size() > 1 ? renderers[1] : nullptr;
    _bowTransform_ = _enemyTransform->childCount() > 0 ? _enemyTransform->GetChild(0) : nullptr;
    _scoreTextSpawn_ = _enemyTransform->Find("ScoreTextSpawn");
    _playerTransform = S::Player_ ? &S::Player_->transform() : nullptr;
    if (!_bowTransform_) engine::Log::Error("An archer has no bow (first child), it never aims: " + self.name());
    // The bow holds the arrow it loads, and those left on it when the archer went down loading.
    if (_bowTransform_) _bowTransform_->ReserveChildren(static_cast<std::size_t>(_bowTransform_->childCount()) + kArrowsOnBow);
    if (!_bowBaseAnim_) engine::Log::Error("An archer has no animator, it never rises: " + self.name());
    if (!_scoreTextSpawn_) engine::Log::Error("An archer has no child ScoreTextSpawn: " + self.name());
    AssignVariables_();
}

// Read once, at start. Later changes to the tuning do not reach the speed and rates held here; the
// shoot force alone is read again, when the archer dies.
void EnemyController2_::AssignVariables_() {
    const RemoteSettingsManager& values = tuning::Current();
    _bowRotationSpeed_ = values.EnemyRotationSpeed_;
    _shootForce_ = values.EnemyShootForce_;
    _baseShootRate_ = values.EnemyBaseShootRate_;
    _fastShootRate_ = values.EnemyFastShootRate_;
    _veryFastShootRate_ = values.EnemyVeryFastShootRate_;
}

void EnemyController2_::StartActivateBowMethod_() {
    if (Running(_activateBowRoutine_)) return;
    _activateBowRoutine_ = StartRoutine(ActivateBow_());
}

engine::Routine EnemyController2_::ActivateBow_() {
    // An archer that was only paused still stands at its full height, so it skips the rise, the
    // one-second wait and the sound.
    if (_enemyTransform->localPosition().y < kRestHeight) {
        if (_bowBaseAnim_) _bowBaseAnim_->SetTrigger(spawnEnemyId);
        co_await engine::Seconds(kRiseSeconds);
        Play(_enemyAudioSource_, S::EnemyActivateSound_, kActiveVolume);
    }
    // Readiness waits for the snap started here, so no arrow is loaded while the bow is still
    // coming round.
    if (!Running(LookAtPlayerRoutine_)) {
        const engine::RoutineHandle snap = StartSnapToPlayer();
        co_await snap;
    }
    _isBowReady_ = true;
    _activateBowRoutine_ = {};
}

// Used both on activation and when tracking needs a swing. Returns an empty handle when the
// movement script, the bow or the bird is missing.
engine::RoutineHandle EnemyController2_::StartSnapToPlayer() {
    const EnemyMovementScript_* movement = S::EnemyMovementScript_;
    if (!movement || !_bowTransform_ || !_playerTransform) return {};
    // The snap may end at once and call back before its handle is stored; the stored handle then
    // names a finished routine, which counts as none.
    LookAtPlayerRoutine_ = StartRoutine(movement->SmoothlySnapToPlayer_(_bowRotationSpeed_, *_bowTransform_, *_playerTransform));
    return LookAtPlayerRoutine_;
}

void EnemyController2_::OnUpdate() {
    if (!_isBowReady_) return;
    // Readiness is tested first and PauseBow_ clears it, so a stopped round pauses the bow once
    // and not on every frame.
    if (!RoundRunning()) {
        PauseBow_();
        return;
    }
    MoveBowDependingOnPlayerPosition();
    // Alive time grows only while the bow is ready and the round runs, and stops counting once the
    // third upgrade is set.
    if (!_thirdUpgradeSet_) {
        _aliveTimer_ += engine::Time::deltaTime();
        _aliveTimerSeconds = static_cast<int>(_aliveTimer_);
        CheckForBowUpgrades_();
    }
    // Starts the first cycle after activation, and a new one whenever the last has ended or been
    // stopped.
    if (!Running(_arrowSpawnerAnimator_)) _arrowSpawnerAnimator_ = StartRoutine(ArrowSpawnerAnimator_());
}

void EnemyController2_::MoveBowDependingOnPlayerPosition() {
    // A running snap owns the bow's rotation; aiming directly as well would cancel its gradual
    // turn.
    if (Running(LookAtPlayerRoutine_)) return;
    const EnemyMovementScript_* movement = S::EnemyMovementScript_;
    if (!movement || !_bowTransform_ || !_playerTransform) return;
    // The angle runs from 0 to 360 with 0 straight up, so a bow leaning 30 degrees left reads 30
    // and one leaning 30 degrees right reads 330.
    const float a = _bowTransform_->eulerAngles().z;
    const int e = EnemyMovementScript_::Hundredths(_enemyTransform->position().x);
    const int p = EnemyMovementScript_::Hundredths(_playerTransform->position().x);
    // The rows below compare the side the bow leans to with the side of the shorter way to the
    // bird. With the archer at 500, the bird at -300 and the bow turned right, -299 >= -460 holds
    // and the bow swings left. With the bird at -600 the shorter way leads over the right edge, so
    // a bow turned right keeps tracking directly.
    const bool turnedLeft = a < 90.0f;
    const bool turnedRight = a > 270.0f;
    // Each row is a bird on the side the bow must swing over the top to reach.
    const bool swing = (turnedLeft && e == 0 && p > kCentredSwingDistance) ||
                       (turnedRight && e == 0 && p < -kCentredSwingDistance) ||
                       (turnedRight && e >= 1 && p <= -1 && p + 1 >= e - kHalfStrip) ||
                       (turnedRight && e <= -1 && p >= 1 && p + 1 >= e + kHalfStrip) ||
                       (turnedLeft && e >= 1 && p <= -1 && p - 1 <= e - kHalfStrip) ||
                       (turnedLeft && e <= -1 && p >= 1 && p - 1 <= e + kHalfStrip);
    if (swing) {
        StartSnapToPlayer();
    } else {
        movement->PointTowardsPlayer_(*_playerTransform, *_bowTransform_);
    }
}

void EnemyController2_::CheckForBowUpgrades_() {
    const RemoteSettingsManager& values = tuning::Current();
    const int s = _aliveTimerSeconds;
    // Nothing is looked at before the first upgrade time, so that one is expected to be the
    // earliest of the three.
    if (s < values.FirstEnemyUpgradeTime_) return;
    // The seconds are whole and the comparison is strict: with an upgrade time of 10, an alive
    // time of 10.9 counts as 10 and is not due, while 11.0 is.
    const bool due = (s > values.FirstEnemyUpgradeTime_ && !_firstUpgradeSet_) ||
                     (s > values.SecondEnemyUpgradeTime_ && !_secondUpgradeSet_) ||
                     (s > values.ThirdEnemyUpgradeTime_ && !_thirdUpgradeSet_);
    EnemyUpgradeScript_* upgrades = S::EnemyUpgradeScript_;
    if (!due || !upgrades) return;
    const EnemyUpgradeScript_::UpgradeFlags flags =
        upgrades->CheckForUpgrades_(_aliveTimer_, _firstUpgradeSet_, _secondUpgradeSet_, _thirdUpgradeSet_, *this);
    _firstUpgradeSet_ = flags.first;
    _secondUpgradeSet_ = flags.second;
    _thirdUpgradeSet_ = flags.third;
}

engine::Routine EnemyController2_::ArrowSpawnerAnimator_() {
    // Made once per cycle run: the rates in force when the cycle starts.
    const engine::Seconds longDelay(kReloadSeconds);
    const engine::Seconds shortDelay(kFastReloadSeconds);
    const engine::Seconds baseDelay(_baseShootRate_);
    const engine::Seconds fastDelay(_fastShootRate_);
    const engine::Seconds veryFastDelay(_veryFastShootRate_);
    for (;;) {
        // Tested only between shots. A round that stops during one of the waits is handled by
        // PauseBow_, which stops this routine from outside.
        if (!_isBowReady_ || !RoundRunning()) {
            _arrowSpawnerAnimator_ = {};
            co_return;
        }
        // ResetBowAnimations_ sets this trigger; one still pending would disturb the reload about
        // to start.
        if (_bowBaseAnim_) _bowBaseAnim_->ResetTrigger(resetAnimationId);
        const engine::Seconds* firingDelay = &baseDelay;
        bool veryFast = false;
        // The rate flags are read afresh on each pass, so an upgrade reached in the middle of a
        // shot takes effect with the next one.
        if (!_isFastShootRate_) {
            if (_bowBaseAnim_) _bowBaseAnim_->SetTrigger(reloadId);
            co_await longDelay;
        } else {
            veryFast = _isVeryFastShootRate_;
            firingDelay = veryFast ? &veryFastDelay : &fastDelay;
            if (_bowBaseAnim_) _bowBaseAnim_->SetTrigger(fastReloadId);
            co_await shortDelay;
        }
        if (_bowBaseAnim_) _bowBaseAnim_->SetTrigger(loadArrowId);
        engine::SceneObject* arrow = _bowTransform_ ? ArrowSpawnerScript_::SpawnArrow_(*_bowTransform_) : nullptr;
        co_await *firingDelay;
        // The very fast rate may be zero seconds, so this wait still leaves a physics step between
        // loading the arrow and firing it.
        if (veryFast) co_await engine::NextPhysicsStep();
        ShootArrow_(arrow);
    }
}

// The shot's animation and sound play even when there is no arrow left to fire.
void EnemyController2_::ShootArrow_(engine::SceneObject* arrow_) {
    if (_bowBaseAnim_) _bowBaseAnim_->SetTrigger(shootArrowId);
    Play(_enemyAudioSource_, S::ArrowShootSound_, kShootVolume);
    // Only an arrow still loaded on this bow: the pool may have handed it to someone else meanwhile.
    if (!arrow_ || arrow_->isDestroyRequested() || arrow_->transform().parent() != _bowTransform_) return;
    if (Arrow_* a = arrow_->GetComponent<Arrow_>()) {
        // The force must be set before firing, because FireArrow_ launches with the value stored
        // on the arrow.
        a->SetShootforce_(_shootForce_);
        a->FireArrow_();
    }
}

void EnemyController2_::PauseBow_() {
    _isBowReady_ = false;
    // Has to come before RotateUp_ is started, or it would stop that routine too. A stopped snap
    // never makes its callback, so its handle is cleared by hand.
    StopAllRoutines();
    LookAtPlayerRoutine_ = {};
    if (const EnemyMovementScript_* movement = S::EnemyMovementScript_; movement && _bowTransform_) {
        StartRoutine(movement->RotateUp_(_bowRotationSpeed_, *_bowTransform_));
    }
    ResetBowAnimations_();
    RemoveArrows_();
}

// Ends the shooting cycle before touching the triggers, so it cannot set one of them again.
// Pending reload, load and shoot triggers are cleared so that none plays after the reset.
void EnemyController2_::ResetBowAnimations_() {
    if (_arrowSpawnerAnimator_) {
        StopRoutine(_arrowSpawnerAnimator_);
        _arrowSpawnerAnimator_ = {};
    }
    if (!_bowBaseAnim_) return;
    _bowBaseAnim_->ResetTrigger(reloadId);
    _bowBaseAnim_->ResetTrigger(fastReloadId);
    _bowBaseAnim_->ResetTrigger(loadArrowId);
    _bowBaseAnim_->ResetTrigger(shootArrowId);
    _bowBaseAnim_->SetTrigger(resetAnimationId);
}

void EnemyController2_::RemoveArrows_() {
    if (!_bowTransform_) return;
    // From the back: hiding an arrow may take it off the bow.
    for (int i = _bowTransform_->childCount() - 1; i >= 0; --i) {
        // Hiding one arrow may shorten the list by more than one, which can leave the index past
        // its end.
        if (i >= _bowTransform_->childCount()) continue;
        engine::SceneObject& child = _bowTransform_->GetChild(i)->object();
        if (!child.CompareTag("Arrow")) continue;
        // The arrow's own routines are stopped before it is hidden, so none goes on acting on an
        // arrow that is out of play.
        for (const auto& component : child.components()) component->StopAllRoutines();
        child.SetActive(false);
    }
}

// Refuses an archer that is rising, paused or already dying, so one archer cannot be counted as
// two kills.
bool EnemyController2_::KillEnemy_() {
    if (Running(_enemyDeathController_) || !_isBowReady_) return false;
    // Must precede the start of the death routine, which it would otherwise stop as well.
    StopAllRoutines();
    _enemyDeathController_ = StartRoutine(EnemyDeathController_());
    return true;
}

// Returns the archer to its first stage. Pausing does not come through here, which is how upgrades
// outlast a stopped round. The snap handle is only dropped, so the routine behind it must have
// been stopped already.
void EnemyController2_::ResetGlobalVaraibles_() {
    _isFastShootRate_ = false;
    _isVeryFastShootRate_ = false;
    _firstUpgradeSet_ = false;
    _secondUpgradeSet_ = false;
    _thirdUpgradeSet_ = false;
    _isBowReady_ = false;
    LookAtPlayerRoutine_ = {};
    _shootForce_ = tuning::Current().EnemyShootForce_;
    _aliveTimer_ = 0;
    _aliveTimerSeconds = 0;
}

// Before its first wait it takes the archer off the active list, counts the kill and clears
// readiness, so OnUpdate leaves the bow alone while it turns up and goes down.
engine::Routine EnemyController2_::EnemyDeathController_() {
    if (EnemySpawner_* spawner = S::EnemySpawnerScript_) spawner->RemoveEnemyFromActivatedList_(&object());
    if (KillCountController_* kills = S::KillCountController_) kills->SetKillCount_(1);
    ResetGlobalVaraibles_();
    ResetBowAnimations_();
    if (PlayerControls_* bird = S::PlayerControlsScript_) bird->SetPlayerKillAnimationFlag_();
    if (const EnemyMovementScript_* movement = S::EnemyMovementScript_; movement && _bowTransform_) {
        co_await movement->RotateUp_(_bowRotationSpeed_, *_bowTransform_);
    }
    if (_bowBaseAnim_) _bowBaseAnim_->SetTrigger(enemyDeathId);
    co_await engine::Seconds(kDeathSeconds);
    // A loaded arrow stays on the bow while the archer goes down and is hidden only afterwards.
    RemoveArrows_();
    if (_bowBaseAnim_) _bowBaseAnim_->SetTrigger(bowResetId);
    co_await engine::Seconds(kBowResetSeconds);
    // Handed back to the spawner last, at least four seconds after the kill, when both animations
    // have had their time.
    if (EnemySpawner_* spawner = S::EnemySpawnerScript_) spawner->AddEnemyToDeactivatedList_(&object());
    _enemyDeathController_ = {};
}

// Risen is worked out from the height and dying from the routine handle; neither is stored as a
// flag.
void EnemyController2_::Dump(nlohmann::json& out) const {
    out["risen"] = _enemyTransform && _enemyTransform->localPosition().y >= kRestHeight;
    out["isBowReady"] = _isBowReady_;
    out["dying"] = Running(_enemyDeathController_);
    out["aliveTimer"] = _aliveTimer_;
    out["upgrades"] = {_firstUpgradeSet_, _secondUpgradeSet_, _thirdUpgradeSet_};
    out["shootForce"] = _shootForce_;
}
