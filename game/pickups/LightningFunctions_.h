#pragma once
// Lightning from a collected lightning egg: the sky darkens, a bolt hits each of the longest-active
// ready archers in turn and kills it, and the sky lights up again. One strike at a time.
#include <vector>

#include "engine/core/Component.h"

class LightningFunctions_ : public engine::Component {
    ENGINE_COMPONENT(LightningFunctions_)
public:
    // The running strike; empty between strikes.
    engine::RoutineHandle LightningRoutine_;

    // Ignored while a strike runs: the lightning egg is used up without effect.
    void TriggerLightning_(int numberOfEnemiesToBeDestroyed_);

    void OnStart() override;

private:
    engine::Routine TriggerLightningRoutine_(int numberOfEnemiesToBeDestroyed_);
    // The archers of the running strike, taken when it begins (the spawner's list changes as they
    // die); kept from one strike to the next.
    std::vector<engine::SceneObject*> struck_;
};
