#pragma once
// Sits on an object of its own in the game scene and brings up the player data store there.
#include "engine/core/Component.h"

class EntryD : public engine::Component {
    ENGINE_COMPONENT(EntryD)
public:
    void OnCreate() override;
};
