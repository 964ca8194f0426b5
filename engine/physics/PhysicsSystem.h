#pragma once
// The physics system: one Box2D world per application. Each fixed step it places bodies whose
// transforms were written, steps the world, writes the bodies' placements back into their
// transforms and then delivers the contact notices that began during the step (see Collider2D.h).
#include <cstddef>
#include <memory>

#include "engine/core/Runtime.h"

namespace engine {

namespace physics_detail {
class PhysicsWorld;
}

class PhysicsSystem : public System {
public:
    // Reads `<assets>/Settings/Physics2D.json` when it exists (see Physics2D.h).
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    void OnPhysicsStep(Runtime& app, float step) override;
    // The bodies and colliders of the runtime's objects find it through its context.
    void OnInstalled(Runtime& app) override;
    void OnRemoved(Runtime& app) override;
    // One step without an application (benchmarks).
    void Step(float step);

    struct Stats {
        std::size_t bodies = 0;     // rigid bodies in the world
        std::size_t colliders = 0;  // colliders taking part
        std::size_t triggerNotices = 0;    // OnTriggerBegin calls so far
        std::size_t collisionNotices = 0;  // OnCollisionBegin calls so far
    };
    Stats stats() const;

    physics_detail::PhysicsWorld& world() { return *world_; }

private:
    std::unique_ptr<physics_detail::PhysicsWorld> world_;
};

}  // namespace engine
