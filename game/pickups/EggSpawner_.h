#pragma once
// Places egg tokens at free spawn points on a timer while a round runs.
#include "engine/core/Component.h"

class EggSpawner_ : public engine::Component {
    ENGINE_COMPONENT(EggSpawner_)
public:
    // Egg tokens do not appear in the game yet; a round starts without them.
    void SpawnEggs_(bool hasContinuedGame);
    void StopSpawningEggs_();
};
