// The world as a whole: made and torn down with its scene, brought up to date with the scene before
// each step (Flush), stepped, and its bodies' motion written back to their transforms. Bodies,
// shapes, overlaps and contacts each have a file of their own (PhysicsWorld*.cpp).
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/base/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorldParts.h"

namespace engine::physics_detail {
namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

}  // namespace

PhysicsWorld::PhysicsWorld() : world_(B(Physics2D::gravity())) {
    // Box2D calls back into this object during world_.Step: BeginContact and EndContact as
    // listener, ShouldCollide as filter.
    world_.SetContactListener(this);
    world_.SetContactFilter(this);
    gravity_ = Physics2D::gravity();
    matrixVersion_ = MatrixVersion();
    bodies_.reserve(512);
    colliders_.reserve(512);
    dirty_.reserve(128);
    queue_.reserve(256);
    kinematicPairs_.reserve(512);
    kinematicScratch_.reserve(512);
    kinematicKept_.reserve(512);
    overlapMoved_.reserve(64);
    staleStatics_.reserve(64);
    geometryScratch_.reserve(64);
    outlineScratch_.reserve(16);
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world (not expected: objects go first) must not reach it.
    for (RigidBody2D* rb : bodies_) {
        // Box2D frees the bodies together with world_, so the pointers are cleared; the
        // component's later OnDisable and OnDestroy then find no world_ and do nothing.
        if (rb) rb->world_ = nullptr, rb->body_ = nullptr;
    }
    for (Collider2D* c : colliders_) {
        if (c) c->world_ = nullptr, c->fixtures_.clear(), c->overlapProxies_.clear(), c->staticBody_ = nullptr, c->attached_ = nullptr;
    }
    world_.SetContactListener(nullptr);
}

PhysicsWorld* PhysicsWorld::Of(const Component& c) {
    PhysicsSystem* physics = c.object().world().context().physics;
    return physics ? &physics->world() : nullptr;
}

PhysicsWorld* PhysicsWorld::InUse() {
    const Context* c = Context::Current();
    return c && c->physics ? &c->physics->world() : nullptr;
}


// ---------------------------------------------------------------------------------------------
// Step

void PhysicsWorld::Flush() {
    // Box2D's world is locked while it steps: no body may be moved and no fixture made from a
    // callback, so a query made there does not flush.
    if (stepping_) return;
    if (gravity_ != Physics2D::gravity()) {
        gravity_ = Physics2D::gravity();
        world_.SetGravity(B(gravity_));
    }
    // Index loop: a rebuild may mark more colliders dirty.
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
        Collider2D* c = dirty_[i];
        c->queued_ = false;
        // Skips a collider that was queued but whose dirty_ has been cleared since.
        if (c->dirty_) Rebuild(*c);
    }
    dirty_.clear();
    for (RigidBody2D* rb : bodies_) {
        // A version other than the one last synced means the transform was written from outside;
        // WriteBack stores the version after its own writes, so a step's motion is not taken for
        // one.
        if (rb && rb->object().transform().version() != rb->syncedVersion_) SyncBody(*rb);
    }
    for (Collider2D* c : colliders_) {
        if (!c) continue;
        const unsigned long long v = c->object().transform().version();
        if (v != c->syncedVersion_) Recheck(*c, v);
        // An object moved to another layer: its contacts are filtered again.
        if (const int layer = c->object().layer(); layer != c->builtLayer_) {
            c->builtLayer_ = layer;
            // Existing contacts keep their old filter result until Refilter makes Box2D ask
            // ShouldCollide again.
            for (b2Fixture* f : c->fixtures_) f->Refilter();
            MarkOverlapStale(*c);
        }
    }
    // A changed layer matrix can affect any pair, so every fixture is filtered again and all
    // overlaps count as stale.
    if (matrixVersion_ != MatrixVersion()) {
        matrixVersion_ = MatrixVersion();
        overlapAllStale_ = true;
        for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
        }
    }
}

void PhysicsWorld::Step(float dt) {
    Flush();
    // Only a step with moves asked for looks through every body for them, before and after.
    const bool moves = movesAsked_;
    // Cleared before the step, so a move asked for by a contact handler during Deliver is kept for
    // the next step.
    movesAsked_ = false;
    if (moves) BeginMoves(dt);
    stepping_ = true;
    world_.Step(dt, kVelocityIterations, kPositionIterations);
    stepping_ = false;
    // The order matters: moved bodies reach their exact targets before overlaps are looked up,
    // transforms are written before handlers run in Deliver, and Compact comes last to close gaps
    // left by then.
    if (moves) EndMoves();
    KinematicOverlaps();
    WriteBack();
    Deliver();
    Compact();
}

void PhysicsWorld::BeginMoves(float dt) {
    for (RigidBody2D* rb : bodies_) {
        if (!rb || !(rb->hasMovePosition_ || rb->hasMoveRotation_)) continue;
        b2Body* b = rb->body_;
        if (!b->IsEnabled()) continue;
        rb->savedVelocity_ = V(b->GetLinearVelocity());
        rb->savedAngularVelocity_ = b->GetAngularVelocity();
        // The velocity that covers the distance in one step: from x 1.0 to 1.5 with dt 0.02 gives
        // 25 units per second. dt must be above zero.
        if (rb->hasMovePosition_) b->SetLinearVelocity(B((rb->movePosition_ - V(b->GetPosition())) / dt));
        if (rb->hasMoveRotation_) b->SetAngularVelocity((rb->moveRotation_ - b->GetAngle()) / dt);
        // Box2D does not move a sleeping body, whatever its velocity.
        b->SetAwake(true);
    }
}

void PhysicsWorld::EndMoves() {
    for (RigidBody2D* rb : bodies_) {
        if (!rb || !(rb->hasMovePosition_ || rb->hasMoveRotation_)) continue;
        b2Body* b = rb->body_;
        // Contacts or damping may have kept the body from its target, so the asked part is set
        // exactly; the part not asked for stays as the step left it.
        const Vec2 p = rb->hasMovePosition_ ? rb->movePosition_ : V(b->GetPosition());
        const float a = rb->hasMoveRotation_ ? rb->moveRotation_ : b->GetAngle();
        PlaceBody(*b, B(p), a);
        rb->rawPoseValid_ = false;
        // Only enabled bodies had their velocities saved in BeginMoves. Restoring them keeps the
        // speed of the move from carrying on into later steps.
        if (b->IsEnabled()) {
            if (rb->hasMovePosition_) b->SetLinearVelocity(B(rb->savedVelocity_));
            if (rb->hasMoveRotation_) b->SetAngularVelocity(rb->savedAngularVelocity_);
        }
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
    }
}

void PhysicsWorld::WriteBack() {
    for (RigidBody2D* rb : bodies_) {
        if (!rb) continue;
        b2Body* b = rb->body_;
        if (!b->IsEnabled() || b->GetType() == b2_staticBody) continue;
        const Vec2 p = V(b->GetPosition());
        const float a = b->GetAngle();
        // An exact comparison: a body at rest leaves its transform, and so its version, untouched.
        if (p == rb->writtenPosition_ && a == rb->writtenAngle_) continue;
        Transform& t = rb->object().transform();
        if (p != rb->writtenPosition_) {
            const Vec3 old = t.position();
            // The simulation is flat, so the object keeps its own depth.
            t.SetPosition(Vec3(p, old.z));
        }
        if (a != rb->writtenAngle_) {
            if (!t.parent() && t.LocalTurnAboutZOnly()) {
                t.SetLocalRotationZ(a * kRad2Deg);  // what SetRotation(QuatFromZ(...)) gives, once read
            } else if (const Quat q = t.rotation(); q.x == 0 && q.y == 0) {
                t.SetRotation(QuatFromZ(a * kRad2Deg));
            } else {
                // A tilted object gets only the change in angle, turned about the world's z axis,
                // which keeps its tilt: from 0.5 to 0.6 radians it turns by about 5.7 degrees.
                t.SetRotation(QuatFromZ((a - rb->writtenAngle_) * kRad2Deg) * q);
            }
        }
        rb->writtenPosition_ = p;
        rb->writtenAngle_ = a;
        rb->rawPoseValid_ = false;
        // Read after the writes above; an earlier version would make the next Flush sync the body
        // again. The body's colliders below need the same, or each would be rechecked.
        rb->syncedVersion_ = t.version();
        for (Collider2D* c : rb->colliders_) c->syncedVersion_ = c->object().transform().version();
    }
}

// Which fixtures' pairs are looked up again this step: those of non-dynamic bodies that moved,
void PhysicsWorld::Compact() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    // Closes the gaps in place and keeps the order; n never passes the entry being read. From {A,
    // null, B}, B moves to slot 1, its listIndex_ becomes 1 and the size 2.
    std::size_t n = 0;
    for (RigidBody2D* rb : bodies_) {
        if (!rb) continue;
        rb->listIndex_ = n;
        bodies_[n++] = rb;
    }
    bodies_.resize(n);
    n = 0;
    for (Collider2D* c : colliders_) {
        if (!c) continue;
        c->listIndex_ = n;
        colliders_[n++] = c;
    }
    colliders_.resize(n);
}

// ---------------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::ColliderContains(Collider2D& c, Vec2 point) {
    // Takes in transforms and shapes changed since the last step, so the answer fits the scene as
    // it is now.
    Flush();
    if (!Touchable(c)) return false;
    for (b2Fixture* f : c.fixtures_) {
        if (f->TestPoint(B(point))) return true;
    }
    return false;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point, std::uint32_t layerMask) {
    Flush();
    Collider2D* best = nullptr;
    for (Collider2D* c : colliders_) {
        if (!c || !Touchable(*c)) continue;
        const int layer = c->object().layer();
        // A mask of 4 lets only layer 2 through among layers 0 to 31. A layer outside that range
        // has no bit and is not filtered; shifting by it would be undefined.
        if (layer >= 0 && layer < 32 && !((layerMask >> layer) & 1u)) continue;
        // Where several colliders cover the point, the lowest serial wins, whatever their order in
        // the list; a higher one is passed over before its shapes are tested.
        if (best && best->serial() < c->serial()) continue;
        for (b2Fixture* f : c->fixtures_) {
            if (f->TestPoint(B(point))) {
                best = c;
                break;
            }
        }
    }
    return best;
}

}  // namespace engine::physics_detail
