/*
 * Hands trigger contacts to the parent's PlayerControls_ while _isMovingRight_ is false; with no
 * PlayerControls_ found at start, contacts are dropped.
 */
#include "game/player/PlayerColliderScriptLeft.h"

#include "engine/core/SceneObject.h"
#include "game/player/PlayerControls_.h"

void PlayerColliderScriptLeft::OnStart() { _playerControls = object().GetComponentInParent<PlayerControls_>(); }

void PlayerColliderScriptLeft::OnTriggerBegin(engine::Collider2D& other) {
    if (_playerControls && !_playerControls->_isMovingRight_) _playerControls->ProcessTrigger(other);
}
