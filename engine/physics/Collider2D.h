#pragma once
// 2D colliders and the contact notices they produce.
//
// A collider belongs to the rigid body on its own object, else to the nearest rigid body among its
// parents (it moves with that body and its contacts count for it), else it is static. Its shape
// follows the object's transform: position, rotation and scale (non-uniform and mirrored included)
// relative to the body it belongs to.
//
// Contact notices. When two colliders start touching, after the physics step (never inside it)
// each side is told: a trigger contact (either collider is a trigger) calls OnTriggerBegin with the
// other collider, a solid contact calls OnCollisionBegin with a Collision2D. The enabled components
// of the object that carries the collider are told, then those of the object that carries its
// rigid body when that is another one. The notices of one step go out ordered by the creation
// order of the two colliders; a pair whose collider left the simulation (disabled, deactivated,
// simulation off) before its turn is dropped. Contacts between two non-dynamic bodies are made
// by the engine itself: a kinematic body gets trigger contacts with static and kinematic
// colliders (and solid ones too when its body asks for full kinematic contacts).
//
// Scene-file properties (all colliders): "isTrigger", "offset" [x, y], "friction", "bounciness",
// "density"; circle: "radius"; box: "size" [w, h]; polygon: "points" [[x, y], ...] (one outline,
// convex or not).
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

class b2Body;
class b2Fixture;

namespace engine {

class RigidBody2D;
class SceneObject;
namespace physics_detail {
class PhysicsWorld;
}

class Collider2D : public Component {
public:
    Collider2D();
    ~Collider2D() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // Shape centre in the object's own space.
    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 offset);
    float friction() const { return friction_; }
    void SetFriction(float friction);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float bounciness);

    // The body this collider belongs to (nullptr: static).
    RigidBody2D* attachedRigidbody() const;
    // Whether the collider takes part in contacts right now.
    bool IsTouchable() const;
    bool OverlapPoint(Vec2 worldPoint) const;
    // Creation order; contact notices are ordered by it.
    std::uint32_t serial() const { return serial_; }

    void Load(const nlohmann::json& p) override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Geometry changed: rebuild the shape before the next step.
    void ShapeChanged();
    // What a build of this shape holds at most: floats of its geometry record, Box2D fixtures.
    struct ShapeSize {
        std::size_t floats = 0;
        std::size_t fixtures = 0;
    };
    virtual ShapeSize MostBuilt() const = 0;
    // Room for a build, made when the collider is created: a pooled object builds its shape the
    // first time it is taken out during play, and must not reach the heap then.
    void ReserveBuild();

private:
    friend class physics_detail::PhysicsWorld;
    friend class RigidBody2D;

    bool isTrigger_ = false;
    Vec2 offset_{0, 0};
    float friction_ = 0.4f;
    float bounciness_ = 0;
    float density_ = 1;
    std::uint32_t serial_ = 0;

    // Owned by the physics world.
    physics_detail::PhysicsWorld* world_ = nullptr;
    RigidBody2D* attached_ = nullptr;
    b2Body* staticBody_ = nullptr;  // own static body when no rigid body is found
    std::vector<b2Fixture*> fixtures_;
    // Per fixture: its entry in the world's own tree of non-dynamic fixtures for its layer.
    struct OverlapProxy {
        int id = -1;  // none
        int layer = 0;
        Vec2 centre{0, 0};  // of the shape's box when last filed
    };
    std::vector<OverlapProxy> overlapProxies_;
    std::vector<float> builtGeometry_;  // what the fixtures were built from, to skip needless rebuilds
    unsigned long long syncedVersion_ = 0;
    int builtLayer_ = 0;  // the object's layer when its contacts were last filtered
    // The scale of the object's transform when its shape was last computed, and whether that
    // transform had no parent and was turned about z only: moving and turning such a transform
    // with its body in the plane cannot change the shape.
    Vec3 shapeScale_{1, 1, 1};
    bool shapeFlatRoot_ = false;
    bool dirty_ = true;
    bool queued_ = false;
    bool live_ = false;
    std::size_t listIndex_ = 0;
    // A static collider that moved or was rebuilt since the engine's last overlap test.
    bool overlapStale_ = false;
    // The overlap test in which this collider's pairs were last looked up again.
    std::uint32_t overlapPass_ = 0;
};

class CircleCollider2D : public Collider2D {
    ENGINE_COMPONENT(CircleCollider2D)
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);
    void Load(const nlohmann::json& p) override;

protected:
    ShapeSize MostBuilt() const override;

private:
    float radius_ = 0.5f;
};

class BoxCollider2D : public Collider2D {
    ENGINE_COMPONENT(BoxCollider2D)
public:
    Vec2 size() const { return size_; }
    void SetSize(Vec2 size);
    void Load(const nlohmann::json& p) override;

protected:
    ShapeSize MostBuilt() const override;

private:
    Vec2 size_{1, 1};
};

class PolygonCollider2D : public Collider2D {
    ENGINE_COMPONENT(PolygonCollider2D)
public:
    PolygonCollider2D();
    // One closed outline in the object's own space, either winding, convex or not.
    const std::vector<Vec2>& points() const { return points_; }
    void SetPoints(std::vector<Vec2> points);
    void Load(const nlohmann::json& p) override;

protected:
    ShapeSize MostBuilt() const override;

private:
    std::vector<Vec2> points_;
};

struct ContactPoint2D {
    Vec2 point{0, 0};
    // Unit vector pointing from the other collider towards the one told.
    Vec2 normal{0, 0};
};

// One side's view of a solid contact that began.
struct Collision2D {
    Collider2D* collider = nullptr;        // the other collider
    Collider2D* ownCollider = nullptr;     // the collider of the side being told
    RigidBody2D* rigidBody = nullptr;      // the other collider's body (nullptr: static)
    RigidBody2D* ownRigidBody = nullptr;
    SceneObject* object = nullptr;         // the object carrying the other collider
    // Velocity of the other body relative to the own one, when the contact began.
    Vec2 relativeVelocity{0, 0};
    int contactCount = 0;
    ContactPoint2D contacts[2];

    Transform& transform() const;
};

}  // namespace engine
