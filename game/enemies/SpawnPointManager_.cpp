/*
 * Collects the objects tagged SpawnPoint once, at creation, and deals them into a queue in random
 * order. From then on points leave at the head and come back at the tail, so a point just given
 * back waits behind those already queued. Chance plays a part only in the first deal; after that
 * the order follows from the order of the returns.
 */
#include "game/enemies/SpawnPointManager_.h"

#include "engine/app/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

void SpawnPointManager_::OnCreate() {
    const std::vector<engine::SceneObject*> points = object().world().FindAllWithTag("SpawnPoint");
    CreateSpawnPointQueue(CreateSpawnPointIndexList(points), points);
}

std::vector<int> SpawnPointManager_::CreateSpawnPointIndexList(const std::vector<engine::SceneObject*>& spawnPoints) {
    std::vector<int> indices(spawnPoints.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i);
    return indices;
}

void SpawnPointManager_::CreateSpawnPointQueue(std::vector<int> spawnPointIndexList,
                                               const std::vector<engine::SceneObject*>& spawnPoints) {
    // The engine's seeded stream, so a round replayed with the same seed finds its pickups at the
    // same points.
    const std::size_t n = spawnPointIndexList.size();
    // The count is taken before the loop because the list shrinks with each draw. From [0, 1, 2] a
    // draw of k = 1 queues point 1 and leaves [0, 2]; another k = 1 then queues point 2. Erasing
    // the drawn index is what keeps a point from being queued twice.
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(spawnPointIndexList.size())));
        const int value = spawnPointIndexList[k];
        spawnPointIndexList.erase(spawnPointIndexList.begin() + static_cast<std::ptrdiff_t>(k));
        _spawnPointQueue_.push_back(spawnPoints[static_cast<std::size_t>(value)]);
    }
}

engine::SceneObject* SpawnPointManager_::GetSpawnPointFromQueue_() {
    if (_spawnPointQueue_.empty()) return nullptr;
    engine::SceneObject* point = _spawnPointQueue_.front();
    _spawnPointQueue_.pop_front();
    return point;
}

void SpawnPointManager_::AddSpawnPointToQueue_(engine::SceneObject* spawnPoint_) { _spawnPointQueue_.push_back(spawnPoint_); }
