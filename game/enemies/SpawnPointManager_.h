#pragma once
// Hands out the pickup spawn points one at a time in a shuffled order and takes a point back when
// the bird collects the pickup on it, so two pickups never share a point.
#include <vector>

#include "engine/core/Component.h"
#include "game/enemies/ObjectRing.h"

namespace engine {
class SceneObject;
}

class SpawnPointManager_ : public engine::Component {
    ENGINE_COMPONENT(SpawnPointManager_)
public:
    ObjectRing<engine::SceneObject> _spawnPointQueue_;

    // The point at the head of the queue, or none (and nothing changes) when every point is taken.
    engine::SceneObject* GetSpawnPointFromQueue_();
    // No duplicate check: a point is given back only by the pickup that held it.
    void AddSpawnPointToQueue_(engine::SceneObject* spawnPoint_);

    std::vector<int> CreateSpawnPointIndexList(const std::vector<engine::SceneObject*>& spawnPoints);
    void CreateSpawnPointQueue(std::vector<int> spawnPointIndexList, const std::vector<engine::SceneObject*>& spawnPoints);

    void OnCreate() override;
};
