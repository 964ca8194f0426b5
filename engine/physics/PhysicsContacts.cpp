// Contacts: begun and ended pairs of colliders (from Box2D's listener and the engine's own overlaps),
// counted per collider pair, queued during the step and told to the components after it, in an order
// that depends on the colliders alone.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldParts.h"

namespace engine::physics_detail {
namespace {

inline std::uint64_t PairKey(const Collider2D* a, const Collider2D* b) {
    std::uint64_t x = a->serial(), y = b->serial();
    if (x > y) std::swap(x, y);
    return (x << 32) | y;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Contacts

bool PhysicsWorld::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const Collider2D* ca = ColliderOf(a);
    const Collider2D* cb = ColliderOf(b);
    if (!ca || !cb) return true;
    return LayersTouch(ca->object().layer(), cb->object().layer());
}

bool PhysicsWorld::PairBegins(Collider2D* a, Collider2D* b) {
    const std::uint64_t key = PairKey(a, b);
    auto it = std::lower_bound(touching_.begin(), touching_.end(), key,
                               [](const auto& e, std::uint64_t k) { return e.first < k; });
    if (it != touching_.end() && it->first == key) {
        ++it->second;
        return false;  // another part of the same two colliders already touches
    }
    touching_.insert(it, {key, 1});
    return true;
}

void PhysicsWorld::PairEnds(Collider2D* a, Collider2D* b) {
    if (!a || !b) return;
    const std::uint64_t key = PairKey(a, b);
    auto it = std::lower_bound(touching_.begin(), touching_.end(), key,
                               [](const auto& e, std::uint64_t k) { return e.first < k; });
    if (it == touching_.end() || it->first != key) return;
    if (--it->second == 0) touching_.erase(it);
}

void PhysicsWorld::QueueContact(b2Fixture* fa, b2Fixture* fb, const b2WorldManifold* wm, int points) {
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    Queued q;
    const bool aIsLo = a->serial() < b->serial();
    q.lo = aIsLo ? a : b;
    q.hi = aIsLo ? b : a;
    q.trigger = fa->IsSensor() || fb->IsSensor();
    q.seq = seq_++;
    if (!q.trigger && wm) {
        q.pointCount = std::clamp(points, 0, 2);
        for (int i = 0; i < q.pointCount; ++i) q.points[i] = V(wm->points[i]);
        // Box2D's normal points from fixture A to fixture B.
        q.normalLoToHi = aIsLo ? V(wm->normal) : -V(wm->normal);
    }
    const Vec2 va = V(fa->GetBody()->GetLinearVelocity());
    const Vec2 vb = V(fb->GetBody()->GetLinearVelocity());
    q.velocityHiMinusLo = aIsLo ? vb - va : va - vb;
    queue_.push_back(q);
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b || a == b) return;
    if (!PairBegins(a, b)) return;
    if (fa->IsSensor() || fb->IsSensor()) {
        QueueContact(fa, fb, nullptr, 0);
        return;
    }
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    QueueContact(fa, fb, &wm, contact->GetManifold()->pointCount);
}

void PhysicsWorld::EndContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b || a == b) return;
    PairEnds(a, b);
}

void PhysicsWorld::Tell(Collider2D& own, Collider2D& other, const Queued& q, bool ownIsLo) {
    Collision2D col;
    if (!q.trigger) {
        col.collider = &other;
        col.ownCollider = &own;
        col.rigidBody = other.attached_;
        col.ownRigidBody = own.attached_;
        col.object = &other.object();
        col.relativeVelocity = ownIsLo ? q.velocityHiMinusLo : -q.velocityHiMinusLo;
        col.contactCount = q.pointCount;
        // The normal points from the other collider towards the one told.
        const Vec2 n = ownIsLo ? -q.normalLoToHi : q.normalLoToHi;
        for (int i = 0; i < q.pointCount; ++i) col.contacts[i] = {q.points[i], n};
    }
    SceneObject* first = &own.object();
    SceneObject* second = own.attached_ ? &own.attached_->object() : nullptr;
    if (second == first) second = nullptr;
    for (SceneObject* o : {first, second}) {
        if (!o) continue;
        const std::size_t n = o->components().size();
        for (std::size_t i = 0; i < n && i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            if (q.trigger) {
                ++triggerNotices_;
                c->OnTriggerBegin(other);
            } else {
                ++collisionNotices_;
                c->OnCollisionBegin(col);
            }
        }
    }
}

void PhysicsWorld::Deliver() {
    if (queue_.empty()) return;
    std::sort(queue_.begin(), queue_.end(), [](const Queued& x, const Queued& y) {
        if (x.lo->serial() != y.lo->serial()) return x.lo->serial() < y.lo->serial();
        if (x.hi->serial() != y.hi->serial()) return x.hi->serial() < y.hi->serial();
        return x.seq < y.seq;
    });
    // Index loop: nothing new is queued during delivery (no step runs), but stay safe.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        const Queued q = queue_[i];
        if (!Touchable(*q.lo) || !Touchable(*q.hi)) continue;
        Tell(*q.lo, *q.hi, q, true);
        Tell(*q.hi, *q.lo, q, false);
    }
    queue_.clear();
}

}  // namespace engine::physics_detail
