#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics2D.h"

namespace engine::physics_detail {
namespace {

PhysicsWorld* g_current = nullptr;

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Shapes closer than this to their last build are not rebuilt (float noise of transform writes).
constexpr float kGeometryTolerance = 1e-5f;
// Box2D welds polygon points closer than half its slop; a polygon left with less area is dropped.
constexpr float kWeld = 0.5f * b2_linearSlop;
constexpr float kMinArea = kWeld * kWeld;

inline b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
inline Vec2 V(const b2Vec2& v) { return {v.x, v.y}; }

inline Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

inline std::uint64_t PairKey(const Collider2D* a, const Collider2D* b) {
    std::uint64_t x = a->serial(), y = b->serial();
    if (x > y) std::swap(x, y);
    return (x << 32) | y;
}

float WrapPi(float a) {
    a = std::fmod(a + kPi, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    return a - kPi;
}

// The affine map of an object's own plane into the world plane.
struct Affine {
    Vec2 o, ex, ey;
    Vec2 Apply(Vec2 p) const { return o + ex * p.x + ey * p.y; }
};

Affine AffineOf(const Transform& t) {
    const Vec3 o = t.TransformPoint(Vec3(0, 0, 0));
    const Vec3 x = t.TransformPoint(Vec3(1, 0, 0));
    const Vec3 y = t.TransformPoint(Vec3(0, 1, 0));
    return {Vec2(o), Vec2(x - o), Vec2(y - o)};
}

Vec2 ToFrame(const Pose& f, Vec2 world) {
    const Vec2 d = world - f.position;
    const float c = std::cos(f.angle), s = std::sin(f.angle);
    return {c * d.x + s * d.y, -s * d.x + c * d.y};
}

float SignedArea(const Vec2* p, std::size_t n) {
    float a = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return 0.5f * a;
}

float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool IsConvex(const std::vector<Vec2>& p) {  // counterclockwise input
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        if (Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < 0) return false;
    }
    return true;
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a simple counterclockwise outline into triangles (appended as 6 floats each).
void Triangulate(std::vector<Vec2> p, std::vector<float>& out) {
    std::size_t guard = p.size() * p.size() + 8;
    while (p.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (std::size_t i = 0, n = p.size(); i < n; ++i) {
            const Vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
            if (Cross(a, b, c) <= 0) continue;
            bool empty = true;
            for (std::size_t j = 0; j < n && empty; ++j) {
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                if (InTriangle(p[j], a, b, c)) empty = false;
            }
            if (!empty) continue;
            out.insert(out.end(), {a.x, a.y, b.x, b.y, c.x, c.y});
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // self-intersecting outline: keep what could be cut
    }
    if (p.size() == 3) out.insert(out.end(), {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y});
}

// Welds near points and drops the outline when it encloses (almost) nothing. In place: `n` becomes
// the count of points kept.
bool CleanOutline(Vec2* p, std::size_t& n) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 v = p[i];
        bool near = false;
        for (std::size_t k = 0; k < kept; ++k) near = near || glm::dot(v - p[k], v - p[k]) < kWeld * kWeld;
        if (!near) p[kept++] = v;
    }
    n = kept;
    if (n < 3) return false;
    float area = SignedArea(p, n);
    if (area < 0) {
        std::reverse(p, p + n);
        area = -area;
    }
    return area > kMinArea;
}

bool CleanOutline(std::vector<Vec2>& p) {
    std::size_t n = p.size();
    const bool kept = CleanOutline(p.data(), n);
    p.resize(n);
    return kept;
}

bool Differs(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float tol = kGeometryTolerance * std::max(1.0f, std::fabs(a[i]));
        if (std::fabs(a[i] - b[i]) > tol) return true;
    }
    return false;
}

// Geometry encoding: {0, cx, cy, r} a circle; {1, n, x0, y0, ...} one convex polygon;
// {2, count, x0, y0, x1, y1, x2, y2, ...} triangles.
enum GeometryKind { kCircle = 0, kPolygon = 1, kTriangles = 2 };

// Contact points of two overlapping solids the engine found itself; the normal points from fa to fb.
int WorldManifoldOf(b2Fixture* fa, b2Fixture* fb, b2WorldManifold& wm) {
    using S = b2Shape;
    const bool flip = fa->GetShape()->GetType() == S::e_circle && fb->GetShape()->GetType() == S::e_polygon;
    b2Fixture* a = flip ? fb : fa;  // Box2D collides polygon first
    b2Fixture* b = flip ? fa : fb;
    const b2Shape* sa = a->GetShape();
    const b2Shape* sb = b->GetShape();
    const b2Transform& xa = a->GetBody()->GetTransform();
    const b2Transform& xb = b->GetBody()->GetTransform();
    b2Manifold m;
    m.pointCount = 0;
    if (sa->GetType() == S::e_circle && sb->GetType() == S::e_circle) {
        b2CollideCircles(&m, static_cast<const b2CircleShape*>(sa), xa, static_cast<const b2CircleShape*>(sb), xb);
    } else if (sa->GetType() == S::e_polygon && sb->GetType() == S::e_circle) {
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sa), xa, static_cast<const b2CircleShape*>(sb), xb);
    } else if (sa->GetType() == S::e_polygon && sb->GetType() == S::e_polygon) {
        b2CollidePolygons(&m, static_cast<const b2PolygonShape*>(sa), xa, static_cast<const b2PolygonShape*>(sb), xb);
    }
    wm.Initialize(&m, xa, sa->m_radius, xb, sb->m_radius);
    if (flip) wm.normal = -wm.normal;
    return m.pointCount;
}

// Box2D moves a body only through b2Body::SetTransform, which refits each fixture's broad-phase
// box as if the body had come to rest there: a box the last step had stretched ahead of a moving
// body is cut back to the shape, the next step stretches it again, and each time the fixture is
// taken out of the tree, put back and looked up for new pairs. The world places its bodies of
// triggers itself (PhysicsWorld::PlaceBody), which needs the placement Box2D keeps to itself. These
// explicit instantiations are the one place that names those members.
template <class Tag, typename Tag::type Member>
struct Reached {
    friend typename Tag::type Reach(Tag) { return Member; }
};
struct BodyTransform {
    using type = b2Transform b2Body::*;
    friend type Reach(BodyTransform);
};
struct BodySweep {
    using type = b2Sweep b2Body::*;
    friend type Reach(BodySweep);
};
struct FixtureProxies {
    using type = b2FixtureProxy* b2Fixture::*;
    friend type Reach(FixtureProxies);
};
struct FixtureProxyCount {
    using type = int32 b2Fixture::*;
    friend type Reach(FixtureProxyCount);
};
struct WorldNewContacts {
    using type = bool b2World::*;
    friend type Reach(WorldNewContacts);
};
template struct Reached<BodyTransform, &b2Body::m_xf>;
template struct Reached<BodySweep, &b2Body::m_sweep>;
template struct Reached<FixtureProxies, &b2Fixture::m_proxies>;
template struct Reached<FixtureProxyCount, &b2Fixture::m_proxyCount>;
template struct Reached<WorldNewContacts, &b2World::m_newContacts>;

bool OnlyTriggers(const b2Body& b) {
    const b2Fixture* f = b.GetFixtureList();
    if (!f) return false;
    for (; f; f = f->GetNext()) {
        if (!f->IsSensor()) return false;
    }
    return true;
}

// A placement that moves a trigger's box at most this far (world units) counts as motion, and the
// box it is refitted to reaches ahead along it as a step's box does; a longer one (a wrap across the
// sky, a respawn) is a jump.
constexpr float kPlacementMotion = 1.0f;

// Placed in the plane by its own placement alone, turned about z only (not mirrored by a turn).
bool FlatRoot(const Transform& t) {
    const Quat& q = t.localRotation();
    return !t.parent() && q.x == 0 && q.y == 0;
}

}  // namespace

Pose RawPoseOf(const Transform& t) {
    const Vec3 p = t.position();
    const Vec3 right = t.rotation() * Vec3(1, 0, 0);
    return {Vec2(p.x, p.y), std::atan2(right.y, right.x)};
}

Pose PoseOf(const Transform& t, float nearAngle) {
    Pose pose = RawPoseOf(t);
    // Keep the body's own count of turns: -45 stays -45, 350 after 10 stays 350.
    pose.angle = nearAngle + WrapPi(pose.angle - nearAngle);
    return pose;
}

PhysicsWorld::PhysicsWorld() : world_(B(Physics2D::gravity())) {
    world_.SetContactListener(this);
    world_.SetContactFilter(this);
    gravity_ = Physics2D::gravity();
    matrixVersion_ = MatrixVersion();
    bodies_.reserve(512);
    colliders_.reserve(512);
    dirty_.reserve(128);
    touching_.reserve(256);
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
        if (rb) rb->world_ = nullptr, rb->body_ = nullptr;
    }
    for (Collider2D* c : colliders_) {
        if (c) c->world_ = nullptr, c->fixtures_.clear(), c->overlapProxies_.clear(), c->staticBody_ = nullptr, c->attached_ = nullptr;
    }
    world_.SetContactListener(nullptr);
    if (g_current == this) g_current = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return g_current; }
void PhysicsWorld::SetCurrent(PhysicsWorld* world) { g_current = world; }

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
    const unsigned long long v = rb.transform().version();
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
        for (Collider2D* c : rb.colliders_) c->syncedVersion_ = c->transform().version();
    }
}

// Places a body as b2Body::SetTransform does. A body of triggers only takes no part in the
// solver, and its contacts begin and end by the overlap of its shapes, not of their boxes; its
// fixtures' broad-phase boxes are refitted only when a shape left its box, reaching ahead along the
// move as a step's would. A body with solid fixtures goes through Box2D as it is.
void PhysicsWorld::PlaceBody(b2Body& b, const b2Vec2& position, float angle) {
    if (!OnlyTriggers(b)) {
        b.SetTransform(position, angle);
        return;
    }
    b2Transform& xf = b.*Reach(BodyTransform{});
    b2Sweep& sweep = b.*Reach(BodySweep{});
    xf.q.Set(angle);
    xf.p = position;
    sweep.c = b2Mul(xf, sweep.localCenter);
    sweep.a = angle;
    sweep.c0 = sweep.c;
    sweep.a0 = angle;
    b2BroadPhase& broadPhase = const_cast<b2ContactManager&>(world_.GetContactManager()).m_broadPhase;
    for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
        b2FixtureProxy* proxies = f->*Reach(FixtureProxies{});
        const int32 count = f->*Reach(FixtureProxyCount{});
        for (int32 i = 0; i < count; ++i) {
            b2FixtureProxy& proxy = proxies[i];
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, xf, proxy.childIndex);
            b2Vec2 moved = box.GetCenter() - proxy.aabb.GetCenter();
            proxy.aabb = box;
            if (broadPhase.GetFatAABB(proxy.proxyId).Contains(box)) continue;
            if (!(moved.LengthSquared() <= kPlacementMotion * kPlacementMotion)) moved.SetZero();
            broadPhase.MoveProxy(proxy.proxyId, box, moved);
        }
    }
    // Pairs of the moved boxes are found at the start of the next step.
    world_.*Reach(WorldNewContacts{}) = true;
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

// ---------------------------------------------------------------------------------------------
// Colliders

void PhysicsWorld::AddCollider(Collider2D& c) {
    c.world_ = this;
    c.live_ = true;
    if (!(c.listIndex_ < colliders_.size() && colliders_[c.listIndex_] == &c)) {
        c.listIndex_ = colliders_.size();
        colliders_.push_back(&c);
        ++colliderCount_;
    }
    MarkDirty(c);
}

void PhysicsWorld::RemoveCollider(Collider2D& c) {
    c.live_ = false;
    Detach(c);
    if (c.staticBody_) {
        world_.DestroyBody(c.staticBody_);
        c.staticBody_ = nullptr;
    }
    if (c.listIndex_ < colliders_.size() && colliders_[c.listIndex_] == &c) {
        colliders_[c.listIndex_] = nullptr;
        --colliderCount_;
        needsCompaction_ = true;
    }
    if (c.queued_) {
        std::erase(dirty_, &c);
        c.queued_ = false;
    }
    if (c.overlapStale_) {
        std::erase(staleStatics_, &c);
        c.overlapStale_ = false;
    }
}

void PhysicsWorld::MarkStaticStale(Collider2D& c) {
    if (c.overlapStale_) return;
    c.overlapStale_ = true;
    staleStatics_.push_back(&c);
}

void PhysicsWorld::MarkOverlapStale(Collider2D& c) {
    if (c.attached_) {
        c.attached_->overlapStale_ = true;
    } else {
        MarkStaticStale(c);
    }
}

void PhysicsWorld::MarkDirty(Collider2D& c) {
    c.dirty_ = true;
    if (!c.queued_) {
        c.queued_ = true;
        dirty_.push_back(&c);
    }
}

void PhysicsWorld::MarkSubtreeDirty(SceneObject& o) {
    for (const auto& comp : o.components()) {
        if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c && c->live_) MarkDirty(*c);
    }
    for (Transform* child : o.transform().children()) MarkSubtreeDirty(child->object());
}

void PhysicsWorld::ForgetFixture(b2Fixture* f) {
    DropProxy(f);
    // Pairs the engine found itself end with the fixture (Box2D ends its own through EndContact).
    for (std::size_t i = 0; i < kinematicPairs_.size();) {
        const FixturePair& p = kinematicPairs_[i];
        if (p.first == f || p.second == f) {
            PairEnds(ColliderOf(p.first), ColliderOf(p.second));
            kinematicPairs_.erase(kinematicPairs_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void PhysicsWorld::DestroyFixtures(Collider2D& c) {
    b2Body* body = c.attached_ ? c.attached_->body_ : c.staticBody_;
    for (b2Fixture* f : c.fixtures_) {
        ForgetFixture(f);
        if (body) body->DestroyFixture(f);
    }
    c.fixtures_.clear();
    c.overlapProxies_.clear();
    c.builtGeometry_.clear();
}

void PhysicsWorld::Detach(Collider2D& c) {
    DestroyFixtures(c);
    if (RigidBody2D* rb = c.attached_) {
        std::erase(rb->colliders_, &c);
        ApplyMass(*rb);
        c.attached_ = nullptr;
    }
}

RigidBody2D* PhysicsWorld::FindBody(Collider2D& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        for (const auto& comp : t->object().components()) {
            if (comp->isDestroyRequested()) continue;
            if (auto* rb = dynamic_cast<RigidBody2D*>(comp.get()); rb && rb->body_) return rb;
        }
    }
    return nullptr;
}

bool PhysicsWorld::ComputeGeometry(Collider2D& c, const Pose& frame, std::vector<float>& out) const {
    out.clear();
    c.shapeFlatRoot_ = FlatRoot(c.transform());
    c.shapeScale_ = c.transform().localScale();
    const Affine m = AffineOf(c.transform());
    auto local = [&](Vec2 p) { return ToFrame(frame, m.Apply(p)); };
    if (auto* circle = dynamic_cast<CircleCollider2D*>(&c)) {
        const float scale = std::max(glm::length(m.ex), glm::length(m.ey));
        const float r = circle->radius() * scale;
        if (!(r > 0)) return false;
        const Vec2 centre = local(c.offset());
        out.insert(out.end(), {float(kCircle), centre.x, centre.y, r});
        return true;
    }
    // Kept between calls: colliders are re-checked every step a transform moved them.
    std::vector<Vec2>& outline = outlineScratch_;
    outline.clear();
    if (auto* box = dynamic_cast<BoxCollider2D*>(&c)) {
        const Vec2 h = box->size() * 0.5f;
        const Vec2 o = c.offset();
        outline = {local(o + Vec2(-h.x, -h.y)), local(o + Vec2(h.x, -h.y)), local(o + Vec2(h.x, h.y)),
                   local(o + Vec2(-h.x, h.y))};
    } else if (auto* poly = dynamic_cast<PolygonCollider2D*>(&c)) {
        outline.reserve(poly->points().size());
        for (const Vec2& p : poly->points()) outline.push_back(local(p + c.offset()));
    } else {
        return false;
    }
    if (!CleanOutline(outline)) return false;
    if (outline.size() <= static_cast<std::size_t>(b2_maxPolygonVertices) && IsConvex(outline)) {
        out.push_back(float(kPolygon));
        out.push_back(float(outline.size()));
        for (const Vec2& p : outline) out.insert(out.end(), {p.x, p.y});
        return true;
    }
    out.push_back(float(kTriangles));
    out.push_back(0);
    Triangulate(outline, out);
    out[1] = float((out.size() - 2) / 6);
    return out[1] > 0;
}

void PhysicsWorld::BuildFixtures(Collider2D& c, b2Body& body, const Pose& frame) {
    DestroyFixtures(c);
    if (!ComputeGeometry(c, frame, c.builtGeometry_)) {
        c.builtGeometry_.clear();
        return;
    }
    const std::vector<float>& g = c.builtGeometry_;
    b2FixtureDef def;
    // Triggers carry no mass: side triggers must not shift the centre a body turns about.
    def.density = c.isTrigger_ ? 0.0f : (c.density_ > 0 ? c.density_ : 1);
    def.friction = c.friction_;
    def.restitution = c.bounciness_;
    def.isSensor = c.isTrigger_;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
    c.builtLayer_ = c.object().layer();
    auto addPolygon = [&](const float* pts, int n) {
        Vec2 check[b2_maxPolygonVertices];
        std::size_t kept = static_cast<std::size_t>(std::min(n, static_cast<int>(b2_maxPolygonVertices)));
        for (std::size_t i = 0; i < kept; ++i) check[i] = Vec2(pts[2 * i], pts[2 * i + 1]);
        if (!CleanOutline(check, kept)) return;  // a sliver of a triangulation
        b2Vec2 v[b2_maxPolygonVertices];
        for (std::size_t i = 0; i < kept; ++i) v[i] = B(check[i]);
        b2PolygonShape shape;
        shape.Set(v, static_cast<int32>(kept));
        def.shape = &shape;
        c.fixtures_.push_back(body.CreateFixture(&def));
        c.overlapProxies_.emplace_back();
    };
    switch (static_cast<int>(g[0])) {
        case kCircle: {
            b2CircleShape shape;
            shape.m_p.Set(g[1], g[2]);
            shape.m_radius = g[3];
            def.shape = &shape;
            c.fixtures_.push_back(body.CreateFixture(&def));
            c.overlapProxies_.emplace_back();
            break;
        }
        case kPolygon:
            addPolygon(&g[2], static_cast<int>(g[1]));
            break;
        case kTriangles:
            for (int i = 0; i < static_cast<int>(g[1]); ++i) addPolygon(&g[2 + 6 * static_cast<std::size_t>(i)], 3);
            break;
        default:
            break;
    }
    MarkOverlapStale(c);
}

void PhysicsWorld::Rebuild(Collider2D& c) {
    Detach(c);
    c.dirty_ = false;
    if (!c.live_) return;
    c.syncedVersion_ = c.transform().version();
    if (RigidBody2D* rb = FindBody(c)) {
        if (c.staticBody_) {
            world_.DestroyBody(c.staticBody_);
            c.staticBody_ = nullptr;
        }
        SyncBody(*rb);
        c.attached_ = rb;
        rb->colliders_.push_back(&c);
        const b2Transform& xf = rb->body_->GetTransform();
        BuildFixtures(c, *rb->body_, Pose{V(xf.p), xf.q.GetAngle()});
        ApplyMass(*rb);
        return;
    }
    const Pose pose = PoseOf(c.transform(), c.staticBody_ ? c.staticBody_->GetAngle() : 0);
    if (!c.staticBody_) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = B(pose.position);
        def.angle = pose.angle;
        c.staticBody_ = world_.CreateBody(&def);
    } else {
        PlaceBody(*c.staticBody_, B(pose.position), pose.angle);
    }
    BuildFixtures(c, *c.staticBody_, pose);
}

void PhysicsWorld::Recheck(Collider2D& c, unsigned long long version) {
    c.syncedVersion_ = version;
    RigidBody2D* rb = c.attached_;
    const bool ownBody = rb && &rb->object() == &c.object();
    if (!ownBody && FindBody(c) != rb) {
        Rebuild(c);  // moved under another body, or out from under one
        return;
    }
    if (rb) {
        const b2Transform& xf = rb->body_->GetTransform();
        const Pose frame{V(xf.p), xf.q.GetAngle()};
        if (!ComputeGeometry(c, frame, geometryScratch_)) geometryScratch_.clear();
        if (Differs(geometryScratch_, c.builtGeometry_)) {
            BuildFixtures(c, *rb->body_, frame);
            ApplyMass(*rb);
        }
        return;
    }
    if (!c.staticBody_) {
        Rebuild(c);
        return;
    }
    const Pose pose = PoseOf(c.transform(), c.staticBody_->GetAngle());
    PlaceBody(*c.staticBody_, B(pose.position), pose.angle);
    MarkStaticStale(c);
    if (!ComputeGeometry(c, pose, geometryScratch_)) geometryScratch_.clear();
    if (Differs(geometryScratch_, c.builtGeometry_)) BuildFixtures(c, *c.staticBody_, pose);
}

bool PhysicsWorld::Touchable(const Collider2D& c) const {
    if (!c.live_ || c.fixtures_.empty() || c.isDestroyRequested() || !c.object().activeInHierarchy()) return false;
    if (const RigidBody2D* rb = c.attached_) return rb->body_ && rb->body_->IsEnabled();
    return c.staticBody_ != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Step

void PhysicsWorld::Flush() {
    if (stepping_) return;
    if (gravity_ != Physics2D::gravity()) {
        gravity_ = Physics2D::gravity();
        world_.SetGravity(B(gravity_));
    }
    // Index loop: a rebuild may mark more colliders dirty.
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
        Collider2D* c = dirty_[i];
        c->queued_ = false;
        if (c->dirty_) Rebuild(*c);
    }
    dirty_.clear();
    for (RigidBody2D* rb : bodies_) {
        if (rb) SyncBody(*rb);
    }
    for (Collider2D* c : colliders_) {
        if (!c) continue;
        const unsigned long long v = c->transform().version();
        if (v != c->syncedVersion_) Recheck(*c, v);
        // An object moved to another layer: its contacts are filtered again.
        if (const int layer = c->object().layer(); layer != c->builtLayer_) {
            c->builtLayer_ = layer;
            for (b2Fixture* f : c->fixtures_) f->Refilter();
            MarkOverlapStale(*c);
        }
    }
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
    for (RigidBody2D* rb : bodies_) {
        if (!rb || !(rb->hasMovePosition_ || rb->hasMoveRotation_)) continue;
        b2Body* b = rb->body_;
        if (!b->IsEnabled()) continue;
        rb->savedVelocity_ = V(b->GetLinearVelocity());
        rb->savedAngularVelocity_ = b->GetAngularVelocity();
        if (rb->hasMovePosition_) b->SetLinearVelocity(B((rb->movePosition_ - V(b->GetPosition())) / dt));
        if (rb->hasMoveRotation_) b->SetAngularVelocity((rb->moveRotation_ - b->GetAngle()) / dt);
        b->SetAwake(true);
    }
    stepping_ = true;
    world_.Step(dt, kVelocityIterations, kPositionIterations);
    stepping_ = false;
    for (RigidBody2D* rb : bodies_) {
        if (!rb || !(rb->hasMovePosition_ || rb->hasMoveRotation_)) continue;
        b2Body* b = rb->body_;
        const Vec2 p = rb->hasMovePosition_ ? rb->movePosition_ : V(b->GetPosition());
        const float a = rb->hasMoveRotation_ ? rb->moveRotation_ : b->GetAngle();
        PlaceBody(*b, B(p), a);
        rb->rawPoseValid_ = false;
        if (b->IsEnabled()) {
            if (rb->hasMovePosition_) b->SetLinearVelocity(B(rb->savedVelocity_));
            if (rb->hasMoveRotation_) b->SetAngularVelocity(rb->savedAngularVelocity_);
        }
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
    }
    KinematicOverlaps();
    WriteBack();
    Deliver();
    Compact();
}

void PhysicsWorld::WriteBack() {
    for (RigidBody2D* rb : bodies_) {
        if (!rb) continue;
        b2Body* b = rb->body_;
        if (!b->IsEnabled() || b->GetType() == b2_staticBody) continue;
        const Vec2 p = V(b->GetPosition());
        const float a = b->GetAngle();
        if (p == rb->writtenPosition_ && a == rb->writtenAngle_) continue;
        Transform& t = rb->transform();
        if (p != rb->writtenPosition_) {
            const Vec3 old = t.position();
            t.SetPosition(Vec3(p, old.z));
        }
        if (a != rb->writtenAngle_) {
            const Quat q = t.rotation();
            if (q.x == 0 && q.y == 0) {
                t.SetRotation(QuatFromZ(a * kRad2Deg));
            } else {
                t.SetRotation(QuatFromZ((a - rb->writtenAngle_) * kRad2Deg) * q);
            }
        }
        rb->writtenPosition_ = p;
        rb->writtenAngle_ = a;
        rb->rawPoseValid_ = false;
        rb->syncedVersion_ = t.version();
        for (Collider2D* c : rb->colliders_) c->syncedVersion_ = c->transform().version();
    }
}

// Which fixtures' pairs are looked up again this step: those of non-dynamic bodies that moved,
// turned, changed kind or shape, or came back into the world, and of static colliders that moved or
// were rebuilt. A body that turned dynamic is included once, so that its old pairs end.
void PhysicsWorld::CollectMovedFixtures() {
    overlapMoved_.clear();
    if (++overlapPass_ == 0) overlapPass_ = 1;  // 0: never looked up
    const bool all = overlapAllStale_;
    overlapAllStale_ = false;
    auto take = [&](b2Fixture* f) {
        if (Collider2D* c = ColliderOf(f)) c->overlapPass_ = overlapPass_;
        overlapMoved_.push_back(f);
    };
    for (RigidBody2D* rb : bodies_) {
        if (!rb) continue;
        b2Body* b = rb->body_;
        const bool tracked = b->IsEnabled() && b->GetType() != b2_dynamicBody;
        if (!tracked && !rb->overlapTracked_) continue;
        const Vec2 p = V(b->GetPosition());
        const float a = b->GetAngle();
        const bool moved = all || rb->overlapStale_ || tracked != rb->overlapTracked_ || p != rb->overlapPosition_ ||
                           a != rb->overlapAngle_;
        rb->overlapTracked_ = tracked;
        rb->overlapPosition_ = p;
        rb->overlapAngle_ = a;
        if (!moved) continue;
        rb->overlapStale_ = false;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) take(f);
    }
    if (all) {
        for (Collider2D* c : colliders_) {
            if (c && c->staticBody_) MarkStaticStale(*c);
        }
    }
    for (Collider2D* c : staleStatics_) {
        c->overlapStale_ = false;
        if (!c->staticBody_) continue;
        for (b2Fixture* f : c->fixtures_) take(f);
    }
    staleStatics_.clear();
}

Collider2D::OverlapProxy* PhysicsWorld::ProxyOf(Collider2D& c, const b2Fixture* f) {
    for (std::size_t i = 0; i < c.fixtures_.size() && i < c.overlapProxies_.size(); ++i) {
        if (c.fixtures_[i] == f) return &c.overlapProxies_[i];
    }
    return nullptr;
}

void PhysicsWorld::DropProxy(b2Fixture* f) {
    Collider2D* c = ColliderOf(f);
    if (!c) return;
    Collider2D::OverlapProxy* p = ProxyOf(*c, f);
    if (!p || p->id < 0) return;
    overlapTrees_[p->layer].DestroyProxy(p->id);
    --overlapTreeSize_[p->layer];
    p->id = -1;
}

// Files a fixture of a non-dynamic body (or a static collider) where it stands now; fixtures of
// dynamic or disabled bodies leave the trees.
void PhysicsWorld::PlaceProxy(b2Fixture* f) {
    Collider2D* c = ColliderOf(f);
    const b2Body* body = f->GetBody();
    Collider2D::OverlapProxy* p = c ? ProxyOf(*c, f) : nullptr;
    if (!p) return;
    if (!body->IsEnabled() || body->GetType() == b2_dynamicBody) {
        DropProxy(f);
        return;
    }
    b2AABB box;
    f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
    for (int child = 1; child < f->GetShape()->GetChildCount(); ++child) {
        b2AABB more;
        f->GetShape()->ComputeAABB(&more, body->GetTransform(), child);
        box.Combine(more);
    }
    const int objectLayer = c->object().layer();
    const int layer = objectLayer >= 0 && objectLayer < 32 ? objectLayer : 0;
    const Vec2 centre = V(box.GetCenter());
    if (p->id >= 0 && p->layer == layer) {
        // Every pair found in these trees is tested shape against shape, so a box only has to hold
        // its shape: it is refitted when the shape left it, reaching ahead along the move (a copy
        // kept beside its flying primary moves a little every step).
        b2Vec2 moved = B(centre - p->centre);
        p->centre = centre;
        if (overlapTrees_[layer].GetFatAABB(p->id).Contains(box)) return;
        if (!(moved.LengthSquared() <= kPlacementMotion * kPlacementMotion)) moved.SetZero();
        overlapTrees_[layer].MoveProxy(p->id, box, moved);
        return;
    }
    DropProxy(f);
    p->id = overlapTrees_[layer].CreateProxy(box, f);
    p->layer = layer;
    p->centre = centre;
    ++overlapTreeSize_[layer];
}

bool PhysicsWorld::OverlapEligible(b2Fixture* own, b2Fixture* other) const {
    const b2Body* ba = own->GetBody();
    const b2Body* bb = other->GetBody();
    if (ba == bb || ba->GetType() == b2_dynamicBody || bb->GetType() == b2_dynamicBody) return false;
    // Box2D pairs everything with a dynamic body; two static ones never touch.
    if (ba->GetType() != b2_kinematicBody && bb->GetType() != b2_kinematicBody) return false;
    const Collider2D* ca = ColliderOf(own);
    const Collider2D* cb = ColliderOf(other);
    if (!ca || !cb || ca == cb) return false;
    const bool trigger = own->IsSensor() || other->IsSensor();
    const bool full = (ca->attached_ && ca->attached_->fullKinematicContacts_) ||
                      (cb->attached_ && cb->attached_->fullKinematicContacts_);
    if (!trigger && !full) return false;
    return LayersTouch(ca->object().layer(), cb->object().layer());
}

void PhysicsWorld::KinematicOverlaps() {
    CollectMovedFixtures();
    if (overlapMoved_.empty()) return;
    kinematicScratch_.clear();
    // Every moved fixture is filed where it stands before any is looked up.
    for (b2Fixture* f : overlapMoved_) PlaceProxy(f);
    struct Query {
        PhysicsWorld* self;
        const b2DynamicTree* tree;
        b2Fixture* own;
        int child;
        bool QueryCallback(int32 proxy) { return ReportFixture(static_cast<b2Fixture*>(tree->GetUserData(proxy))); }
        bool ReportFixture(b2Fixture* other) {
            if (!self->OverlapEligible(own, other)) return true;
            const b2Transform& xa = own->GetBody()->GetTransform();
            const b2Transform& xb = other->GetBody()->GetTransform();
            for (int j = 0; j < other->GetShape()->GetChildCount(); ++j) {
                if (b2TestOverlap(own->GetShape(), child, other->GetShape(), j, xa, xb)) {
                    self->kinematicScratch_.emplace_back(std::min(own, other), std::max(own, other));
                    break;
                }
            }
            return true;
        }
    } query;
    query.self = this;
    for (b2Fixture* f : overlapMoved_) {
        // A body that turned dynamic meets nothing here: its old pairs end below.
        if (f->GetBody()->GetType() == b2_dynamicBody || !f->GetBody()->IsEnabled()) continue;
        const Collider2D* own = ColliderOf(f);
        const int ownLayer = own ? own->object().layer() : -1;
        query.own = f;
        for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            query.child = child;
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
            for (int layer = 0; layer < 32; ++layer) {
                if (overlapTreeSize_[layer] == 0 || !LayersTouch(ownLayer, layer)) continue;
                query.tree = &overlapTrees_[layer];
                overlapTrees_[layer].Query(&query, box);
            }
        }
    }
    std::sort(kinematicScratch_.begin(), kinematicScratch_.end());
    kinematicScratch_.erase(std::unique(kinematicScratch_.begin(), kinematicScratch_.end()), kinematicScratch_.end());
    // Pairs of fixtures that stayed put stand; the others end unless they were found again.
    auto lookedUp = [this](const FixturePair& p) {
        const Collider2D* a = ColliderOf(p.first);
        const Collider2D* b = ColliderOf(p.second);
        return (a && a->overlapPass_ == overlapPass_) || (b && b->overlapPass_ == overlapPass_);
    };
    kinematicKept_.clear();
    for (const FixturePair& p : kinematicPairs_) {
        if (!lookedUp(p)) {
            kinematicKept_.push_back(p);
        } else if (!std::binary_search(kinematicScratch_.begin(), kinematicScratch_.end(), p)) {
            PairEnds(ColliderOf(p.first), ColliderOf(p.second));
        }
    }
    for (const FixturePair& p : kinematicScratch_) {
        if (std::binary_search(kinematicPairs_.begin(), kinematicPairs_.end(), p)) continue;
        Collider2D* a = ColliderOf(p.first);
        Collider2D* b = ColliderOf(p.second);
        if (!PairBegins(a, b)) continue;
        const bool trigger = p.first->IsSensor() || p.second->IsSensor();
        if (trigger) {
            QueueContact(p.first, p.second, nullptr, 0);
        } else {
            b2WorldManifold wm;
            const int points = WorldManifoldOf(p.first, p.second, wm);
            QueueContact(p.first, p.second, &wm, points);
        }
    }
    kinematicPairs_.clear();
    std::merge(kinematicKept_.begin(), kinematicKept_.end(), kinematicScratch_.begin(), kinematicScratch_.end(),
               std::back_inserter(kinematicPairs_));
}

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

void PhysicsWorld::Compact() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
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
        if (layer >= 0 && layer < 32 && !((layerMask >> layer) & 1u)) continue;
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
