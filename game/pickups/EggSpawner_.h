#pragma once
// Places egg tokens, and now and then a lightning egg instead, at free spawn points on a timer while
// a round runs.
#include "engine/core/Component.h"

class EggSpawner_ : public engine::Component {
    ENGINE_COMPONENT(EggSpawner_)
public:
    // Until the first frame these are the built-in starting values; from then on the tuning's.
    int _eggSpawnTime_ = 10;
    int _eggSpawnRate_ = 5;
    int _lightningEggLastSpawn_ = 0;
    int _lightningEggSpawnRate_ = 30;
    int _enemiesRequiredForLightningEgg_ = 3;
    // Built at creation from the starting rate, so the rhythm stays 5 s whatever the tuning says.
    engine::Seconds _eggSpawnRateClass{0};

    // A continued round gets its first pickup after the shorter rate instead of the spawn time.
    void SpawnEggs_(bool hasContinuedGame);
    void StopSpawningEggs_();
    // One pickup at the next free spawn point, nothing when every point is taken.
    void SpawnEgg_();

    void OnCreate() override;
    void OnStart() override;

private:
    engine::Routine SpawnEggsRoutine(bool hasContinuedGame);
};
