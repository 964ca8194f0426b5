#pragma once
// Loads new arrows onto the archers' bows from the arrow pool.
#include "engine/core/Component.h"

class ArrowSpawnerScript_ : public engine::Component {
    ENGINE_COMPONENT(ArrowSpawnerScript_)
public:
};
