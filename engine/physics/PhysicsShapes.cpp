// Collider shapes: a collider's outline worked out in its body's frame (circle, convex polygon, or
// triangles of a concave one), built into Box2D fixtures, and checked again when a transform moved it.
#include "engine/physics/PhysicsWorld.h"
#include "engine/base/Trig.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldParts.h"

namespace engine::physics_detail {
namespace {

// Shapes closer than this to their last build are not rebuilt (float noise of transform writes).
constexpr float kGeometryTolerance = 1e-5f;
// Box2D welds polygon points closer than half its slop; a polygon left with less area is dropped.
constexpr float kWeld = 0.5f * b2_linearSlop;
constexpr float kMinArea = kWeld * kWeld;

// The affine map of an object's own plane into the world plane.
struct Affine {
    // o is where the object's origin lands; ex and ey are the steps for one local unit along x and
    // y, so scale, mirroring and turning are all carried by them.
    Vec2 o, ex, ey;
    Vec2 Apply(Vec2 p) const { return o + ex * p.x + ey * p.y; }
};

Affine AffineOf(const Transform& t) {
    const Vec3 o = t.TransformPoint(Vec3(0, 0, 0));
    const Vec3 x = t.TransformPoint(Vec3(1, 0, 0));
    const Vec3 y = t.TransformPoint(Vec3(0, 1, 0));
    return {Vec2(o), Vec2(x - o), Vec2(y - o)};
}

// Undoes a pose: subtracts the position, then turns by minus the angle. With the frame at (1, 0)
// turned 90 degrees, world point (1, 2) gives d = (0, 2) and comes out as (2, 0).
Vec2 ToFrame(const Pose& f, Vec2 world) {
    const Vec2 d = world - f.position;
    const float c = engine::trig::Cos(f.angle), s = engine::trig::Sin(f.angle);
    return {c * d.x + s * d.y, -s * d.x + c * d.y};
}

// Shoelace sum: positive for a counterclockwise outline, negative for a clockwise one.
// CleanOutline relies on that sign to fix the winding.
float SignedArea(const Vec2* p, std::size_t n) {
    float a = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return 0.5f * a;
}

// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a,
// zero when the three are in line.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool IsConvex(const std::vector<Vec2>& p) {  // counterclockwise input
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        // Only a right turn fails, so points in the middle of a straight edge still count as
        // convex.
        if (Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < 0) return false;
    }
    return true;
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Needs a, b, c counterclockwise. The border counts as inside, so a point that merely touches
    // a candidate ear blocks it.
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a simple counterclockwise outline into triangles (appended as 6 floats each).
void Triangulate(std::vector<Vec2> p, std::vector<float>& out) {
    // Each pass either removes a point or leaves the loop, so this is only an upper bound on the
    // passes.
    std::size_t guard = p.size() * p.size() + 8;
    while (p.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (std::size_t i = 0, n = p.size(); i < n; ++i) {
            const Vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
            // A reflex or flat corner cannot be the tip of an ear.
            if (Cross(a, b, c) <= 0) continue;
            bool empty = true;
            for (std::size_t j = 0; j < n && empty; ++j) {
                // The ear's own corners lie on its border and would otherwise count as inside it.
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                if (InTriangle(p[j], a, b, c)) empty = false;
            }
            if (!empty) continue;
            out.insert(out.end(), {a.x, a.y, b.x, b.y, c.x, c.y});
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            // n and the indexes are out of date once a point is erased, so the scan starts afresh
            // on the shorter outline.
            break;
        }
        if (!clipped) break;  // self-intersecting outline: keep what could be cut
    }
    if (p.size() == 3) out.insert(out.end(), {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y});
}

// Welds near points and drops the outline when it encloses (almost) nothing. In place: `n` becomes
// the count of points kept.
bool CleanOutline(Vec2* p, std::size_t& n) {
    // kept cannot pass i, so writing the kept points to the front does not overwrite one still to
    // be read. Each point is compared with all those kept, not just its neighbour, and the first
    // of a close group stays.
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
        // Clockwise points, or a mirroring transform, arrive here with negative area. IsConvex and
        // Triangulate both need counterclockwise order.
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
        // The tolerance is absolute up to 1 and relative above it: 0.5 may differ by 0.00001, 50
        // by 0.0005. The leading kind number is compared too, and a change of kind is far above
        // the tolerance.
        const float tol = kGeometryTolerance * std::max(1.0f, std::fabs(a[i]));
        if (std::fabs(a[i] - b[i]) > tol) return true;
    }
    return false;
}

// Geometry encoding: {0, cx, cy, r} a circle; {1, n, x0, y0, ...} one convex polygon;
// {2, count, x0, y0, x1, y1, x2, y2, ...} triangles.
enum GeometryKind { kCircle = 0, kPolygon = 1, kTriangles = 2 };

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colliders

void PhysicsWorld::AddCollider(Collider2D& c) {
    c.world_ = this;
    c.live_ = true;
    // The index is trusted only if its slot still points back here, so adding a listed collider
    // again does not list it twice.
    if (!(c.listIndex_ < colliders_.size() && colliders_[c.listIndex_] == &c)) {
        c.listIndex_ = colliders_.size();
        colliders_.push_back(&c);
        ++colliderCount_;
    }
    MarkDirty(c);
}

void PhysicsWorld::RemoveCollider(Collider2D& c) {
    c.live_ = false;
    // The fixtures go first, while their body still exists: ForgetFixture has to read them to end
    // their overlap pairs and take them out of the trees.
    Detach(c);
    if (c.staticBody_) {
        world_.DestroyBody(c.staticBody_);
        c.staticBody_ = nullptr;
    }
    if (c.listIndex_ < colliders_.size() && colliders_[c.listIndex_] == &c) {
        // The slot is emptied rather than erased, so the listIndex_ of the other colliders still
        // holds. Loops over the list have to skip null entries.
        colliders_[c.listIndex_] = nullptr;
        --colliderCount_;
        needsCompaction_ = true;
    }
    // Both work lists hold plain pointers, so a removed collider must leave them now or a later
    // pass would follow a dangling one.
    if (c.queued_) {
        std::erase(dirty_, &c);
        c.queued_ = false;
    }
    if (c.overlapStale_) {
        std::erase(staleStatics_, &c);
        c.overlapStale_ = false;
    }
}

void PhysicsWorld::MarkDirty(Collider2D& c) {
    c.dirty_ = true;
    // queued_ tells whether the collider is in dirty_, so marking it repeatedly lists it once.
    // Rebuild clears dirty_ but leaves queued_ alone.
    if (!c.queued_) {
        c.queued_ = true;
        dirty_.push_back(&c);
    }
}

void PhysicsWorld::MarkSubtreeDirty(SceneObject& o) {
    for (const auto& comp : o.components()) {
        if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c && c->live_) MarkDirty(*c);
    }
    // The walk does not stop at a nested rigid body; colliders below one are marked too, and
    // FindBody hands them to their nearest body again.
    for (Transform* child : o.transform().children()) MarkSubtreeDirty(child->object());
}

void PhysicsWorld::DestroyFixtures(Collider2D& c) {
    b2Body* body = c.attached_ ? c.attached_->body_ : c.staticBody_;
    for (b2Fixture* f : c.fixtures_) {
        // Must come before DestroyFixture: it reads the fixture's collider and finds the proxy by
        // the fixture's place in fixtures_, which is also why both lists are cleared only after
        // the loop.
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
        // Box2D works the mass out from densities when fixtures change, so the body's own mass is
        // put back over the shapes that remain.
        ApplyMass(*rb);
        c.attached_ = nullptr;
    }
}

RigidBody2D* PhysicsWorld::FindBody(Collider2D& c) const {
    // Starts at the collider's own object and climbs, so the nearest body wins. One about to be
    // destroyed, or not yet in Box2D, is passed over in favour of one higher up; nullptr means the
    // collider stands on a static body.
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        for (const auto& comp : t->object().components()) {
            if (comp->isDestroyRequested()) continue;
            if (auto* rb = dynamic_cast<RigidBody2D*>(comp.get()); rb && rb->body_) return rb;
        }
    }
    return nullptr;
}

// Writes the shape in the frame's coordinates, so a collider that moves along with its body gives
// the same numbers again. On false, out may still hold a bare header, and callers clear it.
bool PhysicsWorld::ComputeGeometry(Collider2D& c, const Pose& frame, std::vector<float>& out) const {
    out.clear();
    // Recorded with the shape so that RecheckWithBody can tell whether a later transform write
    // could have changed it.
    c.shapeFlatRoot_ = FlatRoot(c.transform());
    c.shapeScale_ = c.transform().localScale();
    const Affine m = AffineOf(c.transform());
    auto local = [&](Vec2 p) { return ToFrame(frame, m.Apply(p)); };
    if (auto* circle = dynamic_cast<CircleCollider2D*>(&c)) {
        // A circle stays a circle under uneven scale and takes the larger axis: radius 0.5 scaled
        // by (2, 3) becomes 1.5.
        const float scale = std::max(glm::length(m.ex), glm::length(m.ey));
        const float r = circle->radius() * scale;
        // Written as a negation so that NaN is refused along with zero and negative radii.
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
    // A convex outline with too many points for one Box2D polygon is cut into triangles as well.
    if (outline.size() <= static_cast<std::size_t>(b2_maxPolygonVertices) && IsConvex(outline)) {
        out.push_back(float(kPolygon));
        out.push_back(float(outline.size()));
        for (const Vec2& p : outline) out.insert(out.end(), {p.x, p.y});
        return true;
    }
    out.push_back(float(kTriangles));
    // Holds the place of the count, known only after cutting: three triangles make 20 floats, and
    // (20 - 2) / 6 = 3.
    out.push_back(0);
    Triangulate(outline, out);
    out[1] = float((out.size() - 2) / 6);
    return out[1] > 0;
}

// The frame must be the body's current pose, and attached_ or staticBody_ must already be set,
// since DestroyFixtures and MarkOverlapStale go by them. Mass is left to the caller.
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
        // CreateFixture copies the shape, so the local one may go out of scope. The proxy added
        // next must have the same index as its fixture, because ProxyOf matches them by position.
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
            // Triangle i starts at 2 + 6 * i, after the kind and the count: triangle 2 starts at
            // index 14.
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
        // The body has to stand where its transform says before its pose is read as the frame, or
        // the shape would be built with an offset.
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
    // A collider on the same object as its body needs no search up the parents.
    const bool ownBody = rb && &rb->object() == &c.object();
    if (!ownBody && FindBody(c) != rb) {
        Rebuild(c);  // moved under another body, or out from under one
        return;
    }
    if (rb) {
        const b2Transform& xf = rb->body_->GetTransform();
        const Pose frame{V(xf.p), xf.q.GetAngle()};
        // No shape is compared as an empty list, so a collider that had none and still has none is
        // left alone.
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
    // Needed even if the shape is unchanged: a rigid body's move is noticed by comparing poses in
    // CollectMovedFixtures, but a static collider's is seen only through this mark.
    MarkStaticStale(c);
    if (!ComputeGeometry(c, pose, geometryScratch_)) geometryScratch_.clear();
    if (Differs(geometryScratch_, c.builtGeometry_)) BuildFixtures(c, *c.staticBody_, pose);
}

// Deliver asks this for each queued contact just before telling it, since an earlier notice may
// have disabled or removed either collider.
bool PhysicsWorld::Touchable(const Collider2D& c) const {
    if (!c.live_ || c.fixtures_.empty() || c.isDestroyRequested() || !c.object().activeInHierarchy()) return false;
    if (const RigidBody2D* rb = c.attached_) return rb->body_ && rb->body_->IsEnabled();
    return c.staticBody_ != nullptr;
}

}  // namespace engine::physics_detail
