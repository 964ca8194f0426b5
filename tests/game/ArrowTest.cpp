// Arrows on the game scene as built: loading onto a bow, the shot, the twin across the wrap edge,
// the top-edge markers, sticking into the ground and the bird, despawning and reuse from the pool.
// Frames of 0.02 s run exactly one physics step each.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "GameSceneFixture.h"
#include "engine/app/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/ArrowShooter.h"
#include "game/enemies/ArrowSpawnerScript_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/enemies/ObjectRing.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/player/PlayerControls_.h"

namespace {

using S = StoredComponents_;
using engine::Vec2;
using engine::Vec3;

constexpr float kStep = 0.02f;

// Degrees in [0, 360).
float Wrapped(float degrees) {
    // fmod keeps the sign of its first argument, so -30 stays -30 and needs the added turn to
    // become 330.
    float d = std::fmod(degrees, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

float AngleBetween(float a, float b) {
    // For 350 and 10 the wrapped difference is 340, and the way round through 0 gives the 20 that
    // is wanted.
    const float d = Wrapped(a - b);
    return std::min(d, 360.0f - d);
}

// Loads the game scene for each test and hands out arrows from the shared "Arrow" pool. The
// helpers build on one another: Take draws a resting arrow from the pool, Flying sets such an
// arrow moving, and Twinned flies one into the right edge strip so that it gets its copy.
class Arrows : public GameSceneFixture {
protected:
    void SetUp() override {
        PlayerPastFirstLaunch();
        LaunchBuiltContent("Game");
        Frames(2);
        // The pool is reached through a static pointer that the loaded scene has to fill, so this
        // is checked before pool() follows it. The tests that draw the whole ring round count on
        // exactly 300 arrows.
        ASSERT_NE(S::ObjectPooler_, nullptr);
        ASSERT_EQ(pool().size(), 300u);
    }
    const ObjectRing<engine::SceneObject>& pool() const { return S::ObjectPooler_->poolDictionary_.at("Arrow"); }
    // Time is counted in physics steps here: Steps(5) advances 0.1 s.
    void Steps(int n) { run().Step(n, kStep); }

    static Arrow_& Of(engine::SceneObject* arrow) { return *arrow->GetComponent<Arrow_>(); }
    static engine::RigidBody2D& Body(engine::SceneObject* arrow) { return *arrow->GetComponent<engine::RigidBody2D>(); }
    static int SortingOrder(engine::SceneObject* arrow) { return arrow->GetComponent<engine::SpriteRenderer>()->sortingOrder(); }

    engine::SceneObject* Take(Vec3 at, float angle) { return S::ObjectPooler_->SpawnFromPool("Arrow", at, {0, 0, angle}); }
    // An arrow in free flight without gravity, so it keeps the given velocity.
    engine::SceneObject* Flying(Vec3 at, float angle, Vec2 velocity) {
        engine::SceneObject* arrow = Take(at, angle);
        // A pooled arrow comes out kinematic with gravity scale 0. The first has to be lifted or
        // physics would not treat it as a free body; the second is left alone, which is why the
        // arrow flies straight.
        Body(arrow).SetKinematic(false);
        Body(arrow).SetVelocity(velocity);
        return arrow;
    }
    // An arrow fired rightward at the right edge strip: its copy comes in at the left edge.
    std::pair<engine::SceneObject*, engine::SceneObject*> Twinned(float y = 1.0f, Vec2 velocity = {0.5f, 0}) {
        // At -90 degrees the arrow's up axis points along +x, the way it flies. The single step
        // lets the edge strip notice it; if no copy is made the second pointer is null, so callers
        // assert on it before use.
        engine::SceneObject* arrow = Flying({9.3f, y, 0}, -90, velocity);
        Steps(1);
        return {arrow, Of(arrow)._arrowCopy_};
    }
    // A bow as the archers carry it (scaled down), standing where a risen archer's bow stands.
    engine::Transform& Bow() {
        // Made on the first call and then reused, so repeated calls within a test turn the same
        // bow.
        if (!bow_) {
            bow_ = &run().world().CreateObject("TestBow")->transform();
            bow_->SetPosition({-2, -2.8f, 0});
            bow_->SetLocalScale({0.07f, 0.07f, 1});
        }
        return *bow_;
    }
    engine::Transform* bow_ = nullptr;
    int ShownPuffs() const {
        int n = 0;
        // Puffs stay in their pool when hidden, so the active flags are summed rather than the
        // pool's size taken.
        for (engine::SceneObject* puff : S::ObjectPooler_->poolDictionary_.at("ArrowAirAnimation")) n += puff->activeSelf();
        return n;
    }
};

TEST_F(Arrows, ALoadedArrowSitsUpTheBowTurnsWithItAndIsGone11AndAHalfSecondsLater) {
    engine::Transform& bow = Bow();
    bow.SetLocalEulerAngles({0, 0, 30});
    engine::SceneObject* arrow = ArrowSpawnerScript_::SpawnArrow_(bow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->transform().parent(), &bow);
    EXPECT_NEAR(arrow->transform().localPosition().x, 0, 1e-4f);
    // This is in the bow's local units: at a scale of 0.07 the arrow sits about 0.26 world units
    // up the bow. The z check below uses world units instead.
    EXPECT_NEAR(arrow->transform().localPosition().y, 3.7f, 1e-4f);
    EXPECT_NEAR(arrow->transform().position().z, bow.position().z - 3, 1e-4f);
    // A loaded arrow may lie up to 3 degrees off the bow, so only a range can be checked here.
    EXPECT_LE(AngleBetween(arrow->transform().eulerAngles().z, 30), 3.0f + 1e-3f);
    EXPECT_TRUE(Body(arrow).isKinematic());
    EXPECT_EQ(Body(arrow).gravityScale(), 0);

    // With the actual deviation measured, the turn to 300 can be checked closely: the arrow has to
    // keep this same offset as the bow moves.
    const float offBow = arrow->transform().eulerAngles().z - bow.eulerAngles().z;
    bow.SetLocalEulerAngles({0, 0, 300});
    EXPECT_NEAR(AngleBetween(arrow->transform().eulerAngles().z, 300 + offBow), 0, 1e-2f);
    Steps(5);
    EXPECT_EQ(arrow->transform().parent(), &bow);

    // The despawn timer started on its first frame: drawn behind at 1.5 s, hidden at 11.5 s.
    run().StepSeconds(1.35f, kStep);
    EXPECT_EQ(SortingOrder(arrow), 0);
    // The checks sit on both sides of each limit: 0.1 + 1.35 = 1.45 s and then 1.55 s around the
    // first, 11.4 s and 11.6 s around the second. The slack of a few steps covers the timer
    // starting on the arrow's first frame.
    run().StepSeconds(0.1f, kStep);
    EXPECT_EQ(SortingOrder(arrow), -1);
    run().StepSeconds(9.85f, kStep);
    EXPECT_TRUE(arrow->activeSelf());
    run().StepSeconds(0.2f, kStep);
    EXPECT_FALSE(arrow->activeSelf());
    EXPECT_EQ(arrow->transform().parent(), nullptr);
}

TEST_F(Arrows, AShotPushesAlongTheArrowForOneStepThenTheArrowTurnsAlongItsPath) {
    engine::Transform& bow = Bow();
    bow.SetLocalEulerAngles({0, 0, 315});  // toward the upper right
    engine::SceneObject* arrow = ArrowSpawnerScript_::SpawnArrow_(bow);
    // Read from the arrow and not the bow, because the two can differ by a few degrees, and before
    // the shot, because the arrow turns in flight.
    const Vec3 up = arrow->transform().up();
    Arrow_& a = Of(arrow);
    // The force has to be set before firing, as FireArrow_ takes no argument for it.
    a.SetShootforce_(563);
    a.FireArrow_();
    EXPECT_EQ(arrow->transform().parent(), nullptr);
    EXPECT_FALSE(Body(arrow).isKinematic());
    EXPECT_FLOAT_EQ(Body(arrow).gravityScale(), 0.4f);
    EXPECT_EQ(ShownPuffs(), 1);

    Steps(1);
    // Force x step / mass, less one step of reduced gravity.
    const Vec2 v = Body(arrow).velocity();
    // With a mass of 1 the speed gained is 563 x 0.02 = 11.26 along the arrow. Gravity takes 9.81
    // x 0.4 x 0.02, about 0.08, off the vertical part.
    EXPECT_NEAR(v.x, up.x * 563 * kStep, 0.05f);
    EXPECT_NEAR(v.y, up.y * 563 * kStep - 9.81f * 0.4f * kStep, 0.05f);
    Steps(20);
    EXPECT_GT(Body(arrow).velocity().x, 0);
    // A push that lasted beyond the first step would make this speed grow instead.
    EXPECT_LT(Body(arrow).velocity().y, v.y);  // falling off under gravity
    const Vec2 now = Body(arrow).velocity();
    // atan2 measures from +x while an arrow at angle 0 points along +y, hence the 90 degrees taken
    // off.
    const float along = std::atan2(now.y, now.x) * engine::kRad2Deg - 90;
    EXPECT_LT(AngleBetween(arrow->transform().eulerAngles().z, along), 1.0f);
}

TEST_F(Arrows, AShotNearAnEdgePuffsOnBothSides) {
    struct Case {
        float x;
        std::vector<float> puffsAt;  // offsets from the first puff's x
    };
    // The limit for a second puff lies between 7.9 and 8.5 on either side. The second puff is one
    // wrap width of 19.2 away, toward the opposite edge.
    const Case cases[] = {{0, {}}, {7.9f, {}}, {8.5f, {-19.2f}}, {-8.5f, {19.2f}}};
    for (const Case& c : cases) {
        // Puffs left showing by the previous case would be counted again, so all are hidden first.
        for (engine::SceneObject* puff : S::ObjectPooler_->poolDictionary_.at("ArrowAirAnimation")) puff->SetActive(false);
        engine::SceneObject* arrow = Take({c.x, 0, 0}, 0);
        Of(arrow).SetShootforce_(100);
        Of(arrow).FireArrow_();
        std::vector<float> xs;
        for (engine::SceneObject* puff : S::ObjectPooler_->poolDictionary_.at("ArrowAirAnimation")) {
            if (puff->activeSelf()) xs.push_back(puff->transform().position().x);
        }
        // Stops the test before xs is indexed if the number of puffs is wrong; the extra one is
        // the puff at the arrow's own tail.
        ASSERT_EQ(xs.size(), c.puffsAt.size() + 1) << c.x;
        // The first active puff in the pool's order is taken to be the one at the tail, and the
        // other is measured from it.
        const Vec3 tail = arrow->transform().Find("AirSpawnPoint")->position();
        EXPECT_NEAR(xs[0], tail.x, 1e-4f) << c.x;
        for (std::size_t i = 0; i < c.puffsAt.size(); ++i) EXPECT_NEAR(xs[i + 1] - xs[0], c.puffsAt[i], 1e-4f) << c.x;
        arrow->SetActive(false);
    }
}

TEST_F(Arrows, TouchingAnEdgeStripOnTheWayOutMakesATwinThatMovesInStep) {
    struct Case {
        float x, vx;
        bool twin;
        float twinX;
    };
    // The direction of travel decides, not the place alone. For the first row, one step brings the
    // arrow to 9.3 + 0.5 x 0.02 = 9.31, and 9.31 - 19.2 = -9.89. The 0.02 tolerance below leaves
    // room for the further 0.01 of the second step.
    const Case cases[] = {
        {9.3f, 0.5f, true, -9.89f},   // out at the right edge: comes in at the left
        {9.3f, -0.5f, false, 0},      // moving back into the strip
        {-9.3f, -0.5f, true, 9.89f},  // out at the left edge
        {-9.3f, 0.5f, false, 0},
    };
    for (const Case& c : cases) {
        engine::SceneObject* arrow = Flying({c.x, 1, 0}, c.vx > 0 ? -90.0f : 90.0f, {c.vx, 0});
        Steps(1);
        Arrow_& a = Of(arrow);
        if (!c.twin) {
            // The arrow is inside the strip but heading for the middle, so it must stay single. It
            // is hidden before the next case starts.
            EXPECT_EQ(a._arrowCopy_, nullptr) << c.x << " " << c.vx;
            arrow->SetActive(false);
            continue;
        }
        ASSERT_NE(a._arrowCopy_, nullptr) << c.x;
        engine::SceneObject* copy = a._arrowCopy_;
        Steps(1);
        EXPECT_NEAR(copy->transform().position().x, c.twinX, 0.02f) << c.x;
        EXPECT_EQ(SortingOrder(copy), -1);
        EXPECT_EQ(a._arrowTravellingRight, c.vx > 0);
        EXPECT_EQ(Of(copy)._arrowTravellingRight, c.vx > 0);
        EXPECT_EQ(Of(copy)._clonedArrowOriginalArrow_, arrow);
        EXPECT_EQ(Of(copy)._arrowCopy_, nullptr);  // the copy starts inside the other strip, moving inward
        EXPECT_TRUE(Body(copy).isKinematic());

        // Speed and angle are changed on the primary alone. Over 25 steps it covers 2.5 units
        // sideways, and the kinematic copy has to show the same path and turn, 19.2 units away.
        Body(arrow).SetVelocity({c.vx * 10, 2});
        Body(arrow).SetRotation(c.vx > 0 ? -60.0f : 60.0f);
        Steps(25);
        const Vec3 p = arrow->transform().position();
        const Vec3 q = copy->transform().position();
        EXPECT_NEAR(q.x, c.vx > 0 ? p.x - 19.2f : p.x + 19.2f, 1e-3f);
        EXPECT_NEAR(q.y, p.y, 1e-4f);
        EXPECT_NEAR(AngleBetween(copy->transform().eulerAngles().z, arrow->transform().eulerAngles().z), 0, 1e-2f);
        // Passing true to the primary hides the copy in the same call, with no step in between.
        Of(arrow).DeactivateArrow_(true);
        EXPECT_FALSE(copy->activeSelf());
    }
}

TEST_F(Arrows, AboveTheScreenMarkersShowAtTheTopEdgeAndOnTheOtherSide) {
    engine::SceneObject* arrow = Take({3, 6, 0}, 45);
    Arrow_& a = Of(arrow);
    ASSERT_NE(a._arrowMarkerTransform, nullptr);
    ASSERT_NE(a._arrowMarkerCloneTransform, nullptr);
    // Being above the screen is not enough by itself: the markers appear once the arrow has been
    // stepped.
    EXPECT_FALSE(a._arrowMarkerSpriteRenderer->enabled());
    Steps(1);
    // While shown, the markers have no parent, so they stay upright at y = 4.8 and follow only the
    // arrow's x. The clone sits 19.2 units toward the other side: for x = 3 at -16.2, for x = -2
    // at 17.2.
    auto expectMarkers = [&](float x, float cloneX) {
        EXPECT_TRUE(a._arrowMarkerSpriteRenderer->enabled());
        EXPECT_TRUE(a._arrowMarkerCloneSpriteRenderer->enabled());
        EXPECT_EQ(a._arrowMarkerTransform->parent(), nullptr);
        EXPECT_NEAR(a._arrowMarkerTransform->position().x, x, 1e-4f);
        EXPECT_NEAR(a._arrowMarkerTransform->position().y, 4.8f, 1e-4f);
        EXPECT_NEAR(a._arrowMarkerCloneTransform->position().x, cloneX, 1e-4f);
        EXPECT_NEAR(a._arrowMarkerCloneTransform->position().y, 4.8f, 1e-4f);
        EXPECT_NEAR(a._arrowMarkerTransform->eulerAngles().z, 0, 1e-3f);  // upright, whatever the arrow's angle
    };
    expectMarkers(3, 3 - 19.2f);
    arrow->transform().SetPosition({-2, 7, 0});
    Steps(1);
    expectMarkers(-2, -2 + 19.2f);

    arrow->transform().SetPosition({-2, 5, 0});  // 5 itself is on screen
    Steps(1);
    EXPECT_FALSE(a._arrowMarkerSpriteRenderer->enabled());
    EXPECT_FALSE(a._arrowMarkerCloneSpriteRenderer->enabled());
    // Back on screen, both markers become children of the arrow again.
    EXPECT_EQ(a._arrowMarkerTransform->parent(), &arrow->transform());
    EXPECT_EQ(a._arrowMarkerCloneTransform->parent(), &arrow->transform());

    // A hidden arrow takes its markers with it.
    arrow->transform().SetPosition({1, 6, 0});
    Steps(1);
    // Makes sure the markers are showing, since the checks after hiding would otherwise pass
    // without proving anything.
    ASSERT_TRUE(a._arrowMarkerSpriteRenderer->enabled());
    arrow->SetActive(false);
    EXPECT_FALSE(a._arrowMarkerSpriteRenderer->enabled());
    EXPECT_FALSE(a._arrowMarkerCloneSpriteRenderer->enabled());
}

TEST_F(Arrows, AnArrowHittingTheGroundFreezesThereAndItsTwinWithIt) {
    auto [arrow, copy] = Twinned(-3.0f, {0.5f, -8});
    ASSERT_NE(copy, nullptr);
    // At 175 degrees the arrow points almost straight down, so it meets the ground head first.
    Body(arrow).SetRotation(175);
    // Bounded to 60 steps, or 1.2 s, so an arrow that never lands fails the assertion below
    // instead of looping for ever.
    for (int i = 0; i < 60 && !Body(arrow).isKinematic(); ++i) Steps(1);
    ASSERT_TRUE(Body(arrow).isKinematic());
    EXPECT_TRUE(Body(arrow).IsSleeping());
    EXPECT_EQ(Body(arrow).velocity(), Vec2(0, 0));
    const Vec3 stuck = arrow->transform().position();
    EXPECT_LT(stuck.y, -3.5f);
    Steps(30);
    // Compared exactly and not within a tolerance: a stuck arrow must not creep at all over the 30
    // steps.
    EXPECT_EQ(arrow->transform().position(), stuck);
    EXPECT_NEAR(copy->transform().position().x, stuck.x - 19.2f, 1e-3f);
    EXPECT_TRUE(arrow->activeSelf());  // the despawn timer goes on

    // A twin that reaches the ground first stops its primary, which is what moves it.
    auto [primary, twin] = Twinned(1.0f, {0.5f, 0});
    ASSERT_NE(twin, nullptr);
    Body(primary).SetVelocity({6, -1});
    Steps(3);
    // Called directly on the twin to stand for its hit, so the primary, still high above the
    // ground, can stop only through its link to the twin.
    Of(twin).AttachArrowToHitObject_(Find("Ground")->transform());
    EXPECT_TRUE(Body(primary).isKinematic());
    EXPECT_EQ(Body(primary).velocity(), Vec2(0, 0));
    const Vec3 held = primary->transform().position();
    Steps(10);
    EXPECT_EQ(primary->transform().position(), held);
    EXPECT_NEAR(twin->transform().position().x, held.x - 19.2f, 1e-3f);
}

TEST_F(Arrows, ATwinInTheBirdSticksRidesWithItHidesItsPrimaryAndIsGoneAfterAContinue) {
    auto [arrow, copy] = Twinned(2.0f, {4, 0});
    ASSERT_NE(copy, nullptr);
    // Facing left, the bird's front is toward the twin coming in from the left edge.
    PlayerControls_& bird = *S::PlayerControlsScript_;
    bird._isMovingRight_ = false;
    engine::SceneObject& player = *S::Player_;
    bird._playerRB_->SetPosition({-7.5f, 2});
    // Waits at most 100 steps, or 2 s, for the copy to gain a parent. At 4 units per second that
    // is 8 units of travel, well over the distance from the left edge to the bird.
    for (int i = 0; i < 100 && copy->transform().parent() == nullptr; ++i) Steps(1);
    ASSERT_EQ(copy->transform().parent(), &player.transform());
    EXPECT_FALSE(bird._isPlayerAlive_);
    // The body is removed altogether, while the collider is kept but switched off.
    EXPECT_EQ(copy->GetComponent<engine::RigidBody2D>(), nullptr);
    EXPECT_FALSE(copy->GetComponent<engine::CircleCollider2D>()->enabled());
    EXPECT_NEAR(copy->transform().position().z, player.transform().position().z + 2, 1e-4f);
    // The primary goes, which leaves one arrow showing, and the copy moves from the sorting order
    // -1 of a twin to 0.
    EXPECT_FALSE(arrow->activeSelf());
    EXPECT_EQ(SortingOrder(copy), 0);

    // It stays in the bird (no despawn) and rides with it.
    const Vec3 offset = copy->transform().position() - player.transform().position();
    bird._playerRB_->SetPosition({-3, 1});
    // 12 s is longer than the 11.5 s after which a loose arrow is hidden, so an arrow still active
    // here has had its despawn stopped.
    run().StepSeconds(12, kStep);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_NEAR(copy->transform().position().x - player.transform().position().x, offset.x, 1e-3f);
    EXPECT_NEAR(copy->transform().position().y - player.transform().position().y, offset.y, 1e-3f);

    // A continue takes it out of the bird; having no body left, it never leaves the pool again.
    S::GameController_->RemoveArrowsFromGame_();
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->transform().parent(), nullptr);
    std::set<engine::SceneObject*> handedOut;
    // 300 draws go once round the whole ring and would have to reach the copy. It is dropped on
    // the way, so 299 different arrows come out, one of them twice, and the ring is left one
    // shorter.
    for (int i = 0; i < 300; ++i) handedOut.insert(Take({0, -3, 0}, 0));
    EXPECT_EQ(handedOut.count(copy), 0u);
    EXPECT_EQ(handedOut.size(), 299u);
    EXPECT_EQ(pool().size(), 299u);
}

TEST_F(Arrows, BelowTheWorldAnArrowIsHiddenAndSoIsItsTwinBySelf) {
    // The limit lies between -6.9 and -7.1. Both arrows are still kinematic as taken, so they do
    // not fall during the step.
    engine::SceneObject* high = Take({2, -6.9f, 0}, 0);
    engine::SceneObject* low = Take({2.5f, -7.1f, 0}, 0);
    Steps(1);
    EXPECT_TRUE(high->activeSelf());
    EXPECT_FALSE(low->activeSelf());

    auto [arrow, copy] = Twinned(1.0f);
    ASSERT_NE(copy, nullptr);
    // Kinematic, so that neither gravity nor its old speed moves the arrow from the place set
    // next. The twin is not touched: it has to be hidden as a result of its primary going below
    // the limit.
    Body(arrow).SetKinematic(true);
    arrow->transform().SetPosition({9.6f, -7.5f, 0});
    Steps(2);
    EXPECT_FALSE(arrow->activeSelf());
    EXPECT_FALSE(copy->activeSelf());
}

TEST_F(Arrows, TheOldestArrowIsTakenOverWhenThe301stIsAskedForAndStartsAfresh) {
    auto [arrow, copy] = Twinned(1.0f, {3, 0});
    ASSERT_NE(copy, nullptr);
    Of(arrow).SetShootforce_(300);
    // Force, gravity and speed are set to values a fresh arrow does not have, so that the reset on
    // reuse can be seen below.
    Body(arrow).SetGravityScale(0.4f);
    Steps(10);
    engine::SceneObject* taken = nullptr;
    int calls = 0;
    while (taken != arrow && calls < 300) {
        taken = Take({-4, 1, 0}, 10);
        ++calls;
    }
    ASSERT_EQ(taken, arrow);
    // The pair was drawn first, arrow and then twin. That leaves 298 others ahead of the arrow,
    // which makes it the 299th draw.
    EXPECT_EQ(calls, 299);  // every other arrow of the ring came first, the twin comes after it
    EXPECT_TRUE(arrow->activeSelf());
    EXPECT_TRUE(Body(arrow).isKinematic());
    EXPECT_EQ(Body(arrow).gravityScale(), 0);
    EXPECT_EQ(Body(arrow).velocity(), Vec2(0, 0));
    EXPECT_EQ(Of(arrow)._arrowCopy_, nullptr);
    EXPECT_FALSE(copy->activeSelf());  // the twin of its last flight went with it
    EXPECT_NEAR(arrow->transform().position().x, -4, 1e-4f);
    EXPECT_EQ(SortingOrder(arrow), 0);
}

TEST_F(Arrows, ATurretFiresUnpooledArrowsAtTheBirdEveryTwoSeconds) {
    engine::SceneObject* turret = run().world().CreateObject("Turret");
    turret->transform().SetPosition({-4, -2, 0});
    auto* shooter = turret->AddComponent<ArrowShooter>();
    Steps(1);
    engine::SceneObject* first = shooter->lastArrow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "ShooterArrow");
    const Vec3 bird = S::Player_->transform().position();
    // The turret stands at (-4, -2), so adding 4 and 2 gives the vector from it to the bird. The
    // shot may stray up to 5 degrees from that line.
    const float aim = std::atan2(bird.y + 2, bird.x + 4) * engine::kRad2Deg - 90;
    EXPECT_LE(AngleBetween(first->transform().eulerAngles().z, aim), 5.0f + 1e-3f);
    run().StepSeconds(2.01f, kStep);
    EXPECT_NE(shooter->lastArrow(), first);
}

TEST_F(Arrows, TheSpawnPointOrderRepeatsWithTheSeedOfTheRound) {
    SpawnPointManager_& manager = *S::SpawnPointManager_;
    const std::vector<engine::SceneObject*> points = run().world().FindAllWithTag("SpawnPoint");
    ASSERT_GE(points.size(), 4u);
    auto order = [&](std::uint64_t seed) {
        // Seeding directly before the index list is built makes the order depend on the seed
        // alone. The queue is cleared as well, or points queued earlier would come out first.
        engine::Random::Seed(seed);
        manager._spawnPointQueue_.clear();
        manager.CreateSpawnPointQueue(manager.CreateSpawnPointIndexList(points), points);
        // Takes points until the queue gives null, which leaves it empty for the next call.
        std::vector<engine::SceneObject*> out;
        while (engine::SceneObject* p = manager.GetSpawnPointFromQueue_()) out.push_back(p);
        return out;
    };
    const std::vector<engine::SceneObject*> first = order(7);
    // A set drops repeats, so equal sizes show that no spawn point was left out.
    EXPECT_EQ(std::set<engine::SceneObject*>(first.begin(), first.end()).size(), points.size());
    EXPECT_EQ(order(7), first);
    // Another seed may happen to give the same order, so four are tried and one that differs is
    // enough.
    bool anotherSeedDiffers = false;
    for (std::uint64_t seed = 8; seed < 12; ++seed) anotherSeedDiffers = anotherSeedDiffers || order(seed) != first;
    EXPECT_TRUE(anotherSeedDiffers);
}

TEST(ObjectRingTest, TakesFromTheHeadGivesBackAtTheTailAndGrowsOnlyWhenOverfilled) {
    // The ring is given addresses, not values, so the numbers are never read and need no initial
    // value.
    int items[5];
    ObjectRing<int> ring(3);
    for (int i = 0; i < 3; ++i) ring.push_back(&items[i]);
    for (int turn = 0; turn < 7; ++turn) {  // round and round without growing
        int* head = ring.front();
        ring.pop_front();
        ring.push_back(head);
    }
    EXPECT_EQ(ring.capacity(), 3u);
    // 7 = 2 x 3 + 1, so the head has moved on by one item and the item that was first is now last.
    EXPECT_EQ(ring.front(), &items[1]);  // seven turns of three
    EXPECT_EQ(ring.back(), &items[0]);
    ring.pop_front();
    ring.push_back(&items[3]);
    // After the pop two items remain. The first push fills the ring to 3 again and this one
    // exceeds it. The walk must still run from head to tail, although the ring had been turned
    // before it grew.
    ring.push_back(&items[4]);
    ASSERT_EQ(ring.size(), 4u);
    std::vector<int*> walked(ring.begin(), ring.end());
    EXPECT_EQ(walked, (std::vector<int*>{&items[2], &items[0], &items[3], &items[4]}));
}

}  // namespace
