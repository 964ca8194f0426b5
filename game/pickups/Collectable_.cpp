/*
 * Puts a pooled pickup on a spawn point that the caller has already taken from the queue, and ties
 * the two together.
 */
#include "game/pickups/Collectable_.h"

#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/enemies/SpawnPointManager_.h"

using S = StoredComponents_;

engine::SceneObject* Collectable_::PlaceOnSpawnPoint(std::string_view poolTag, engine::SceneObject& spawnPoint) {
    engine::SceneObject* pickup = S::ObjectPooler_ ? S::ObjectPooler_->SpawnFromPool(poolTag, spawnPoint.transform().position(), {0, 0, 0}) : nullptr;
    if (!pickup) {
        if (S::SpawnPointManager_) S::SpawnPointManager_->AddSpawnPointToQueue_(&spawnPoint);
        return nullptr;
    }
    // Copies are reused, so this replaces the point recorded on an earlier use.
    if (Collectable_* collectable = pickup->GetComponent<Collectable_>()) collectable->SetSpawnPoint_(&spawnPoint);
    return pickup;
}
