#pragma once
// Ends the pause after the application regains focus: an event at the very end of the in-round
// interface's countdown clip puts the time scale back to 1.
#include "engine/anim/AnimationEvent.h"
#include "engine/core/Component.h"

namespace engine {
class Animator;
}

class ContinueCountDownTextHolderScript : public engine::Component, public engine::AnimationEventReceiver {
    ENGINE_COMPONENT(ContinueCountDownTextHolderScript)
public:
    engine::Animator* anim = nullptr;

    void ResetTimeScale();

    bool OnAnimationEvent(const engine::AnimationEvent& event) override;
    void OnStart() override;
};
