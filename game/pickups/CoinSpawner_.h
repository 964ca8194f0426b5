#pragma once
// Places coins at free spawn points on a timer while a round runs.
#include "engine/core/Component.h"

class CoinSpawner_ : public engine::Component {
    ENGINE_COMPONENT(CoinSpawner_)
public:
    int _coinSpawnTime_ = 0;
    int _coinSpawnRate_ = 0;
    engine::Seconds _firstCoinSpawnTime{0};
    engine::Seconds _coinSpawnRate{0};

    // The first coin comes a full interval after the call, for a continued round too.
    void SpawnCoins_();
    void StopSpawningCoins_();
    // One coin at the next free spawn point, nothing when every point is taken.
    void SpawnCoin_();

    void OnCreate() override;

private:
    engine::Routine SpawnCoinsRoutine();
};
