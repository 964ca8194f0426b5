#pragma once
// Every short-lived object of the game (arrows, eggs, pickups, puffs, floating texts, tally coins,
// clouds) is made here once, on the first frame, and handed out again and again in strict rotation:
// nothing of these kinds is created or destroyed while a round runs.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/enemies/ObjectRing.h"

namespace engine {
class SceneObject;
class Template;
}  // namespace engine

class ObjectPooler_ : public engine::Component {
    ENGINE_COMPONENT(ObjectPooler_)
public:
    class Pool_ {
    public:
        Pool_(std::string tag, const engine::Template* objectTemplate, int size)
            : Tag_(std::move(tag)), Template_(objectTemplate), Size_(size) {}
        std::string Tag_;
        const engine::Template* Template_;
        int Size_;
    };

    std::vector<Pool_> pools_;
    // Each pool's copies as a ring: handing one out moves it from the head to the tail.
    std::map<std::string, ObjectRing<engine::SceneObject>, std::less<>> poolDictionary_;

    // The next copy of the pool, placed at position_ with the Euler angles rotation_ (degrees) and
    // shown. None for a tag without a pool, or when the arrow pool has no arrow left that can fly.
    engine::SceneObject* SpawnFromPool(std::string_view tag_, const engine::Vec3& position_, const engine::Vec3& rotation_);

    void OnStart() override;

private:
    void BuildPools();
};
