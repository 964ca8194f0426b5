// Contacts: begun and ended pairs of colliders (from Box2D's listener and the engine's own overlaps),
// counted per collider pair, queued during the step and told to the components after it, in an order
// that depends on the colliders alone.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>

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

PairCounts::PairCounts(std::size_t capacity) : slots_(std::bit_ceil(std::max<std::size_t>(capacity, 16))) {}

std::size_t PairCounts::Home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

std::size_t PairCounts::Find(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(key);
    while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & mask;
    return i;
}

int PairCounts::Add(std::uint64_t key) {
    std::size_t i = Find(key);
    if (slots_[i].key == key) return ++slots_[i].count;
    if (2 * (used_ + 1) > slots_.size()) {
        Grow();
        i = Find(key);
    }
    slots_[i] = {key, 1};
    ++used_;
    return 1;
}

void PairCounts::Remove(std::uint64_t key) {
    std::size_t i = Find(key);
    if (slots_[i].key != key || --slots_[i].count > 0) return;
    // Entries further along that could sit in the freed slot move back into it, so that every search
    // still stops at the first free slot after a key's home.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (i + 1) & mask; slots_[j].key != 0; j = (j + 1) & mask) {
        const std::size_t home = Home(slots_[j].key);
        const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (between) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = {};
    --used_;
}

void PairCounts::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old) {
        if (s.key != 0) slots_[Find(s.key)] = s;
    }
}

bool PhysicsWorld::PairBegins(Collider2D* a, Collider2D* b) {
    // More than one: another part of the same two colliders already touches.
    return touching_.Add(PairKey(a, b)) == 1;
}

void PhysicsWorld::PairEnds(Collider2D* a, Collider2D* b) {
    if (!a || !b) return;
    touching_.Remove(PairKey(a, b));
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
