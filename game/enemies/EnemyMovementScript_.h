#pragma once
// Bow aiming for the archers: pointing at the nearer image of the bird across the wrap edge and the
// smooth swings between aims. The archers call it with the transforms they work on.
#include "engine/core/Component.h"

class EnemyMovementScript_ : public engine::Component {
    ENGINE_COMPONENT(EnemyMovementScript_)
public:
};
