#pragma once
// The floating level-up text over an upgraded archer; every pooled copy carries one.
#include "engine/core/Component.h"

namespace engine {
class Animator;
}

class LevelUpTextScript : public engine::Component {
    ENGINE_COMPONENT(LevelUpTextScript)
public:
    // The first animator on the text or below it; its "LevelUp" trigger plays the text.
    engine::Animator* levelUpAnimator = nullptr;

    void OnCreate() override;
};
