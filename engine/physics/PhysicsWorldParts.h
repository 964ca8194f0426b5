#pragma once
// What the parts of the physics world (PhysicsWorld*.cpp, BodyPlacement.cpp) share: conversions
// between the engine's and Box2D's vectors, and the few rules more than one part applies.
#include <box2d/box2d.h>

#include <cstdint>

#include "engine/base/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"

namespace engine::physics_detail {

inline b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
inline Vec2 V(const b2Vec2& v) { return {v.x, v.y}; }

inline Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// A placement that moves a trigger's box at most this far (world units) counts as motion, and the
// box it is refitted to reaches ahead along it as a step's box does; a longer one (a wrap across the
// sky, a respawn) is a jump.
constexpr float kPlacementMotion = 1.0f;

// Placed in the plane by its own placement alone, turned about z only (not mirrored by a turn).
inline bool FlatRoot(const Transform& t) {
    const Quat& q = t.localRotation();
    return !t.parent() && q.x == 0 && q.y == 0;
}

}  // namespace engine::physics_detail
