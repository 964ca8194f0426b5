#pragma once
// Endless pulses run on behalf of other components: a scale pulse (the tap-here prompt, the
// high-score text) and an alpha pulse for sprites. Their owners stop them.
#include "engine/core/Component.h"

namespace engine {
class SpriteRenderer;
class Transform;
}  // namespace engine

class PulseFunctions_ : public engine::Component {
    ENGINE_COMPONENT(PulseFunctions_)
public:
    engine::RoutineHandle PulseScale_(engine::Transform* objectTransform_, float maxPulseScale_, float pulseSpeed_);
    engine::RoutineHandle PulseColour_(engine::SpriteRenderer* spriteRenderer_);

    engine::Routine PulseScaleRoutine_(engine::Transform* objectTransform_, float maxPulseScale_, float pulseSpeed_);
    engine::Routine PulseColourRoutine_(engine::SpriteRenderer* spriteRenderer_);
};
