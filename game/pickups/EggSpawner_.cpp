/*
 * Runs a timed loop that puts one pickup on a free spawn point per tick. Each tick first takes a
 * point from the shared queue, then chooses between the lightning egg and the plain token by game
 * time and the number of active archers. Placing the pickup also settles what happens to the point
 * if the pool is empty.
 */
#include "game/pickups/EggSpawner_.h"

#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/Tuning.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/Collectable_.h"
#include "game/scoring/ScoreController_.h"

using S = StoredComponents_;

void EggSpawner_::OnCreate() { _eggSpawnRateClass = engine::Seconds(static_cast<float>(_eggSpawnRate_)); }

void EggSpawner_::OnStart() {
    const RemoteSettingsManager& values = tuning::Current();
    _eggSpawnTime_ = values.EggSpawnTime_;
    _eggSpawnRate_ = values.EggSpawnRate_;
    _lightningEggSpawnRate_ = values.LightningEggSpawnRate_;
    _enemiesRequiredForLightningEgg_ = values.EnemiesRequiredForLightningEgg_;
}

void EggSpawner_::SpawnEggs_(bool hasContinuedGame) { StartRoutine(SpawnEggsRoutine(hasContinuedGame)); }

void EggSpawner_::StopSpawningEggs_() { StopAllRoutines(); }

engine::Routine EggSpawner_::SpawnEggsRoutine(bool hasContinuedGame) {
    // Only the first wait depends on the kind of round; later ones use the fixed rhythm.
    co_await engine::Seconds(static_cast<float>(hasContinuedGame ? _eggSpawnRate_ : _eggSpawnTime_));
    for (;;) {
        SpawnEgg_();
        co_await _eggSpawnRateClass;
    }
}

void EggSpawner_::SpawnEgg_() {
    engine::SceneObject* spawnPoint = S::SpawnPointManager_ ? S::SpawnPointManager_->GetSpawnPointFromQueue_() : nullptr;
    // Leaving here keeps the lightning timer as it was, so a due lightning egg waits for the next
    // tick.
    if (!spawnPoint) return;
    const int t = S::ScoreControllerScript_ ? S::ScoreControllerScript_->GetGameTime_() : 0;
    const int activeEnemies = S::EnemySpawnerScript_ ? S::EnemySpawnerScript_->GetNumberOfActiveEnemies_() : 0;
    // Both conditions must hold. With a rate of 30, a limit of 3 and the last one at 40, a
    // lightning egg needs a game time of at least 70 and 4 active archers.
    if (_lightningEggLastSpawn_ <= t - _lightningEggSpawnRate_ && activeEnemies > _enemiesRequiredForLightningEgg_) {
        Collectable_::PlaceOnSpawnPoint("LightningEggToken", *spawnPoint);
        _lightningEggLastSpawn_ = t;
    } else {
        Collectable_::PlaceOnSpawnPoint("EggToken", *spawnPoint);
    }
}
