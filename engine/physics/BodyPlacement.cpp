// Where a body of triggers is placed. Box2D moves a body only through b2Body::SetTransform, which
// refits each fixture's broad-phase box as if the body had come to rest there: a box the last step
// had stretched ahead of a moving body is cut back to the shape, the next step stretches it again,
// and each time the fixture is taken out of the tree, put back and looked up for new pairs. Arrows,
// eggs and their twins are such bodies, placed every frame: the heavy round costs about 13% more
// with SetTransform. Placing them ourselves needs the placement Box2D keeps to itself: the explicit
// instantiations below are the one place in the game that names Box2D's private members. They
// hold for Box2D 2.4.1, the version the build asks for exactly; the physics tests place twin
// bodies through SetTransform and through this file and fail when Box2D's own rules drift apart
// from it.
#include "engine/physics/BodyPlacement.h"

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
struct WorldContacts {
    using type = b2ContactManager b2World::*;
    friend type Reach(WorldContacts);
};
template struct Reached<BodyTransform, &b2Body::m_xf>;
template struct Reached<BodySweep, &b2Body::m_sweep>;
template struct Reached<FixtureProxies, &b2Fixture::m_proxies>;
template struct Reached<FixtureProxyCount, &b2Fixture::m_proxyCount>;
template struct Reached<WorldNewContacts, &b2World::m_newContacts>;
template struct Reached<WorldContacts, &b2World::m_contactManager>;

}  // namespace

bool OnlyTriggers(const b2Body& b) {
    const b2Fixture* f = b.GetFixtureList();
    if (!f) return false;
    for (; f; f = f->GetNext()) {
        if (!f->IsSensor()) return false;
    }
    return true;
}

void PlaceTriggerBody(b2World& world, b2Body& b, const b2Vec2& position, float angle) {
    b2Transform& xf = b.*Reach(BodyTransform{});
    b2Sweep& sweep = b.*Reach(BodySweep{});
    xf.q.Set(angle);
    xf.p = position;
    sweep.c = b2Mul(xf, sweep.localCenter);
    sweep.a = angle;
    sweep.c0 = sweep.c;
    sweep.a0 = angle;
    b2BroadPhase& broadPhase = (world.*Reach(WorldContacts{})).m_broadPhase;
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
    world.*Reach(WorldNewContacts{}) = true;
}

void PhysicsWorld::PlaceBody(b2Body& b, const b2Vec2& position, float angle) {
    if (OnlyTriggers(b)) {
        PlaceTriggerBody(world_, b, position, angle);
    } else {
        b.SetTransform(position, angle);
    }
}

}  // namespace engine::physics_detail
