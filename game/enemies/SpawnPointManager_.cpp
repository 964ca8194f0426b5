#include "game/enemies/SpawnPointManager_.h"

#include <chrono>
#include <random>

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
    std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::size_t n = spawnPointIndexList.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::uniform_int_distribution<std::size_t> pick(0, spawnPointIndexList.size() - 1);
        const std::size_t k = pick(generator);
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
