// Box2D moves a body only through b2Body::SetTransform, which refits each fixture's broad-phase
// box as if the body had come to rest there: a box the last step had stretched ahead of a moving
// body is cut back to the shape, the next step stretches it again, and each time the fixture is
// taken out of the tree, put back and looked up for new pairs. The world places its bodies of
// triggers itself (PhysicsWorld::PlaceBody), which needs the placement Box2D keeps to itself. These
// explicit instantiations are the one place that names those members.
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsWorldParts.h"

namespace engine::physics_detail {
namespace {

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

}  // namespace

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

}  // namespace engine::physics_detail
