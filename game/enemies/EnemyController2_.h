#pragma once
// An archer: rises, aims at the bird, runs its reload-load-shoot cycle and dies when an egg or
// lightning hits a ready bow. The spawner adds one to every archer of the scene.
#include "engine/core/Component.h"

class EnemyController2_ : public engine::Component {
    ENGINE_COMPONENT(EnemyController2_)
public:
    // Starts the archer's activation unless one is running. The rising, aiming and shooting cycle is
    // not part of the game yet, so an archer asked to activate stays down.
    void StartActivateBowMethod_();
    // True only when a ready archer has now begun dying; no archer is ever ready yet.
    bool KillEnemy_();
    bool GetBowStatus_() const { return _isBowReady_; }

    bool _isBowReady_ = false;
};
