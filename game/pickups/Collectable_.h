#pragma once
// Remembers which spawn point a pickup (egg token holder, lightning egg, coin) took, so the point
// can be handed back when the bird collects it.
#include <string_view>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

class Collectable_ : public engine::Component {
    ENGINE_COMPONENT(Collectable_)
public:
    engine::SceneObject* _spawnPoint_ = nullptr;

    engine::SceneObject* GetSpawnPoint_() const { return _spawnPoint_; }
    void SetSpawnPoint_(engine::SceneObject* spawnPoint_) { _spawnPoint_ = spawnPoint_; }

    // Takes the next copy of the pool onto the spawn point and records the point in it. When the
    // pool has nothing to give, the point goes back to the queue, so it is not lost.
    static engine::SceneObject* PlaceOnSpawnPoint(std::string_view poolTag, engine::SceneObject& spawnPoint);
};
