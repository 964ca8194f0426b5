/*
 * Hands the owner of an entering collider to the world for destruction, whatever its tag or kind.
 */
#include "game/player/Barriers_.h"

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"

void Barriers_::OnTriggerBegin(engine::Collider2D& other) { object().world().Destroy(&other.object()); }
