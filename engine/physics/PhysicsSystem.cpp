/*
 * Owns a PhysicsWorld, forwards steps to it, and makes itself and that world current while it
 * lives, putting the previous pair back if it is still the current one when destroyed.
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/assets/Resources.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {
PhysicsSystem* g_system = nullptr;
}

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<physics_detail::PhysicsWorld>()) {
    // world_ was built in the initializer list, before these settings load; PhysicsWorld::Flush
    // compares gravity before a step and takes up a changed value.
    Physics2D::LoadSettings(Resources::root() / "Settings" / "Physics2D.json");
    previous_ = g_system;
    previousWorld_ = physics_detail::PhysicsWorld::Current();
    g_system = this;
    physics_detail::PhysicsWorld::SetCurrent(world_.get());
}

PhysicsSystem::~PhysicsSystem() {
    if (g_system == this) {
        g_system = previous_;
        physics_detail::PhysicsWorld::SetCurrent(previousWorld_);
    }
}

PhysicsSystem* PhysicsSystem::Current() { return g_system; }

void PhysicsSystem::OnPhysicsStep(Runtime&, float step) { world_->Step(step); }
void PhysicsSystem::Step(float step) { world_->Step(step); }

PhysicsSystem::Stats PhysicsSystem::stats() const {
    return {world_->bodyCount(), world_->colliderCount(), world_->triggerNotices(), world_->collisionNotices()};
}

}  // namespace engine
