/*
 * Turns taps and keys into flaps, tilts the bird as it falls, sets its mood and handles what it
 * touches. Input is noted in OnUpdate as _playerClicked, spent in OnPhysicsStep where the body is
 * moved, and answered through _playFlapSound by sound and air puffs in a later OnUpdate.
 * _isPlayerAlive_ gates both steps and most contacts, so a death leads to one game over. OnCreate
 * finds the components and animator ids, and AssignVariables_ must have read the tuning before the
 * first flap, or the flap velocities are not yet set.
 */
#include "game/player/PlayerControls_.h"

#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/routine/Time.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/ComfortSettings.h"
#include "game/data/DataController_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/Tuning.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/Collectable_.h"
#include "game/pickups/EggButtonScript_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/LightningFunctions_.h"
#include "game/scoring/ScoreController_.h"
#include "game/ui/AudioController_.h"

namespace {

constexpr std::string_view kFlapAirPool = "FlapAirAnimation";
// Below this height the bird is about to touch the ground; its tilt is left as it is.
constexpr float kLowestTiltHeight = -4.6f;
// Added once per physics step, so a full turn from the up angle to the down angle takes about 100
// steps.
constexpr float kRotationPercentageStep = 0.01f;
constexpr float kFlapVolume = 0.7f;
constexpr float kArrowHitVolume = 0.7f;
constexpr float kDeathVolume = 0.8f;
constexpr float kEggCollectedVolume = 0.6f;
constexpr float kCoinCollectedVolume = 0.6f;

// An archer may keep its collider on a child of the tagged object that carries its body.
bool CollisionCarriesTag(const engine::Collision2D& c, std::string_view tag) {
    if (c.object && c.object->CompareTag(tag)) return true;
    // The body's object is tested just when it differs from the one already checked. A collision
    // without a rigid body can match through its own object alone.
    return c.rigidBody && &c.rigidBody->object() != c.object && c.rigidBody->object().CompareTag(tag);
}

// Gives a collected pickup's spawn point back and hides the pickup (it stays in its pool).
void ReturnPickup(engine::SceneObject& pickup, engine::SceneObject& holderOfCollectable) {
    // The spawn point is queued before the pickup is hidden. If the Collectable_ is absent the
    // pickup still disappears, but its point is not handed back, hence the error.
    if (const Collectable_* collectable = holderOfCollectable.GetComponent<Collectable_>()) {
        if (collectable->_spawnPoint_ && StoredComponents_::SpawnPointManager_) {
            StoredComponents_::SpawnPointManager_->AddSpawnPointToQueue_(collectable->_spawnPoint_);
        }
    } else {
        engine::Log::Error("A collected pickup has no Collectable_, its spawn point stays taken: " + holderOfCollectable.name());
    }
    pickup.SetActive(false);
}

}  // namespace

void PlayerControls_::OnCreate() {
    engine::SceneObject& self = object();
    _playerRB_ = self.GetComponent<engine::RigidBody2D>();
    _playerAudioSource_ = self.GetComponent<engine::AudioSource>();
    _playerAnimator_ = self.GetComponent<engine::Animator>();
    // A missing child is logged and left null. The methods that use these pointers test them, so
    // the bird still flies without puffs or feathers.
    if (engine::Transform* air = self.transform().Find("AirSpawnPoint")) {
        _airSpawnPoint_ = &air->object();
        _airSpawnPointTransform = air;
    } else {
        engine::Log::Error("The bird has no child AirSpawnPoint: flaps make no air puffs");
    }
    if (engine::Transform* feathers = self.transform().Find("FeathersAnimation")) {
        _feathersAnimator_ = feathers->object().GetComponent<engine::Animator>();
    } else {
        engine::Log::Error("The bird has no child FeathersAnimation: arrow hits show no feathers");
    }
    if (!_playerRB_) engine::Log::Error("The bird has no rigid body: it cannot fly");

    // Names are hashed once here, and later animator calls pass the ids instead of strings. The
    // spelling must match the parameters in the animator, including the mixed upper and lower
    // case.
    isPlayerAliveId = engine::Animator::StringToHash("isPlayerAlive");
    playerMovingRightId = engine::Animator::StringToHash("PlayerMovingRight");
    gameStartedId = engine::Animator::StringToHash("GameStarted");
    playerKilledEnemyId = engine::Animator::StringToHash("PlayerKilledEnemy");
    isPlayerWorriedId = engine::Animator::StringToHash("isPlayerWorried");
    isPlayerReallyWorriedId = engine::Animator::StringToHash("isPlayerReallyWorried");
    isPlayerDeterminedId = engine::Animator::StringToHash("isPlayerDetermined");
    onClickId = engine::Animator::StringToHash("OnClick");
    playerHitId = engine::Animator::StringToHash("PlayerHit");
    animationTagHash_ = engine::Animator::StringToHash("Animation");

    _playerWorried = false;
    _playerReallyWorried = false;
    _playerDetermined = false;
    _mainCamera = engine::Camera::main();
    _playerTransform = &self.transform();
}

void PlayerControls_::OnStart() { AssignVariables_(); }

void PlayerControls_::AssignVariables_() {
    _playerMovementSpeed_ = tuning::Current().PlayerMovementSpeed_;
    // Sideways and upward speed are equal, so a flap leaves at 45 degrees. A tuning value of 5
    // gives (5, 5) to the right and (-5, 5) to the left, an actual speed of about 7.07.
    _playerRightVelocity = {_playerMovementSpeed_, _playerMovementSpeed_};
    _playerLeftVelocity = {-_playerMovementSpeed_, _playerMovementSpeed_};
    // The template never changes during a scene, and resolving it means walking its file.
    if (const engine::Template* puff = StoredComponents_::AirFlapAnimationObjectPrefab) airTemplateAngles_ = puff->eulerAngles();
}

void PlayerControls_::OnUpdate() {
    if (!_isPlayerAlive_) return;
    CheckIfPlayerDetermined_();
    CheckIfPlayerWorried_();
    // With the time scale at 0 no input is taken, so a tap during a pause does not become a flap
    // when play goes on.
    if (engine::Time::timeScale() > 0) CheckIfPlayerClicks_();
    // The physics step sets this flag and the frame clears it, so several flaps between two frames
    // share one sound and one set of puffs.
    if (_playFlapSound) {
        PlayPlayerFlapAudio_();
        CreateAirAnimation_();
        _playFlapSound = false;
    }
}

void PlayerControls_::OnPhysicsStep() {
    if (!_isPlayerAlive_) return;
    // A click made while the base layer blocks flaps is kept, not dropped, and is carried out on
    // the first step after the block ends. Several clicks before one step merge into a single
    // flap.
    if (!BaseLayerBlocksFlaps() && _playerClicked) {
        MovePlayer_(CalculateMousePosition_());
        if (_playerAnimator_) _playerAnimator_->SetTrigger(onClickId);
        _playerClicked = false;
        // The side belongs to the flap just made; it goes back to 0, the value that stands for a
        // pointer tap.
        keyFlapSide_ = 0;
        _playFlapSound = true;
    }
    if (_playerTransform->position().y > kLowestTiltHeight) RotatePlayerAsTheyFall_();
}

bool PlayerControls_::BaseLayerBlocksFlaps() const {
    // Without an animator or layers there is no state that could block, so flapping stays
    // possible.
    if (!_playerAnimator_ || _playerAnimator_->layerCount() == 0) return false;
    return _playerAnimator_->GetCurrentAnimatorStateInfo(0).tagHash == animationTagHash_;
}

void PlayerControls_::CheckIfPlayerDetermined_() {
    // Determination latches: once reached it is not evaluated again until ResetPlayerAnimations_
    // clears the flag.
    if (_playerDetermined) return;
    const ScoreController_* score = StoredComponents_::ScoreControllerScript_;
    if (!score) return;
    const int highScore = DataController_::_highScore_;
    // A high score of 0 means there is nothing to beat, and the round's length decides instead.
    // With a high score of 120, a total of 120 is not enough and 121 is.
    const bool beatingHighScore = highScore != 0 && score->_totalScore_ > highScore;
    const bool longFirstRound = highScore == 0 && score->_gameTimerSeconds_ > PlayerDeterminedTime_;
    if (beatingHighScore || longFirstRound) {
        SetAnimatorBool(isPlayerDeterminedId, true);
        _playerDetermined = true;
    }
}

void PlayerControls_::CheckIfPlayerWorried_() {
    const EnemySpawner_* spawner = StoredComponents_::EnemySpawnerScript_;
    if (!spawner) return;
    // Fewer than 3 active archers calm the bird, exactly 3 worry it, and 4 or more worry it badly.
    // Determination overrides both moods. The two flags mirror the animator's values, so it is
    // written to on a change of mood and not in every frame.
    if (spawner->GetNumberOfActiveEnemies_() < 3 || _playerDetermined) {
        if (_playerWorried || _playerReallyWorried) {
            SetAnimatorBool(isPlayerWorriedId, false);
            SetAnimatorBool(isPlayerReallyWorriedId, false);
            _playerWorried = false;
            _playerReallyWorried = false;
        }
    } else if (spawner->GetNumberOfActiveEnemies_() >= 4 && !_playerReallyWorried) {
        SetAnimatorBool(isPlayerWorriedId, false);
        SetAnimatorBool(isPlayerReallyWorriedId, true);
        _playerWorried = false;
        _playerReallyWorried = true;
    } else if (spawner->GetNumberOfActiveEnemies_() == 3 && !_playerWorried) {
        // Reached from calm and also when the count falls from 4 to 3, so the stronger mood has to
        // be switched off here.
        SetAnimatorBool(isPlayerWorriedId, true);
        SetAnimatorBool(isPlayerReallyWorriedId, false);
        _playerWorried = true;
        _playerReallyWorried = false;
    }
}

int PlayerControls_::FlapKeySide() {
    const bool right = ComfortSettings::Pressed(ComfortSettings::Action::FlapRight);
    const bool left = ComfortSettings::Pressed(ComfortSettings::Action::FlapLeft);
    // Both in one frame are one flap, as two taps in one frame would be.
    return right ? 1 : left ? -1 : 0;
}

void PlayerControls_::CheckIfPlayerClicks_() {
    // Keys come before the pointer and skip the interface check, since a key press has no position
    // that could lie over a button.
    if (const int side = FlapKeySide(); side != 0) {
        _playerClicked = true;
        keyFlapSide_ = side;
        return;
    }
    if (!engine::Input::GetPointerDown()) return;
    // The same answer covers every interface element, not just the egg button.
    EggButtonScript_* interfaceCheck = StoredComponents_::EggButtonScript_;
    // A tap on an interface element belongs to that element and must not make the bird flap as
    // well.
    if (interfaceCheck && interfaceCheck->MouseOverEggButton()) return;
    _playerClicked = true;
    keyFlapSide_ = 0;
}

// Gives MovePlayer_ a screen point whose x picks the flap direction. A key or a comfort setting
// yields an invented point, so both kinds of input share one path.
engine::Vec3 PlayerControls_::CalculateMousePosition_() const {
    const ComfortSettings::Values& comfort = ComfortSettings::Get();
    int side = keyFlapSide_;
    if (side == 0) {
        // With neither setting on, the raw pointer goes through. It is read at the physics step,
        // not at the moment of the tap, so a pointer that moved in between counts where it is now.
        if (!comfort.oneButton && !comfort.swapTouchHalves) return engine::Vec3(engine::Input::pointerPosition(), 0);
        // The half a tap would flap toward (the middle column counts as left), mirrored for
        // left-handed play.
        side = engine::Input::pointerPosition().x > static_cast<float>(engine::Screen::width() / 2) ? 1 : -1;
        // Mirroring sits inside the pointer branch, so the flap keys keep their sides when the
        // touch halves are swapped.
        if (comfort.swapTouchHalves) side = -side;
    }
    // One button: every flap goes the way the bird faces; the wrapping sky lets it go round.
    if (comfort.oneButton) side = _isMovingRight_ ? 1 : -1;
    // A flap decided here is a tap in the middle of its half of the screen.
    const float quarter = static_cast<float>(engine::Screen::width()) / 4;
    // On a screen 800 pixels wide this gives 600 for right and 200 for left, both well clear of
    // the middle at 400 that MovePlayer_ compares with.
    const float x = side > 0 ? 3 * quarter : quarter;
    return {x, static_cast<float>(engine::Screen::height()) / 2, 0};
}

// Replaces the velocity instead of adding to it, so a flap has the same strength however fast the
// bird was falling. The rotation is set at once to the up angle, from which
// RotatePlayerAsTheyFall_ starts again.
void PlayerControls_::MovePlayer_(const engine::Vec3& mousePosition_) {
    if (!_playerRB_) return;
    // A tap exactly on the middle pixel column counts as a tap on the left half.
    const int screenMiddle = engine::Screen::width() / 2;
    if (mousePosition_.x > static_cast<float>(screenMiddle)) {
        // The air spawn point changes sides just when the direction changes. This test relies on
        // _isMovingRight_ and the child's position agreeing, so the flag is updated after it.
        if (!_isMovingRight_) SetAirSpawnPointLocalX(-_airSpawnPointPositionX_);
        _playerRB_->SetVelocity(_playerRightVelocity);
        _playerRB_->SetRotation(_upRoationRightFloat);
        _isMovingRight_ = true;
        SetAnimatorBool(playerMovingRightId, true);
    } else {
        if (_isMovingRight_) SetAirSpawnPointLocalX(_airSpawnPointPositionX_);
        _playerRB_->SetVelocity(_playerLeftVelocity);
        _playerRB_->SetRotation(_upRoationLeftFloat);
        _isMovingRight_ = false;
        SetAnimatorBool(playerMovingRightId, false);
    }
    // The next fall starts its tilt from the up angle; a leftover percentage would make the bird
    // jump part of the way down.
    _rotationPercentage = 0;
}

// Blends from the up angle to the down angle by _rotationPercentage. With an up angle of 30 and a
// down angle of -30, for example, 0.25 gives 15. The body turns after the game has started, though
// the percentage advances before that too.
void PlayerControls_::RotatePlayerAsTheyFall_() {
    const GameController_* controller = StoredComponents_::GameController_;
    if (_playerRB_ && controller && controller->_gameStarted_) {
        const float angle = _playerRB_->rotation();
        if (_isMovingRight_) {
            // Facing right the angle falls toward its limit, facing left it rises, so the two
            // comparisons are opposite. They also end the turn, since the percentage itself has no
            // upper limit.
            if (angle > _downRoationRightFloat) {
                _playerRB_->MoveRotation(_upRoationRightFloat + (_downRoationRightFloat - _upRoationRightFloat) * _rotationPercentage);
            }
        } else if (angle < _downRoationLeftFloat) {
            _playerRB_->MoveRotation(_upRoationLeftFloat + (_downRoationLeftFloat - _upRoationLeftFloat) * _rotationPercentage);
        }
    }
    // Advances per physics step, not by elapsed time, so a different step rate would change how
    // quickly the bird tips over.
    _rotationPercentage += kRotationPercentageStep;
}

void PlayerControls_::CreateAirAnimation_() {
    ObjectPooler_* pooler = StoredComponents_::ObjectPooler_;
    if (!pooler || !_airSpawnPointTransform) return;
    const engine::Vec3 at = _airSpawnPointTransform->position();
    // The second puff shows on the far side of the wrapped strip when the bird is near an edge.
    const engine::Vec3 stripWidth(StoredComponents_::BackGroundWidth_, 0, 0);
    // The facing direction, not the bird's position, decides on which side the second puff lies:
    // one strip width to the left when facing right, to the right when facing left.
    if (_isMovingRight_) {
        pooler->SpawnFromPool(kFlapAirPool, at, airTemplateAngles_);
        pooler->SpawnFromPool(kFlapAirPool, at - stripWidth, airTemplateAngles_);
    } else {
        // Turns the puff for a bird facing left. The template's x angle is replaced by 180 and its
        // z angle raised by 180, so angles of (0, 0, 20) become (180, 0, 200).
        const engine::Vec3 mirrored(180, airTemplateAngles_.y, airTemplateAngles_.z + 180);
        pooler->SpawnFromPool(kFlapAirPool, at, mirrored);
        pooler->SpawnFromPool(kFlapAirPool, at + stripWidth, mirrored);
    }
}

void PlayerControls_::SetAirSpawnPointLocalX(float x) {
    if (!_airSpawnPointTransform) return;
    // The local position is read first so that the height and depth set in the scene survive the
    // change of side.
    engine::Vec3 p = _airSpawnPointTransform->localPosition();
    p.x = x;
    _airSpawnPointTransform->SetLocalPosition(p);
}

void PlayerControls_::SetAnimatorBool(int id, bool value) {
    if (_playerAnimator_) _playerAnimator_->SetBool(id, value);
}

// Keeps the game's flag and the animator's value together. A death must go through here before
// InitiateGameOver, so that later contacts already find the bird dead.
void PlayerControls_::SetPlayerStatus_(bool status_) {
    _isPlayerAlive_ = status_;
    SetAnimatorBool(isPlayerAliveId, status_);
}

void PlayerControls_::SetPlayerGravity_(float gravity_) {
    if (_playerRB_) _playerRB_->SetGravityScale(gravity_);
}

void PlayerControls_::ResetPlayerVelocity_() {
    if (_playerRB_) _playerRB_->SetVelocity({0, 0});
}

// Sets the flag and the spawn point as a pair, as MovePlayer_ would for a flap to the right.
// Resetting the flag alone would leave the puffs on the wrong side until the next turn.
void PlayerControls_::ResetPlayerDirectionStatus_() {
    _isMovingRight_ = true;
    SetAirSpawnPointLocalX(-_airSpawnPointPositionX_);
}

// Puts the animator back to its state before the start. The worry flags are cleared along with
// their animator values because CheckIfPlayerWorried_ compares against them to decide whether to
// write. _isPlayerAlive_ is not touched; SetPlayerStatus_ changes that.
void PlayerControls_::ResetPlayerAnimations_() {
    SetAnimatorBool(isPlayerAliveId, true);
    SetAnimatorBool(playerMovingRightId, true);
    SetAnimatorBool(gameStartedId, false);
    SetAnimatorBool(isPlayerWorriedId, false);
    SetAnimatorBool(isPlayerReallyWorriedId, false);
    _playerWorried = false;
    _playerReallyWorried = false;
    _playerDetermined = false;
}

void PlayerControls_::SetGameStartedAnimationFlag_() {
    const GameController_* controller = StoredComponents_::GameController_;
    // A missing game controller counts as a game that has not started.
    SetAnimatorBool(gameStartedId, controller && controller->_gameStarted_);
}

// The happy state is switched on at once, and the routine switches it off after
// _secondsPlayerIsHappyAfterKill_ seconds.
void PlayerControls_::SetPlayerKillAnimationFlag_() {
    SetAnimatorBool(playerKilledEnemyId, true);
    StartRoutine(ResetPlayerKillAnimationBool_());
}

engine::Routine PlayerControls_::ResetPlayerKillAnimationBool_() {
    co_await engine::Seconds(static_cast<float>(_secondsPlayerIsHappyAfterKill_));
    SetAnimatorBool(playerKilledEnemyId, false);
}

// Sorts a trigger contact by the tag of the touched object; an unlisted tag has no effect. Whether
// the bird must be alive is decided separately for each tag, which is why there is no common check
// at the top.
void PlayerControls_::ProcessTrigger(engine::Collider2D& other_) {
    engine::SceneObject& item = other_.object();
    if (item.CompareTag("Arrow")) {
        // Leaves before the arrow is attached, so arrows do not stick to an invulnerable bird
        // either.
        if (tuning::Current().IsPlayerInvulnerable_) return;
        // Arrows keep sticking into a bird that is already falling dead.
        AttachArrowToPlayer_(other_);
        if (!_isPlayerAlive_) return;
        if (ScoreController_* score = StoredComponents_::ScoreControllerScript_) score->ResetKillStreak_();
        PlayArrowHitAudio_();
        PlayPlayerDeathAudio_();
        causeOfDeath = "arrow";
        // The bird is marked dead before the game over call. A second arrow then still attaches
        // but stops at the check above, without repeating the sounds or the game over.
        SetPlayerStatus_(false);
        if (_feathersAnimator_) _feathersAnimator_->SetTrigger(playerHitId);
        InitiateGameOver();
    } else if (item.CompareTag("EggToken")) {
        // For a dead bird the token stays visible and keeps its spawn point, as does a lightning
        // egg below.
        if (!_isPlayerAlive_) return;
        IncreaseEggCount_();
        PlayEggCollectedAudio_();
        // The tagged object is only the token's collectable part; its holder is what the pool owns.
        engine::Transform* holder = item.transform().parent();
        // A token without a parent is its own holder. The holder must carry the Collectable_,
        // because ReturnPickup looks for the spawn point there.
        engine::SceneObject& tokenHolder = holder ? holder->object() : item;
        ReturnPickup(tokenHolder, tokenHolder);
    } else if (item.CompareTag("LightningEgg")) {
        if (!_isPlayerAlive_) return;
        TriggerLightning_(NumberOfEnemiesToLightningStrike_);
        // The egg is used up whether or not a strike could be started.
        ReturnPickup(item, item);
    } else if (item.CompareTag("Coin")) {
        // A dead bird still collects coins on its way down.
        DataController_::AddCoins_(1);
        PlayCoinCollectionAudio_();
        ReturnPickup(item, item);
    }
}

void PlayerControls_::OnCollisionBegin(const engine::Collision2D& collision) {
    // Falling onto the ground after an arrow hit ends here, so causeOfDeath keeps its first value
    // and the game over is not called again.
    if (!_isPlayerAlive_) return;
    if (!CollisionCarriesTag(collision, "BarrierGround") && !CollisionCarriesTag(collision, "Enemy")) return;
    // Ground and archer bodies kill even an invulnerable bird, and leave the kill streak alone.
    causeOfDeath = CollisionCarriesTag(collision, "BarrierGround") ? "ground" : "archer";
    PlayPlayerDeathAudio_();
    SetPlayerStatus_(false);
    InitiateGameOver();
}

void PlayerControls_::InitiateGameOver() {
    if (GameController_* controller = StoredComponents_::GameController_) controller->GameOver_();
}

void PlayerControls_::AttachArrowToPlayer_(engine::Collider2D& arrow_) {
    // The arrow is tied to the bird's root transform, whichever collider reported the contact. A
    // tagged object without Arrow_ is not attached, yet ProcessTrigger still lets it kill.
    if (Arrow_* arrow = arrow_.object().GetComponent<Arrow_>()) arrow->AttachArrowToHitObject_(*_playerTransform);
}

void PlayerControls_::TriggerLightning_(int numberOfEnemiesToStrike_) {
    if (LightningFunctions_* lightning = StoredComponents_::LightningFunctionsScript_) lightning->TriggerLightning_(numberOfEnemiesToStrike_);
}

void PlayerControls_::IncreaseEggCount_() {
    if (EggCountController_* eggs = StoredComponents_::EggCountController_) eggs->SetEggCount_(1);
}

// Shared path for the bird's sounds, which all use its one audio source and differ in clip and
// volume. Without an audio controller they are silent and play goes on.
void PlayerControls_::PlayOnPlayer(const engine::AudioClip* clip, float volume) {
    if (::AudioController_* audio = StoredComponents_::AudioController_) audio->PlayAudio_(_playerAudioSource_, clip, volume);
}

void PlayerControls_::PlayPlayerFlapAudio_() { PlayOnPlayer(StoredComponents_::FlapSound_, kFlapVolume); }
void PlayerControls_::PlayArrowHitAudio_() { PlayOnPlayer(StoredComponents_::ArrowHitSound_, kArrowHitVolume); }
void PlayerControls_::PlayPlayerDeathAudio_() { PlayOnPlayer(StoredComponents_::PlayerDeathSound_, kDeathVolume); }
void PlayerControls_::PlayEggCollectedAudio_() { PlayOnPlayer(StoredComponents_::EggCollectionSound_, kEggCollectedVolume); }
void PlayerControls_::PlayCoinCollectionAudio_() { PlayOnPlayer(StoredComponents_::CoinCollectionSound_, kCoinCollectedVolume); }
