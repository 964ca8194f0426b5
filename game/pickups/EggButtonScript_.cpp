#include "game/pickups/EggButtonScript_.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

void EggButtonScript_::OnCreate() {
    _eggButton_ = object().GetComponent<engine::Button>();
    _eggButtonAudioSource_ = object().GetComponent<engine::AudioSource>();
    if (_eggButton_) _eggButton_->onClick().AddListener([this] { DropEgg_(); });
}

bool EggButtonScript_::MouseOverEggButton() {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    _eventDataCurrentPosition.position = engine::Input::pointerPosition();
    events->RaycastAll(_eventDataCurrentPosition, _results);
    return !_results.empty();
}

void EggButtonScript_::DropEgg_() {}
