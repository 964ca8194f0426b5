#include "game/pickups/CoinSpawner_.h"

void CoinSpawner_::SpawnCoins_() {}

void CoinSpawner_::StopSpawningCoins_() { StopAllRoutines(); }
