#include "game/pickups/EggSpawner_.h"

void EggSpawner_::SpawnEggs_(bool) {}

void EggSpawner_::StopSpawningEggs_() { StopAllRoutines(); }
