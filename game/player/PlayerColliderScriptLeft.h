#pragma once
// The trigger on the bird's left side: it counts only while the bird faces left, so an arrow
// grazing the bird's back does not kill it.
#include "engine/core/Component.h"

class PlayerControls_;

class PlayerColliderScriptLeft : public engine::Component {
    ENGINE_COMPONENT(PlayerColliderScriptLeft)
public:
    PlayerControls_* _playerControls = nullptr;

    void OnStart() override;
    void OnTriggerBegin(engine::Collider2D& other) override;
};
