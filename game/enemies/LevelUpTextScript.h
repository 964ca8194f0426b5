#pragma once
// The floating level-up text over an upgraded archer; every pooled copy carries one.
#include "engine/core/Component.h"

class LevelUpTextScript : public engine::Component {
    ENGINE_COMPONENT(LevelUpTextScript)
public:
};
