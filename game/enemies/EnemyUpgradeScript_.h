#pragma once
// Levels up the archers that stay alive: harder and faster shots in three timed stages.
#include "engine/core/Component.h"

class EnemyUpgradeScript_ : public engine::Component {
    ENGINE_COMPONENT(EnemyUpgradeScript_)
public:
};
