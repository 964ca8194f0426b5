#pragma once
// A 2D rigid body on the object it sits on. The body and the object's transform stay in step both
// ways: every physics step writes the body's placement into the transform, and a transform written
// by anyone else (or a parent that moved) places the body there before the next step, keeping its
// velocity (a teleport). Colliders on this object, and on children that have no body of their own,
// belong to this body.
//
// Deactivating the object (or disabling the component) takes the body out of the world with its
// colliders; activating puts it back where the transform says. Destroying the component at run time
// hands its colliders to the nearest body among the parents, or makes them static.
//
// Angles are degrees, counterclockwise, and not wrapped (a body turned to -45 reads -45). Velocity
// is world units per second, angular velocity degrees per second.
//
// Scene-file properties: "bodyType" ("Dynamic" | "Kinematic" | "Static"), "isKinematic",
// "gravityScale", "mass", "drag", "angularDrag", "simulated", "freezeRotation", "sleeping",
// "continuous", "fullKinematicContacts", "velocity" [x, y], "angularVelocity".
#include <nlohmann/json_fwd.hpp>

#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

class b2Body;

namespace engine {

class Collider2D;
namespace physics_detail {
class PhysicsWorld;
}

enum class BodyType { Dynamic, Kinematic, Static };

enum class ForceMode2D {
    Force,    // acts over the next physics step: velocity changes by force / mass x step
    Impulse,  // changes velocity at once by impulse / mass
};

class RigidBody2D : public Component {
    ENGINE_COMPONENT(RigidBody2D)
public:
    RigidBody2D();
    ~RigidBody2D() override;

    BodyType bodyType() const { return type_; }
    void SetBodyType(BodyType type);
    bool isKinematic() const { return type_ == BodyType::Kinematic; }
    // True: kinematic; false: dynamic.
    void SetKinematic(bool kinematic) { SetBodyType(kinematic ? BodyType::Kinematic : BodyType::Dynamic); }

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);
    // Mass in kilograms; the rotational inertia follows the collider shapes.
    float mass() const { return mass_; }
    void SetMass(float mass);
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool freeze);
    // Continuous collision detection against other moving bodies (fast projectiles).
    bool continuous() const { return continuous_; }
    void SetContinuous(bool continuous);
    // A kinematic body with this set also gets collision notices with static and kinematic solids.
    bool fullKinematicContacts() const { return fullKinematicContacts_; }
    void SetFullKinematicContacts(bool full);

    // Off: the body does not move and takes part in no contact, its colliders included.
    bool simulated() const { return simulated_; }
    void SetSimulated(bool simulated);

    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    // The body's placement (where a transform written since the last step puts it). Reading moves
    // and wakes nothing; setting either is a teleport: velocity and the other half kept, the
    // transform updated at once.
    Vec2 position() const;
    void SetPosition(Vec2 p);
    float rotation() const;
    void SetRotation(float degrees);

    // Moves for the next physics step: the body sweeps there during that step (touching what lies
    // on the way) and ends the step exactly there; its own velocity is kept.
    void MovePosition(Vec2 p);
    void MoveRotation(float degrees);

    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    void Sleep();
    void WakeUp();

    // Colliders that belong to this body right now (enabled ones on active objects).
    const std::vector<Collider2D*>& attachedColliders() const { return colliders_; }

    void Load(const nlohmann::json& p) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class physics_detail::PhysicsWorld;
    friend class Collider2D;

    bool InWorld() const;
    void Push();  // settings into the Box2D body
    // A collider that will belong to this body was created: room for it in the list.
    void ReserveCollider();

    BodyType type_ = BodyType::Dynamic;
    float gravityScale_ = 1;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    bool continuous_ = false;
    bool fullKinematicContacts_ = false;
    bool simulated_ = true;
    bool startAsleep_ = false;
    // Used while there is no Box2D body (no physics system, or not created yet).
    Vec2 velocity_{0, 0};
    float angularVelocity_ = 0;  // degrees per second

    // Owned by the physics world.
    physics_detail::PhysicsWorld* world_ = nullptr;
    b2Body* body_ = nullptr;
    std::vector<Collider2D*> colliders_;
    std::size_t colliderRoom_ = 0;
    unsigned long long syncedVersion_ = 0;
    // The transform's own placement when the body was last put where it says (valid until the body
    // is placed any other way), so writing the same transform again costs nothing.
    struct {
        Vec2 position{0, 0};
        float angle = 0;
    } rawPose_;
    bool rawPoseValid_ = false;
    Vec2 writtenPosition_{0, 0};
    float writtenAngle_ = 0;  // radians
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    Vec2 movePosition_{0, 0};
    float moveRotation_ = 0;  // radians
    Vec2 savedVelocity_{0, 0};
    float savedAngularVelocity_ = 0;
    std::size_t listIndex_ = 0;
    // The engine's own overlap test between non-dynamic bodies re-queries a body only when it moved
    // or changed: the placement and kind it was last queried with, and whether it must be again.
    Vec2 overlapPosition_{0, 0};
    float overlapAngle_ = 0;
    bool overlapTracked_ = false;  // non-dynamic at the last test, its pairs known
    bool overlapStale_ = true;
};

}  // namespace engine
