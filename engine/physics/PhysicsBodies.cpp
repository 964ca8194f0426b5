// Body sync: a rigid body enters and leaves Box2D with its component, is placed where its transform
// says before a step, and carries its mass. Where a body of triggers is placed is BodyPlacement.cpp.
#include "engine/physics/PhysicsWorld.h"
#include "engine/base/Trig.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldParts.h"

namespace engine::physics_detail {
namespace {

float WrapPi(float a) {
    a = std::fmod(a + kPi, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    return a - kPi;
}

}  // namespace

Pose RawPoseOf(const Transform& t) {
    const Vec3 p = t.position();
    const Vec3 right = t.rotation() * Vec3(1, 0, 0);
    return {Vec2(p.x, p.y), engine::trig::Atan2(right.y, right.x)};
}

Pose PoseOf(const Transform& t, float nearAngle) {
    Pose pose = RawPoseOf(t);
    // Keep the body's own count of turns: -45 stays -45, 350 after 10 stays 350.
    pose.angle = nearAngle + WrapPi(pose.angle - nearAngle);
    return pose;
}

// ---------------------------------------------------------------------------------------------
// Bodies

void PhysicsWorld::CreateBody(RigidBody2D& rb) {
    const Pose pose = PoseOf(rb.transform(), 0);
    b2BodyDef def;
    def.position = B(pose.position);
    def.angle = pose.angle;
    def.enabled = false;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&rb);
    rb.body_ = world_.CreateBody(&def);
    rb.world_ = this;
    rb.rawPoseValid_ = false;
    rb.writtenPosition_ = pose.position;
    rb.writtenAngle_ = pose.angle;
    rb.syncedVersion_ = rb.transform().version();
    rb.Push();
    rb.body_->SetLinearVelocity(B(rb.velocity_));
    rb.body_->SetAngularVelocity(rb.angularVelocity_ * kDeg2Rad);
    if (rb.startAsleep_) rb.body_->SetAwake(false);
    // Colliders already here (static ones, or ones of a parent body) now belong to this body.
    MarkSubtreeDirty(rb.object());
}

void PhysicsWorld::DestroyBody(RigidBody2D& rb) {
    if (!rb.body_) return;
    DisableBody(rb);
    for (Collider2D* c : rb.colliders_) {
        for (b2Fixture* f : c->fixtures_) ForgetFixture(f);
        c->fixtures_.clear();
        c->overlapProxies_.clear();
        c->builtGeometry_.clear();
        c->attached_ = nullptr;
        MarkDirty(*c);
    }
    rb.colliders_.clear();
    for (b2Fixture* f = rb.body_->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    rb.velocity_ = V(rb.body_->GetLinearVelocity());
    rb.angularVelocity_ = rb.body_->GetAngularVelocity() * kRad2Deg;
    world_.DestroyBody(rb.body_);
    rb.body_ = nullptr;
    rb.world_ = nullptr;
}

void PhysicsWorld::EnableBody(RigidBody2D& rb) {
    if (!rb.body_) return;
    if (rb.listIndex_ < bodies_.size() && bodies_[rb.listIndex_] == &rb) return;
    rb.listIndex_ = bodies_.size();
    bodies_.push_back(&rb);
    ++bodyCount_;
    // Back where the transform says, whatever happened while it was away.
    rb.syncedVersion_ = ~0ull;
    rb.rawPoseValid_ = false;
    SyncBody(rb);
    rb.body_->SetEnabled(rb.simulated_);
    rb.overlapStale_ = true;
    // A move asked for while the body was away is made at the next step.
    if (rb.hasMovePosition_ || rb.hasMoveRotation_) movesAsked_ = true;
}

void PhysicsWorld::DisableBody(RigidBody2D& rb) {
    if (rb.listIndex_ < bodies_.size() && bodies_[rb.listIndex_] == &rb) {
        bodies_[rb.listIndex_] = nullptr;
        --bodyCount_;
        needsCompaction_ = true;
    }
    if (rb.body_) {
        for (b2Fixture* f = rb.body_->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
        rb.body_->SetEnabled(false);
    }
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
}

void PhysicsWorld::UpdateSimulated(RigidBody2D& rb) {
    if (!rb.body_) return;
    const bool inList = rb.listIndex_ < bodies_.size() && bodies_[rb.listIndex_] == &rb;
    if (!inList) return;
    if (!rb.simulated_) {
        for (b2Fixture* f = rb.body_->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    } else {
        SyncBody(rb);
    }
    rb.body_->SetEnabled(rb.simulated_);
    rb.overlapStale_ = true;
}

void PhysicsWorld::SyncBody(RigidBody2D& rb) {
    if (!rb.body_) return;
    const unsigned long long v = rb.object().transform().version();
    if (v == rb.syncedVersion_) return;
    // A transform written again with the placement the body was last given from it (an arrow's
    // twin kept on its frozen primary every frame) neither moves nor wakes the body: a resting body
    // stays out of the solver.
    const Pose raw = RawPoseOf(rb.transform());
    if (rb.rawPoseValid_ && raw.position == rb.rawPose_.position && raw.angle == rb.rawPose_.angle) {
        rb.syncedVersion_ = v;
        RecheckWithBody(rb, v);
        return;
    }
    const Pose pose = PoseOf(rb.transform(), rb.body_->GetAngle());
    PlaceBody(*rb.body_, B(pose.position), pose.angle);
    if (rb.body_->IsEnabled()) rb.body_->SetAwake(true);
    rb.rawPose_.position = raw.position;
    rb.rawPose_.angle = raw.angle;
    rb.rawPoseValid_ = true;
    rb.writtenPosition_ = pose.position;
    rb.writtenAngle_ = pose.angle;
    rb.syncedVersion_ = v;
    RecheckWithBody(rb, v);
}

Pose PhysicsWorld::PoseAtSync(const RigidBody2D& rb) const {
    const b2Body& b = *rb.body_;
    const Pose now{V(b.GetPosition()), b.GetAngle()};
    if (rb.transform().version() == rb.syncedVersion_) return now;
    // The same test and placement as SyncBody's.
    const Pose raw = RawPoseOf(rb.transform());
    if (rb.rawPoseValid_ && raw.position == rb.rawPose_.position && raw.angle == rb.rawPose_.angle) return now;
    return PoseOf(rb.transform(), b.GetAngle());
}

// The body's transform was written: its colliders are checked again before the step (a scale, a
// mirroring turn or a child's placement may have changed with it), all but those on the body's own
// object that has no parent, is turned about z only and kept its scale: their shape moves with the
// body as it is.
void PhysicsWorld::RecheckWithBody(RigidBody2D& rb, unsigned long long version) {
    for (Collider2D* c : rb.colliders_) {
        const Transform& t = c->transform();
        const bool asBuilt = &c->object() == &rb.object() && c->shapeFlatRoot_ && FlatRoot(t) && t.localScale() == c->shapeScale_;
        c->syncedVersion_ = asBuilt ? version : 0;
    }
}

void PhysicsWorld::Teleport(RigidBody2D& rb, Vec2 position, float angle) {
    SyncBody(rb);
    Transform& t = rb.transform();
    const Vec3 p = t.position();
    t.SetPosition(Vec3(position, p.z));
    if (angle != rb.writtenAngle_) {
        const Quat q = t.rotation();
        if (q.x == 0 && q.y == 0) {
            t.SetRotation(QuatFromZ(angle * kRad2Deg));
        } else {
            t.SetRotation(QuatFromZ((angle - rb.writtenAngle_) * kRad2Deg) * q);
        }
    }
    if (rb.body_) {
        rb.rawPoseValid_ = false;
        PlaceBody(*rb.body_, B(position), angle);
        if (rb.body_->IsEnabled()) rb.body_->SetAwake(true);
        rb.writtenPosition_ = position;
        rb.writtenAngle_ = angle;
        rb.syncedVersion_ = t.version();
        for (Collider2D* c : rb.colliders_) c->syncedVersion_ = c->object().transform().version();
    }
}

void PhysicsWorld::ApplyMass(RigidBody2D& rb) {
    b2Body* b = rb.body_;
    if (!b) return;
    b->SetFixedRotation(rb.freezeRotation_);
    if (b->GetType() != b2_dynamicBody) return;
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    const float mass = rb.mass_ > 0 ? rb.mass_ : 1e-4f;
    if (md.mass > 0) {
        // Same mass distribution as the shapes, scaled to the body's mass.
        const float centreTerm = md.mass * b2Dot(md.center, md.center);
        const float k = mass / md.mass;
        md.I = (md.I - centreTerm) * k + mass * b2Dot(md.center, md.center);
    } else {
        md.center.SetZero();
        md.I = 0;
    }
    md.mass = mass;
    b->SetMassData(&md);
}

}  // namespace engine::physics_detail
