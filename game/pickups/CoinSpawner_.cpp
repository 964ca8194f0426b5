/*
 * Runs an endless timed routine that borrows a spawn point and has a pooled coin put on it.
 * Stopping ends the routine rather than pausing it, so the next start begins with the first wait
 * again.
 */
#include "game/pickups/CoinSpawner_.h"

#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/Collectable_.h"

void CoinSpawner_::OnCreate() {
    _coinSpawnTime_ = 25;
    _coinSpawnRate_ = 25;
    _firstCoinSpawnTime = engine::Seconds(static_cast<float>(_coinSpawnTime_));
    _coinSpawnRate = engine::Seconds(static_cast<float>(_coinSpawnRate_));
}

void CoinSpawner_::SpawnCoins_() { StartRoutine(SpawnCoinsRoutine()); }

void CoinSpawner_::StopSpawningCoins_() { StopAllRoutines(); }

engine::Routine CoinSpawner_::SpawnCoinsRoutine() {
    co_await _firstCoinSpawnTime;
    for (;;) {
        SpawnCoin_();
        co_await _coinSpawnRate;
    }
}

void CoinSpawner_::SpawnCoin_() {
    SpawnPointManager_* points = StoredComponents_::SpawnPointManager_;
    // A missing manager and an empty queue are handled alike: nothing is placed, and the running
    // routine tries again 25 s later.
    if (engine::SceneObject* spawnPoint = points ? points->GetSpawnPointFromQueue_() : nullptr) {
        Collectable_::PlaceOnSpawnPoint("Coin", *spawnPoint);
    }
}
