#pragma once
// Carries the bird across the wrapped play strip: a bird that flies out over one edge continues
// from the other, dead or alive, in every phase of the game.
#include "engine/core/Component.h"

namespace engine {
class RigidBody2D;
class Transform;
}  // namespace engine

class PlayerTeleporterScript_ : public engine::Component {
    ENGINE_COMPONENT(PlayerTeleporterScript_)
public:
    engine::RigidBody2D* _playerRB = nullptr;
    engine::Transform* _playerTransform = nullptr;

    void OnStart() override;
    void OnPhysicsStep() override;
};
