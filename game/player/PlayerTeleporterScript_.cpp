/*
 * Shifts the bird's body by one strip width when it is past an edge and facing outward, which
 * makes the strip a ring. OnStart has to find the body first; until then the steps do nothing.
 */
#include "game/player/PlayerTeleporterScript_.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody2D.h"
#include "game/core/StoredComponents_.h"
#include "game/player/PlayerControls_.h"

void PlayerTeleporterScript_::OnStart() {
    if (engine::SceneObject* player = StoredComponents_::Player_) {
        _playerRB = player->GetComponent<engine::RigidBody2D>();
        _playerTransform = &player->transform();
    }
}

void PlayerTeleporterScript_::OnPhysicsStep() {
    const PlayerControls_* controls = StoredComponents_::PlayerControlsScript_;
    if (!_playerRB || !controls) return;
    const float edge = StoredComponents_::BackgroundDistanceFromCenterToEdge_;
    const float width = StoredComponents_::BackGroundWidth_;
    // A bird beyond an edge that already faces back toward the strip flies back in by itself.
    engine::Vec2 p = _playerRB->position();
    // With an edge at 10 and a width of 20, say, -10.2 becomes 9.8, and height stays.
    if (p.x < -edge && !controls->_isMovingRight_) _playerRB->SetPosition({p.x + width, p.y});
    p = _playerRB->position();
    // Needs the opposite direction to the first test, so at most one shift happens per step.
    if (p.x > edge && controls->_isMovingRight_) _playerRB->SetPosition({p.x - width, p.y});
}
