#pragma once
// Places coins at free spawn points on a timer while a round runs.
#include "engine/core/Component.h"

class CoinSpawner_ : public engine::Component {
    ENGINE_COMPONENT(CoinSpawner_)
public:
    // Coins in the sky do not appear in the game yet; a round starts without them.
    void SpawnCoins_();
    void StopSpawningCoins_();
};
