#pragma once
// Owns the archers: a fixed set of scene objects tagged "Enemy", each either waiting or active.
// While a round runs it activates one waiting archer per interval.
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

class EnemySpawner_ : public engine::Component {
    ENGINE_COMPONENT(EnemySpawner_)
public:
    std::vector<engine::SceneObject*> _deactivatedEnemyList_;
    std::vector<engine::SceneObject*> _activatedEnemyList_;
    bool _isFirstEnemy_ = true;
    float _enemySpawnRate = 0;

    // Does not stop a spawn routine that already runs: callers stop the old one first.
    void SpawnEnemies_(float spawnRate_, bool checkForActiveEnemies);
    void StopSpawningEnemies_();
    void SpawnEnemy_();
    void CheckForActiveEnemies_();
    void AddEnemyToActivatedList_(engine::SceneObject* enemy_);
    void AddEnemyToDeactivatedList_(engine::SceneObject* enemy_);
    void RemoveEnemyFromActivatedList_(engine::SceneObject* enemy_);
    int GetNumberOfActiveEnemies_() const { return static_cast<int>(_activatedEnemyList_.size()); }
    // The longest-active archers first; all of them when fewer are active.
    std::vector<engine::SceneObject*> GetActiveEnemies_(int numberOfEnemies_) const;
    // The same into `out` (cleared first), which keeps its room from one call to the next.
    void GetActiveEnemies_(int numberOfEnemies_, std::vector<engine::SceneObject*>& out) const;
    void AttachControllerToEnemies_();

    void OnCreate() override;

private:
    engine::Routine SpawnEnemiesRoutine();
};
