/*
 * Owns the application's PhysicsWorld, passes each fixed step on to it, and puts itself in the
 * runtime's context, where PhysicsWorld::Of and InUse look it up.
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/assets/Resources.h"
#include "engine/base/Context.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<physics_detail::PhysicsWorld>()) {
    // world_ is already built here with the earlier gravity; a gravity changed by the settings
    // reaches Box2D in the next Flush.
    Physics2D::LoadSettings(Resources::root() / "Settings" / "Physics2D.json");
}

PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::OnInstalled(Runtime& app) { app.context().physics = this; }

void PhysicsSystem::OnRemoved(Runtime& app) {
    if (app.context().physics == this) app.context().physics = nullptr;
}

void PhysicsSystem::OnPhysicsStep(Runtime&, float step) { world_->Step(step); }
void PhysicsSystem::Step(float step) { world_->Step(step); }

PhysicsSystem::Stats PhysicsSystem::stats() const {
    return {world_->bodyCount(), world_->colliderCount(), world_->triggerNotices(), world_->collisionNotices()};
}

}  // namespace engine
