#pragma once
// Sits on the main camera of the game scene and brings up the round controller there.
#include "engine/core/Component.h"

class EntryC : public engine::Component {
    ENGINE_COMPONENT(EntryC)
public:
    void OnCreate() override;
};
