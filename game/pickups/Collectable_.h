#pragma once
// Remembers which spawn point a pickup (egg token holder, lightning egg, coin) took, so the point
// can be handed back when the bird collects it.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

class Collectable_ : public engine::Component {
    ENGINE_COMPONENT(Collectable_)
public:
    engine::SceneObject* _spawnPoint_ = nullptr;
};
