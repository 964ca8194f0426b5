/*
 * Moves archers from a waiting list to an active list, one per tick of a timed routine. Creation
 * fills the waiting list and gives each archer its controller; a round start stores the interval
 * and starts the routine, which picks an archer, starts its bow and moves it across. The way back
 * takes two separate calls, one for each list, which this class does not make itself.
 */
#include "game/enemies/EnemySpawner_.h"

#include <algorithm>

#include "engine/base/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/enemies/EnemyController2_.h"

void EnemySpawner_::OnCreate() {
    _deactivatedEnemyList_ = object().world().FindAllWithTag("Enemy");
    // Every archer may be active at once.
    _activatedEnemyList_.reserve(_deactivatedEnemyList_.size());
    AttachControllerToEnemies_();
    _isFirstEnemy_ = true;
}

void EnemySpawner_::AttachControllerToEnemies_() {
    for (engine::SceneObject* enemy : _deactivatedEnemyList_) enemy->AddComponent<EnemyController2_>();
}

// The interval is stored before the routine starts, and the routine reads it again at each wait.
void EnemySpawner_::SpawnEnemies_(float spawnRate_, bool checkForActiveEnemies) {
    _enemySpawnRate = spawnRate_;
    if (checkForActiveEnemies) CheckForActiveEnemies_();
    StartRoutine(SpawnEnemiesRoutine());
}

void EnemySpawner_::CheckForActiveEnemies_() {
    // A copy: an archer's activation may change the list.
    const std::vector<engine::SceneObject*> active = _activatedEnemyList_;
    for (engine::SceneObject* enemy : active) {
        if (EnemyController2_* c = enemy->GetComponent<EnemyController2_>()) c->StartActivateBowMethod_();
    }
}

void EnemySpawner_::StopSpawningEnemies_() { StopAllRoutines(); }

// With an interval of 4, spawns are tried 1, 5 and 9 seconds after the start.
engine::Routine EnemySpawner_::SpawnEnemiesRoutine() {
    co_await engine::Seconds(1.0f);
    for (;;) {
        SpawnEnemy_();
        co_await engine::Seconds(_enemySpawnRate);
    }
}

void EnemySpawner_::SpawnEnemy_() {
    if (_deactivatedEnemyList_.empty()) return;
    const int count = static_cast<int>(_deactivatedEnemyList_.size());
    int index;
    // The first archer is the middle entry, index 3 of 7 waiting; later ones are random.
    if (_isFirstEnemy_) {
        _isFirstEnemy_ = false;
        index = count / 2;
    } else {
        index = engine::Random::Range(0, count);
    }
    engine::SceneObject* enemy = _deactivatedEnemyList_[static_cast<std::size_t>(index)];
    if (EnemyController2_* c = enemy->GetComponent<EnemyController2_>()) c->StartActivateBowMethod_();
    AddEnemyToActivatedList_(enemy);
}

void EnemySpawner_::AddEnemyToActivatedList_(engine::SceneObject* enemy_) {
    // Found by pointer, so the move does not depend on the index picked before the bow was
    // started.
    auto it = std::find(_deactivatedEnemyList_.begin(), _deactivatedEnemyList_.end(), enemy_);
    if (it != _deactivatedEnemyList_.end()) _deactivatedEnemyList_.erase(it);
    _activatedEnemyList_.push_back(enemy_);
}

void EnemySpawner_::AddEnemyToDeactivatedList_(engine::SceneObject* enemy_) { _deactivatedEnemyList_.push_back(enemy_); }

void EnemySpawner_::RemoveEnemyFromActivatedList_(engine::SceneObject* enemy_) {
    auto it = std::find(_activatedEnemyList_.begin(), _activatedEnemyList_.end(), enemy_);
    // Erasing keeps the order of the rest, so the longest-active archers stay at the front for
    // GetActiveEnemies_.
    if (it != _activatedEnemyList_.end()) _activatedEnemyList_.erase(it);
}

std::vector<engine::SceneObject*> EnemySpawner_::GetActiveEnemies_(int numberOfEnemies_) const {
    std::vector<engine::SceneObject*> out;
    GetActiveEnemies_(numberOfEnemies_, out);
    return out;
}

void EnemySpawner_::GetActiveEnemies_(int numberOfEnemies_, std::vector<engine::SceneObject*>& out) const {
    // A negative request becomes 0 before the cast, which would otherwise turn -1 into a huge
    // count. With 2 active, a request for 5 gives 2.
    const std::size_t n = std::min(_activatedEnemyList_.size(), static_cast<std::size_t>(std::max(0, numberOfEnemies_)));
    out.assign(_activatedEnemyList_.begin(), _activatedEnemyList_.begin() + static_cast<std::ptrdiff_t>(n));
}
