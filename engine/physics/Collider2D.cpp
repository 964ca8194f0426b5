/*
 * Holds the settings of circle, box and polygon colliders and hands changes to the physics world,
 * which keeps the built fixtures. Enabling registers the collider with the world; disabling or
 * destroying takes it out. Shape setters store the value and mark the collider dirty through
 * ShapeChanged, while friction and bounciness go straight to the existing fixtures.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/JsonRead.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody2D.h"

namespace engine {
namespace {

std::uint32_t g_nextSerial = 1;

}  // namespace

Transform& Collision2D::transform() const { return object->transform(); }

Collider2D::Collider2D() : serial_(g_nextSerial++) {}
Collider2D::~Collider2D() = default;

// Outside a world, or while not live, the new value just stays in its field.
void Collider2D::ShapeChanged() {
    if (world_ && live_) world_->MarkDirty(*this);
}

void Collider2D::SetTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider2D::SetOffset(Vec2 offset) {
    if (offset_ == offset) return;
    offset_ = offset;
    ShapeChanged();
}

// Needs no rebuild, as friction is not geometry. Box2D mixes friction when a contact is created,
// so contacts that already exist keep their old value.
void Collider2D::SetFriction(float friction) {
    friction_ = friction;
    for (b2Fixture* f : fixtures_) f->SetFriction(friction);
}

void Collider2D::SetBounciness(float bounciness) {
    bounciness_ = bounciness;
    for (b2Fixture* f : fixtures_) f->SetRestitution(bounciness);
}

// In a world the answer is the cached body, after a flush if a change is pending; otherwise the
// parents are searched on each call.
RigidBody2D* Collider2D::attachedRigidbody() const {
    if (world_) {
        if (dirty_) world_->Flush();
        return attached_;
    }
    return object().GetComponentInParent<RigidBody2D>();
}

bool Collider2D::IsTouchable() const {
    if (!world_) return false;
    if (dirty_) world_->Flush();
    return world_->Touchable(*this);
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
    return world_ && world_->ColliderContains(const_cast<Collider2D&>(*this), worldPoint);
}

// A scalar key that is absent or of the wrong type leaves its field as it was. Fields are set
// without ShapeChanged, so loading alone does not mark a live collider for rebuild.
void Collider2D::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("isTrigger"); it != p.end() && it->is_boolean()) isTrigger_ = it->get<bool>();
    json_read::ReadExactVec2(p, "offset", offset_);
    if (auto it = p.find("friction"); it != p.end() && it->is_number()) friction_ = it->get<float>();
    if (auto it = p.find("bounciness"); it != p.end() && it->is_number()) bounciness_ = it->get<float>();
    if (auto it = p.find("density"); it != p.end() && it->is_number()) density_ = it->get<float>();
}

// Calls the virtual MostBuilt, so it cannot run from the base constructor. Reserving never
// shrinks, so a smaller shape keeps the larger room.
void Collider2D::ReserveBuild() {
    const ShapeSize most = MostBuilt();
    fixtures_.reserve(most.fixtures);
    overlapProxies_.reserve(most.fixtures);
    builtGeometry_.reserve(most.floats);
}

void Collider2D::OnCreate() {
    ReserveBuild();
    // The body this collider will belong to keeps a list of its colliders; make room for this one.
    if (RigidBody2D* rb = object().GetComponentInParent<RigidBody2D>(true)) rb->ReserveCollider();
}

void Collider2D::OnEnable() {
    if (auto* w = physics_detail::PhysicsWorld::Of(*this)) w->AddCollider(*this);
}

void Collider2D::OnDisable() {
    if (world_) world_->RemoveCollider(*this);
}

void Collider2D::OnDestroy() {
    if (world_) world_->RemoveCollider(*this);
}

void CircleCollider2D::SetRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    ShapeChanged();
}

// The geometry records are those of PhysicsWorld::ComputeGeometry: a circle {kind, cx, cy, r}, a
// convex polygon {kind, n, points...}, triangles {kind, count, 3 points each...}.
Collider2D::ShapeSize CircleCollider2D::MostBuilt() const { return {4, 1}; }

// Kind, point count and four corners of two floats: 10 floats, one fixture.
Collider2D::ShapeSize BoxCollider2D::MostBuilt() const { return {2 + 2 * 4, 1}; }

Collider2D::ShapeSize PolygonCollider2D::MostBuilt() const {
    // An outline of n points is one convex polygon or at most n - 2 triangles.
    const std::size_t n = points_.size();
    // The test also keeps the unsigned n - 2 from wrapping when there are fewer than two points.
    const std::size_t triangles = n > 3 ? n - 2 : 1;
    // Five points: max(10, 18) + 2 = 20 floats and 3 fixtures.
    return {2 + std::max(2 * n, 6 * triangles), triangles};
}

void CircleCollider2D::Load(const nlohmann::json& p) {
    Collider2D::Load(p);
    if (auto it = p.find("radius"); it != p.end() && it->is_number()) radius_ = it->get<float>();
}

void BoxCollider2D::SetSize(Vec2 size) {
    if (size_ == size) return;
    size_ = size;
    ShapeChanged();
}

void BoxCollider2D::Load(const nlohmann::json& p) {
    Collider2D::Load(p);
    json_read::ReadExactVec2(p, "size", size_);
}

PolygonCollider2D::PolygonCollider2D() : points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}} {}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    // Must follow the assignment, because MostBuilt counts points_.
    ReserveBuild();
    ShapeChanged();
}

void PolygonCollider2D::Load(const nlohmann::json& p) {
    Collider2D::Load(p);
    auto it = p.find("points");
    if (it == p.end() || !it->is_array()) return;
    std::vector<Vec2> pts;
    for (const auto& v : *it) {
        // One malformed point drops the whole list and keeps the previous outline; the base
        // properties read above stay loaded.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return;
        pts.emplace_back(v[0].get<float>(), v[1].get<float>());
    }
    points_ = std::move(pts);
}

}  // namespace engine
