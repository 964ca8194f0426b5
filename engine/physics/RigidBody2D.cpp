/*
 * Keeps a rigid body's settings in the component and hands them to a Box2D body while there is
 * one. The property setters store the value first, so they also work without a body. Reading or
 * setting a placement goes through PhysicsWorld, which takes account of a transform written since
 * the last sync. MovePosition and MoveRotation only record a target for a live body that is not
 * static, and the next PhysicsWorld::Step carries it out. Angles are degrees for callers and
 * radians in Box2D.
 */
#include "engine/physics/RigidBody2D.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/core/JsonRead.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

b2BodyType ToBox2D(BodyType t) {
    switch (t) {
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

const char* Name(BodyType t) {
    switch (t) {
        case BodyType::Kinematic:
            return "Kinematic";
        case BodyType::Static:
            return "Static";
        case BodyType::Dynamic:
            break;
    }
    return "Dynamic";
}

}  // namespace

RigidBody2D::RigidBody2D() = default;
RigidBody2D::~RigidBody2D() = default;

bool RigidBody2D::InWorld() const { return body_ != nullptr; }

void RigidBody2D::Push() {
    overlapStale_ = true;
    if (!body_) return;
    // The type goes first and the mass last: on a change of type Box2D recomputes the mass from
    // the fixtures, which would undo a mass applied earlier.
    body_->SetType(ToBox2D(type_));
    body_->SetGravityScale(gravityScale_);
    body_->SetLinearDamping(drag_);
    body_->SetAngularDamping(angularDrag_);
    body_->SetBullet(continuous_);
    world_->ApplyMass(*this);
}

void RigidBody2D::SetBodyType(BodyType type) {
    if (type_ == type) return;
    type_ = type;
    Push();
}

void RigidBody2D::SetFullKinematicContacts(bool full) {
    if (full == fullKinematicContacts_) return;
    fullKinematicContacts_ = full;
    // Box2D makes no contacts between two non-dynamic bodies, so there is nothing to set on body_;
    // the mark concerns the engine's own overlap test.
    overlapStale_ = true;
}

void RigidBody2D::SetGravityScale(float scale) {
    gravityScale_ = scale;
    // Box2D does not wake a sleeping body for this.
    if (body_) body_->SetGravityScale(scale);
}

void RigidBody2D::SetMass(float mass) {
    // Box2D needs a positive mass for a dynamic body.
    mass_ = std::max(mass, 1e-4f);
    if (body_) world_->ApplyMass(*this);
}

void RigidBody2D::SetDrag(float drag) {
    // A negative damping would speed the body up, so -1 is stored as 0.
    drag_ = std::max(0.0f, drag);
    if (body_) body_->SetLinearDamping(drag_);
}

void RigidBody2D::SetAngularDrag(float drag) {
    angularDrag_ = std::max(0.0f, drag);
    if (body_) body_->SetAngularDamping(angularDrag_);
}

void RigidBody2D::SetFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    // In Box2D a fixed rotation is part of the mass data, so this takes the same way as SetMass.
    if (body_) world_->ApplyMass(*this);
}

void RigidBody2D::SetContinuous(bool continuous) {
    continuous_ = continuous;
    if (body_) body_->SetBullet(continuous);
}

void RigidBody2D::SetSimulated(bool simulated) {
    if (simulated_ == simulated) return;
    simulated_ = simulated;
    if (world_) world_->UpdateSimulated(*this);
}

Vec2 RigidBody2D::velocity() const {
    // velocity_ holds the last value loaded or set, not what the simulation made of it, so it
    // answers only while there is no body.
    if (!body_) return velocity_;
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void RigidBody2D::SetVelocity(Vec2 v) {
    // A static body does not move; the stored velocity is left as it was too.
    if (type_ == BodyType::Static) return;
    velocity_ = v;
    if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float RigidBody2D::angularVelocity() const {
    // Box2D's radians per second become degrees, about 3.14 reading as 180; angularVelocity_ is in
    // degrees already.
    return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void RigidBody2D::SetAngularVelocity(float degreesPerSecond) {
    if (type_ == BodyType::Static) return;
    angularVelocity_ = degreesPerSecond;
    if (body_) body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

Vec2 RigidBody2D::position() const {
    if (!body_) {
        const Vec3 p = transform().position();
        return {p.x, p.y};
    }
    return world_->PoseAtSync(*this).position;
}

void RigidBody2D::SetPosition(Vec2 p) {
    if (!body_) {
        transform().SetPosition(Vec3(p, transform().position().z));
        return;
    }
    // Synced first, because the teleport reuses the body's angle: without this, a rotation just
    // written to the transform would be lost.
    world_->SyncBody(*this);
    world_->Teleport(*this, p, body_->GetAngle());
}

float RigidBody2D::rotation() const {
    if (!body_) return physics_detail::PoseOf(transform(), 0).angle * kRad2Deg;
    return world_->PoseAtSync(*this).angle * kRad2Deg;
}

void RigidBody2D::SetRotation(float degrees) {
    if (!body_) {
        // Without a body the whole rotation is replaced, including any turn about x or y.
        transform().SetEulerAngles(Vec3(0, 0, degrees));
        return;
    }
    // As in SetPosition, here so that a position just written to the transform is not lost.
    world_->SyncBody(*this);
    const b2Vec2 p = body_->GetPosition();
    world_->Teleport(*this, {p.x, p.y}, degrees * kDeg2Rad);
}

void RigidBody2D::MovePosition(Vec2 p) {
    // No step would carry such a body to its target, so it is placed there at once.
    if (!body_ || type_ == BodyType::Static) {
        SetPosition(p);
        return;
    }
    // The flag picks this body out in BeginMoves and AskMove makes the step look for it; both are
    // needed. A second call before the step replaces the target.
    hasMovePosition_ = true;
    world_->AskMove();
    movePosition_ = p;
}

void RigidBody2D::MoveRotation(float degrees) {
    if (!body_ || type_ == BodyType::Static) {
        SetRotation(degrees);
        return;
    }
    hasMoveRotation_ = true;
    world_->AskMove();
    moveRotation_ = degrees * kDeg2Rad;
}

void RigidBody2D::AddForce(Vec2 force, ForceMode2D mode) {
    // Only a dynamic body answers to forces; for others the call is dropped, not kept for later.
    if (!body_ || type_ != BodyType::Dynamic) return;
    // A force acts through the step, an impulse at once: 10 on a mass of 2 adds 0.1 to the speed
    // over a step of 0.02 as a force, and 5 as an impulse. Both wake the body.
    if (mode == ForceMode2D::Force) {
        body_->ApplyForceToCenter({force.x, force.y}, true);
    } else {
        body_->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    }
}

void RigidBody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!body_ || type_ != BodyType::Dynamic) return;
    if (mode == ForceMode2D::Force) {
        body_->ApplyTorque(torque, true);
    } else {
        body_->ApplyAngularImpulse(torque, true);
    }
}

bool RigidBody2D::IsSleeping() const { return body_ ? !body_->IsAwake() : startAsleep_; }

void RigidBody2D::Sleep() {
    startAsleep_ = true;
    // Putting a body to sleep also zeroes its velocities in Box2D.
    if (body_) body_->SetAwake(false);
}

void RigidBody2D::WakeUp() {
    startAsleep_ = false;
    if (body_) body_->SetAwake(true);
}

void RigidBody2D::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("bodyType"); it != p.end() && it->is_string()) {
        const std::string t = it->get<std::string>();
        if (t == "Dynamic") {
            type_ = BodyType::Dynamic;
        } else if (t == "Kinematic") {
            type_ = BodyType::Kinematic;
        } else if (t == "Static") {
            type_ = BodyType::Static;
        } else {
            // An unknown name leaves the type as it was.
            Log::Warning("Unknown body type \"" + t + "\" (Dynamic, Kinematic or Static)");
        }
    }
    // Read after bodyType and so wins over it: "Static" with isKinematic false ends up Dynamic.
    if (auto it = p.find("isKinematic"); it != p.end() && it->is_boolean())
        type_ = it->get<bool>() ? BodyType::Kinematic : BodyType::Dynamic;
    auto number = [&](const char* key, float& out) {
        // A missing key or a value of another type leaves the field at its present value, where a
        // plain get would throw on a mismatch.
        if (auto it = p.find(key); it != p.end() && it->is_number()) out = it->get<float>();
    };
    auto flag = [&](const char* key, bool& out) {
        if (auto it = p.find(key); it != p.end() && it->is_boolean()) out = it->get<bool>();
    };
    number("gravityScale", gravityScale_);
    number("mass", mass_);
    // The same lower limit as in SetMass, as loading writes the field directly.
    mass_ = std::max(mass_, 1e-4f);
    number("drag", drag_);
    number("angularDrag", angularDrag_);
    number("angularVelocity", angularVelocity_);
    flag("simulated", simulated_);
    flag("freezeRotation", freezeRotation_);
    flag("sleeping", startAsleep_);
    flag("continuous", continuous_);
    flag("fullKinematicContacts", fullKinematicContacts_);
    json_read::ReadExactVec2(p, "velocity", velocity_);
}

void RigidBody2D::Dump(nlohmann::json& out) const {
    out["bodyType"] = Name(type_);
    out["simulated"] = simulated_;
    out["gravityScale"] = gravityScale_;
    // Taken from the live body where there is one, so the dump shows the simulated velocity, not
    // the one loaded.
    const Vec2 v = velocity();
    out["velocity"] = {v.x, v.y};
    out["sleeping"] = IsSleeping();
}

// Makes room for one more collider ahead of time, so that adding that many later does not
// allocate.
void RigidBody2D::ReserveCollider() { colliders_.reserve(++colliderRoom_); }

void RigidBody2D::OnCreate() {
    // Colliders made before this body (earlier on the object) could not make room for themselves.
    for (const auto& c : object().components()) {
        if (dynamic_cast<const Collider2D*>(c.get())) ReserveCollider();
    }
    // With no physics system no body is made, and the component goes on with its stored fields and
    // the transform.
    if (auto* w = physics_detail::PhysicsWorld::Of(*this)) w->CreateBody(*this);
}

void RigidBody2D::OnEnable() {
    if (world_) world_->EnableBody(*this);
}

void RigidBody2D::OnDisable() {
    if (world_) world_->DisableBody(*this);
}

void RigidBody2D::OnDestroy() {
    if (world_) world_->DestroyBody(*this);
}

}  // namespace engine
