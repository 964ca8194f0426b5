// Trigger overlaps: pairs of non-dynamic fixtures (a flying arrow and a stuck one, an egg and a
// kinematic platform), which Box2D never pairs, found by the engine in its own trees, one per layer,
// looking up again only what moved since the last step.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <iterator>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldParts.h"

namespace engine::physics_detail {
namespace {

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

}  // namespace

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
}  // namespace engine::physics_detail
