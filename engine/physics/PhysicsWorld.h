#pragma once
// The Box2D world behind the physics components. Only the physics sources include this header;
// everything else sees RigidBody2D, Collider2D and Physics2D.
#include <box2d/box2d.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/Math.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace engine::physics_detail {

// Where a body (or a static collider) stands in the plane.
struct Pose {
    Vec2 position{0, 0};
    float angle = 0;  // radians
};
Pose PoseOf(const Transform& t, float nearAngle);
// The placement as the transform says it, the angle in (-pi, pi].
Pose RawPoseOf(const Transform& t);

// The layer matrix as the world reads it (Physics2D.cpp).
bool LayersTouch(int a, int b);
std::uint32_t MatrixVersion();

// How many fixture pairs of each two colliders touch now, by the pair's key (two serials, never 0).
// Box2D reports every begin and end during its step; an open-addressing table takes each in a few
// steps, where a sorted list moved its tail each time. It grows only when it fills up, so a
// steady-state step allocates nothing.
class PairCounts {
public:
    explicit PairCounts(std::size_t capacity);
    // The count after one more pair of the two; 1 when they begin to touch.
    int Add(std::uint64_t key);
    // One pair fewer (none left: the two no longer touch); nothing when the two were not touching.
    void Remove(std::uint64_t key);

private:
    struct Slot {
        std::uint64_t key = 0;  // 0: free
        int count = 0;
    };
    std::size_t Home(std::uint64_t key) const;
    std::size_t Find(std::uint64_t key) const;  // its slot, or the free one where it would go
    void Grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

class PhysicsWorld final : public b2ContactListener, public b2ContactFilter {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics world of a component's application (through its object's world), or of the
    // application in use (the game's static queries); nullptr where there is no physics system.
    static PhysicsWorld* Of(const Component& c);
    static PhysicsWorld* InUse();

    // Rigid bodies: created with the component, in the world while it is enabled and active.
    void CreateBody(RigidBody2D& rb);
    void DestroyBody(RigidBody2D& rb);
    void EnableBody(RigidBody2D& rb);
    void DisableBody(RigidBody2D& rb);
    // Places the body where its transform says if the transform was written since the last sync.
    void SyncBody(RigidBody2D& rb);
    // Where the body stands once synced, without syncing it: reading a body moves or wakes nothing.
    Pose PoseAtSync(const RigidBody2D& rb) const;
    void RecheckWithBody(RigidBody2D& rb, unsigned long long version);
    void Teleport(RigidBody2D& rb, Vec2 position, float angle);
    void ApplyMass(RigidBody2D& rb);
    // b2Body::SetTransform, and for a body of triggers PlaceTriggerBody (BodyPlacement.h).
    void PlaceBody(b2Body& b, const b2Vec2& position, float angle);
    void UpdateSimulated(RigidBody2D& rb);
    // A body was asked to move or turn through the next step (MovePosition, MoveRotation).
    void AskMove() { movesAsked_ = true; }

    // Colliders: in the world while enabled and active.
    void AddCollider(Collider2D& c);
    void RemoveCollider(Collider2D& c);
    void MarkDirty(Collider2D& c);
    // Every collider in the object's subtree looks for its body again (a body came or went).
    void MarkSubtreeDirty(SceneObject& o);

    // Brings Box2D up to date with the scene (attachments, shapes, teleports).
    void Flush();
    void Step(float dt);

    Collider2D* OverlapPoint(Vec2 point, std::uint32_t layerMask);
    bool ColliderContains(Collider2D& c, Vec2 point);
    // In the world with its shapes, its object active and its body (if any) simulated.
    bool Touchable(const Collider2D& c) const;

    // Box2D's own world, read-only (the physics bench checks it simulates what a bare one does).
    const b2World& box2d() const { return world_; }
    std::size_t bodyCount() const { return bodyCount_; }
    std::size_t colliderCount() const { return colliderCount_; }
    std::size_t triggerNotices() const { return triggerNotices_; }
    std::size_t collisionNotices() const { return collisionNotices_; }

private:
    struct Queued {
        Collider2D* lo = nullptr;  // lower serial
        Collider2D* hi = nullptr;
        bool trigger = false;
        std::uint32_t seq = 0;
        // Solid contacts: as seen from lo.
        int pointCount = 0;
        Vec2 points[2]{};
        Vec2 normalLoToHi{0, 0};
        Vec2 velocityHiMinusLo{0, 0};
    };
    using FixturePair = std::pair<b2Fixture*, b2Fixture*>;

    // b2ContactListener / b2ContactFilter; only record, never touch bodies.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

    void Rebuild(Collider2D& c);
    void Detach(Collider2D& c);
    void DestroyFixtures(Collider2D& c);
    void BuildFixtures(Collider2D& c, b2Body& body, const Pose& frame);
    bool ComputeGeometry(Collider2D& c, const Pose& frame, std::vector<float>& out) const;
    RigidBody2D* FindBody(Collider2D& c) const;
    void Recheck(Collider2D& c, unsigned long long version);
    void ForgetFixture(b2Fixture* f);

    bool PairBegins(Collider2D* a, Collider2D* b);
    void PairEnds(Collider2D* a, Collider2D* b);
    void QueueContact(b2Fixture* fa, b2Fixture* fb, const b2WorldManifold* wm, int points);
    void KinematicOverlaps();
    void CollectMovedFixtures();
    static Collider2D::OverlapProxy* ProxyOf(Collider2D& c, const b2Fixture* f);
    void PlaceProxy(b2Fixture* f);
    void DropProxy(b2Fixture* f);
    bool OverlapEligible(b2Fixture* own, b2Fixture* other) const;
    void MarkStaticStale(Collider2D& c);
    void MarkOverlapStale(Collider2D& c);
    // Moves asked for through the step: as velocities during it, then placed exactly where asked.
    void BeginMoves(float dt);
    void EndMoves();
    void WriteBack();
    void Deliver();
    void Tell(Collider2D& own, Collider2D& other, const Queued& q, bool ownIsLo);
    void Compact();

    b2World world_;
    std::uint32_t matrixVersion_ = 0;
    Vec2 gravity_{0, 0};

    std::vector<RigidBody2D*> bodies_;   // enabled bodies, in the order they came; nullptr: gone
    bool movesAsked_ = false;
    std::vector<Collider2D*> colliders_;  // live colliders, same rule
    std::vector<Collider2D*> dirty_;
    std::size_t bodyCount_ = 0;
    std::size_t colliderCount_ = 0;
    bool needsCompaction_ = false;

    // Collider pairs touching now, with the count of their touching fixture pairs.
    PairCounts touching_{512};
    std::vector<Queued> queue_;
    std::uint32_t seq_ = 0;
    // Overlaps the engine found itself between non-dynamic bodies (sorted). Only pairs of fixtures
    // that moved or changed since the last step are looked up again, through Box2D's broad phase:
    // a resting kinematic body (an arrow stuck in the ground) costs nothing per step.
    std::vector<FixturePair> kinematicPairs_;
    std::vector<FixturePair> kinematicScratch_;
    std::vector<FixturePair> kinematicKept_;
    std::vector<b2Fixture*> overlapMoved_;
    // The engine's own overlap test looks only among non-dynamic fixtures (Box2D pairs the rest),
    // one tree per layer, so a moving trigger meets only the layers its own layer touches: an
    // arrow is not looked up against the stuck arrows piled on the ground.
    b2DynamicTree overlapTrees_[32];
    int overlapTreeSize_[32] = {};
    std::vector<Collider2D*> staleStatics_;
    std::uint32_t overlapPass_ = 0;
    bool overlapAllStale_ = true;
    std::vector<float> geometryScratch_;
    mutable std::vector<Vec2> outlineScratch_;

    std::size_t triggerNotices_ = 0;
    std::size_t collisionNotices_ = 0;
    bool stepping_ = false;
    PhysicsWorld* previous_ = nullptr;
};

}  // namespace engine::physics_detail
