#pragma once
// The trigger on the bird's right side: it counts only while the bird faces right, so an arrow
// grazing the bird's back does not kill it.
#include "engine/core/Component.h"

class PlayerControls_;

class PlayerColliderScriptRight : public engine::Component {
    ENGINE_COMPONENT(PlayerColliderScriptRight)
public:
    PlayerControls_* _playerControls = nullptr;

    void OnStart() override;
    void OnTriggerBegin(engine::Collider2D& other) override;
};
