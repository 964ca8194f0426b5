/*
 * Turns a press of the egg button into a pair of falling eggs and one egg less in stock. Taps and
 * the key or pad action both go through the button's click event, so they share the checks in
 * DropEgg_. That method takes two copies from the egg pool, one by the bird and one a background
 * width away, links them and only then charges the stock. A separate query tells whether the
 * pointer is over the interface.
 */
#include "game/pickups/EggButtonScript_.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameController_.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/data/ComfortSettings.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/Egg_.h"
#include "game/player/PlayerControls_.h"
#include "game/ui/AudioController_.h"

using S = StoredComponents_;

namespace {

constexpr float kDropVolume = 0.7f;
constexpr float kRefusalVolume = 0.7f;
// The egg leaves the bird from just behind and below it.
constexpr float kDropBehind = 0.8f;
constexpr float kDropBelow = 0.3f;

}  // namespace

void EggButtonScript_::OnCreate() {
    _eggButton_ = object().GetComponent<engine::Button>();
    _eggButtonAudioSource_ = object().GetComponent<engine::AudioSource>();
    if (_eggButton_) _eggButton_->onClick().AddListener([this] { DropEgg_(); });
}

namespace {
constexpr std::size_t kResultsRoom = 64;
}  // namespace

// Without an event system the answer is false, so the press counts as outside the interface.
bool EggButtonScript_::MouseOverEggButton() {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    _eventDataCurrentPosition.position = engine::Input::pointerPosition();
    events->RaycastAll(_eventDataCurrentPosition, _results);
    return !_results.empty();
}

void EggButtonScript_::OnStart() {
    // Room for every graphic under the pointer, so that looking under it never grows the list.
    _results.reserve(kResultsRoom);
    _gameUIAnim = StoredComponents_::GameUI_ ? StoredComponents_::GameUI_->object().GetComponent<engine::Animator>() : nullptr;
}

void EggButtonScript_::OnUpdate() {
    // The button keeps its interactable flag in the menus, where it is off screen and no tap reaches it.
    if (!_eggButton_ || !StoredComponents_::GameController_ || !StoredComponents_::GameController_->_gameStarted_) return;
    if (ComfortSettings::Pressed(ComfortSettings::Action::Egg)) {
        _eggButton_->Press();
    }
}

void EggButtonScript_::DropEgg_() {
    if (engine::Time::timeScale() <= 0) return;
    EggCountController_* stock = S::EggCountController_;
    // A missing stock counter is answered like an empty stock, with the refusal sound and
    // animation.
    if (!stock || stock->GetEggCount_() == 0) {
        null_safe::PlayAudio(S::NotEnoughCoinsSound_, kRefusalVolume);
        if (_gameUIAnim) _gameUIAnim->SetTrigger("NotEnoughEggs");
        return;
    }
    if (!S::Player_ || !S::ObjectPooler_) return;
    const engine::Transform& bird = S::Player_->transform();
    // Without player controls the bird counts as moving left, which puts the egg on its right.
    const bool movingRight = S::PlayerControlsScript_ && S::PlayerControlsScript_->_isMovingRight_;
    engine::Vec3 position = bird.position();
    // Behind means against the direction of flight: a bird at x 2 moving right drops at 1.2,
    // moving left at 2.8.
    position.x += movingRight ? -kDropBehind : kDropBehind;
    position.y -= kDropBelow;
    const engine::Vec3 rotation = bird.eulerAngles();
    engine::SceneObject* primary = S::ObjectPooler_->SpawnFromPool("Egg", position, rotation);
    engine::Vec3 twinPosition = position;
    // The twin goes to the opposite side: with a width of 20, an egg at 3 has its twin at -17, and
    // one at -3 has it at 17.
    twinPosition.x += position.x > 0 ? -S::BackGroundWidth_ : S::BackGroundWidth_;
    engine::SceneObject* clone = S::ObjectPooler_->SpawnFromPool("Egg", twinPosition, rotation);
    Egg_* primaryEgg = primary ? primary->GetComponent<Egg_>() : nullptr;
    Egg_* cloneEgg = clone ? clone->GetComponent<Egg_>() : nullptr;
    if (!primaryEgg || !cloneEgg) {
        // The egg template is missing (reported by the registry): the egg is kept, not spent on nothing.
        engine::Log::Error("No egg to drop: the egg pool is empty");
        return;
    }
    // Each egg learns of the other, so both must exist before this point.
    cloneEgg->SetOriginalEgg_(primary);
    primaryEgg->SetCloneEgg_(clone);
    null_safe::PlayAudio(_eggButtonAudioSource_, S::EggDropSound_, kDropVolume);
    // The argument is a change, not a new total. It comes last, so the early returns above cost no
    // egg.
    stock->SetEggCount_(-1);
}
