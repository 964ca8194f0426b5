#pragma once
// Lightning from a collected lightning egg: strikes the longest-active archers, one strike at a time.
#include "engine/core/Component.h"

class LightningFunctions_ : public engine::Component {
    ENGINE_COMPONENT(LightningFunctions_)
public:
    // Ignored while a strike runs. Strikes are not part of the game yet, so no strike ever starts.
    void TriggerLightning_(int numberOfEnemiesToBeDestroyed_);

    engine::RoutineHandle _lightningRoutine_;
};
