#pragma once
// The egg button of the in-round interface, and the one answer to whether a press landed on any
// interface element (so the bird and the first-tap wait can ignore it).
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
class Animator;
class AudioSource;
class Button;
}  // namespace engine

class EggButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(EggButtonScript_)
public:
    engine::Button* _eggButton_ = nullptr;
    engine::AudioSource* _eggButtonAudioSource_ = nullptr;
    engine::Animator* _gameUIAnim = nullptr;
    engine::PointerEventData _eventDataCurrentPosition;
    std::vector<engine::RaycastResult> _results;

    // Whether any interface element lies under the current pointer position, not just the egg button.
    bool MouseOverEggButton();
    // Spends an egg and drops it with its twin, or answers an empty stock; does nothing while paused.
    void DropEgg_();

    void OnCreate() override;
    void OnStart() override;
    // Space and the pad's south button press the egg button while a round runs, so a key drops an
    // egg as a tap on the button would.
    void OnUpdate() override;
};
