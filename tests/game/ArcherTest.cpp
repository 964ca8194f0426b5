// The archers on the game scene as built: rising, aiming across the wrap edge, the shooting cycle,
// the three upgrade stages, death, and the pause and continue of a round.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "GameSceneFixture.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/routine/Time.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemyMovementScript_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/EnemyUpgradeScript_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/pickups/KillCountController_.h"
#include "game/player/PlayerControls_.h"

namespace {

using S = StoredComponents_;
constexpr float kFrame = 1.0f / 60.0f;

bool Running(const engine::RoutineHandle& h) { return h && !h.finished(); }

float AngleTo(const engine::Vec3& from, float toX, float toY) {
    const float degrees = std::atan2(toY - from.y, toX - from.x) * 57.29578f - 90.0f;
    return degrees < 0 ? degrees + 360.0f : degrees;
}

// The nearer way round between two angles in degrees.
float AngleGap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

TEST(ArcherAiming, PositionsAreComparedInWholeHundredths) {
    const struct {
        float x;
        int hundredths;
    } cases[] = {{0, 0},         {2.0f, 200},   {-7.7f, -770}, {-7.5f, -750}, {9.6f, 960},
                 {0.004f, 0},    {-0.009f, 0},  {1.234f, 123}, {-1.239f, -123},
                 // A hair below a whole hundredth rounds up at the first decimal before it is cut.
                 {1.9996f, 200}, {-1.9996f, -200}};
    for (const auto& c : cases) EXPECT_EQ(EnemyMovementScript_::Hundredths(c.x), c.hundredths) << c.x;
}

class Archers : public GameSceneFixture {
protected:
    void SetUp() override {
        PlayerPastFirstLaunch(20);
        remoteConfig.SetBool("PlayerInvulnerable", true);
        LaunchBuiltContent("Game");
        Frames(2);
        Seconds(1.2f);  // the fade panel takes taps while the scene fades in
    }

    EnemySpawner_& spawner() { return *S::EnemySpawnerScript_; }
    PlayerControls_& bird() { return *S::PlayerControlsScript_; }
    static EnemyController2_& Of(engine::SceneObject* archer) { return *archer->GetComponent<EnemyController2_>(); }

    void TapSky() { Tap(kWidth * 0.75f, kHeight * 0.6f); }
    // The first tap of a round; the bird then hangs still where it is.
    void FirstTap() {
        TapSky();
        HoldBird();
    }
    void HoldBird() {
        bird().SetPlayerGravity_(0);
        bird().ResetPlayerVelocity_();
    }
    void PlaceBird(float x, float y = 2) {
        bird()._playerRB_->SetPosition({x, y});
        bird()._playerTransform->SetPosition({x, y, 0});
        bird().ResetPlayerVelocity_();
    }
    // Frame by frame until the condition holds; false when it did not within the time.
    bool StepUntil(const std::function<bool()>& done, float seconds) {
        for (float t = 0; t < seconds; t += kFrame) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // The play button, then the first tap of the round.
    void StartRound() {
        const engine::Vec2 play = ScreenPointOf("PlayButton");
        Tap(play.x, play.y);
        Seconds(0.3f);
        FirstTap();
        ASSERT_TRUE(S::GameController_->_gameStarted_);
    }
    // Starts a round and waits until the first archer (the middle one) has its bow ready.
    EnemyController2_& FirstReadyArcher() {
        engine::SceneObject* middle = spawner()._deactivatedEnemyList_.at(3);
        StartRound();
        EnemyController2_& archer = Of(middle);
        EXPECT_TRUE(StepUntil([&] { return archer.GetBowStatus_(); }, 4));
        return archer;
    }
    static bool InState(const EnemyController2_& archer, int layer, const char* state) {
        return archer._bowBaseAnim_->GetCurrentAnimatorStateInfo(layer).IsName(state);
    }
    // Level-up texts playing over this archer.
    int LevelUpTextsOver(const EnemyController2_& archer) {
        const engine::Vec3 spot = archer.GetScoreTextSpawn()->position();
        int n = 0;
        for (engine::SceneObject* text : S::ObjectPooler_->poolDictionary_.at("EnemyLevelUpText")) {
            const auto* animator = text->GetComponent<engine::Animator>();
            const bool playing = text->activeSelf() && animator->GetCurrentAnimatorStateInfo(0).IsName("LevelUpShow");
            // A dying archer shakes, so the spot moves a little; archers stand 2.7 units apart.
            n += playing && std::fabs(text->transform().position().x - spot.x) < 0.5f ? 1 : 0;
        }
        return n;
    }
};

// Animator layers of the archer's controller.
constexpr int kBodyLayer = 0;
constexpr int kBowLayer = 2;

TEST_F(Archers, TheMiddleArcherRisesFirstReadiesItsBowAndShootsEveryCycle) {
    ASSERT_EQ(spawner()._deactivatedEnemyList_.size(), 7u);
    engine::SceneObject* middle = spawner()._deactivatedEnemyList_[3];
    const float restHeight = middle->transform().localPosition().y;
    ASSERT_LT(restHeight, EnemyController2_::kRestHeight);
    StartRound();
    Seconds(1.05f);
    ASSERT_EQ(spawner()._activatedEnemyList_, std::vector<engine::SceneObject*>{middle});
    EnemyController2_& archer = Of(middle);
    // Rising: not ready, so an egg would not kill it.
    EXPECT_TRUE(InState(archer, kBodyLayer, "Rise"));
    EXPECT_FALSE(archer.KillEnemy_());
    EXPECT_EQ(Plays("Audio/EnemyActiveSound"), 0);
    Seconds(1.0f);
    EXPECT_GE(middle->transform().localPosition().y, EnemyController2_::kRestHeight);
    EXPECT_EQ(Plays("Audio/EnemyActiveSound"), 1);
    ASSERT_TRUE(StepUntil([&] { return archer.GetBowStatus_(); }, 2));
    for (engine::SceneObject* waiting : spawner()._deactivatedEnemyList_) {
        EXPECT_FLOAT_EQ(waiting->transform().localPosition().y, restHeight) << waiting->name();
    }

    // Reload 2 s, load, 0.7 s, shoot; again and again.
    Seconds(2.1f);
    EXPECT_TRUE(InState(archer, kBowLayer, "Loaded"));
    EXPECT_EQ(Plays("Audio/ArrowShootSound"), 0);
    Seconds(0.65f);
    EXPECT_EQ(Plays("Audio/ArrowShootSound"), 1);
    Seconds(2.7f);
    EXPECT_EQ(Plays("Audio/ArrowShootSound"), 2);
    // The bow keeps pointing at the bird.
    EXPECT_LT(AngleGap(archer._bowTransform_->eulerAngles().z,
                       AngleTo(archer._bowTransform_->position(), bird()._playerTransform->position().x,
                               bird()._playerTransform->position().y)),
              0.5f);
}

TEST_F(Archers, ABowTurnedTheWrongWaySwingsOverTheTopInsteadOfJumping) {
    EnemyController2_& archer = FirstReadyArcher();
    engine::Transform& body = *archer._enemyTransform;
    engine::Transform& bow = *archer._bowTransform_;
    const struct {
        float bowAngle, archerX, birdX;
        bool swings;
        float aimX;  // where a bow that does not swing points
    } rows[] = {
        {30, 0, 1.5f, true, 0},       {30, 0, 0.9f, false, 0.9f},   {300, 0, -1.5f, true, 0},
        {300, 2, -1, true, 0},        {300, -2, 7.7f, true, 0},     {300, -2, 7.5f, false, 7.5f},
        {30, 2, -7.7f, true, 0},      {30, 2, -7.5f, false, -7.5f}, {30, -2, 1, true, 0},
        {150, 2, -7.7f, false, 11.5f},  // never swings between 90 and 270; the image across the right edge
        {180, -5, 5, false, -14.2f},  // the bird's image across the left edge is nearer
        {180, -5, 4.5f, false, 4.5f}, {180, 0.5f, 9, false, 9},  // near the middle: always the bird itself
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "bow " << r.bowAngle << ", archer " << r.archerX << ", bird " << r.birdX);
        if (Running(archer.LookAtPlayerRoutine_)) archer.StopRoutine(archer.LookAtPlayerRoutine_);
        archer.LookAtPlayerRoutine_ = {};
        const engine::Vec3 at = body.position();
        body.SetPosition({r.archerX, at.y, at.z});
        bow.SetEulerAngles({0, 0, r.bowAngle});
        PlaceBird(r.birdX);
        Frames(1);
        EXPECT_EQ(Running(archer.LookAtPlayerRoutine_), r.swings);
        if (!r.swings) {
            EXPECT_LT(AngleGap(bow.eulerAngles().z, AngleTo(bow.position(), r.aimX, 2)), 0.05f);
        }
    }
}

TEST_F(Archers, ASmoothSnapCallsBackWhenCloseEnoughOrWhenTheRoundStops) {
    EnemyController2_& archer = FirstReadyArcher();
    const EnemyMovementScript_& movement = *S::EnemyMovementScript_;
    engine::Transform& bow = *archer._bowTransform_;
    PlaceBird(0, 3);
    bow.SetEulerAngles({0, 0, 90});
    archer.LookAtPlayerRoutine_ = archer.StartRoutine(movement.SmoothlySnapToPlayer_(20, bow, *bird()._playerTransform));
    Frames(3);
    ASSERT_TRUE(Running(archer.LookAtPlayerRoutine_));
    // A second snap toward a bow already on target ends at once and calls back.
    movement.PointTowardsPlayer_(*bird()._playerTransform, bow);
    const engine::RoutineHandle atOnce = archer.StartRoutine(movement.SmoothlySnapToPlayer_(20, bow, *bird()._playerTransform));
    EXPECT_TRUE(atOnce.finished());
    EXPECT_TRUE(archer.LookAtPlayerRoutine_.empty());

    bow.SetEulerAngles({0, 0, 90});
    archer.LookAtPlayerRoutine_ = archer.StartRoutine(movement.SmoothlySnapToPlayer_(20, bow, *bird()._playerTransform));
    S::GameController_->_gameStarted_ = false;
    Frames(1);
    EXPECT_TRUE(archer.LookAtPlayerRoutine_.empty());
}

TEST_F(Archers, TurningUpOrDownLandsOnExactlyUprightOrDownright) {
    const EnemyMovementScript_& movement = *S::EnemyMovementScript_;
    engine::Transform& bow = *Of(spawner()._deactivatedEnemyList_[0])._bowTransform_;
    const struct {
        bool up;
        float from;
        float lowest, highest;  // the angles it passes through on the way (0 to highest when lowest > highest)
        float end;
        int frames;  // at 200 degrees per second
    } cases[] = {
        {true, 30, 0, 30, 0, 9},          // turns right
        {true, 300, 300, 360, 0, 18},     // turns left
        {true, 0, 0, 0, 0, 0},            // already upright
        {false, 31, 180, 31, 180, 64},    // right, through upright, on round
        {false, 200, 180, 200, 180, 6},   // right, down to 180
        {false, 0, 180, 180, 180, 0},     // jumps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.up ? "up from " : "down from ") << c.from);
        bow.SetEulerAngles({0, 0, c.from});
        const engine::RoutineHandle turn =
            S::EnemyMovementScript_->StartRoutine(c.up ? movement.RotateUp_(20, bow) : movement.RotateDown_(20, bow));
        int frames = 0;
        while (!turn.finished() && frames < 120) {
            const float z = bow.eulerAngles().z;
            const bool onPath = c.lowest <= c.highest ? z >= c.lowest && z <= c.highest : z >= c.lowest || z <= c.highest;
            // The last step may go past the end for one frame before the angle is set.
            EXPECT_TRUE(onPath || AngleGap(z, c.end) <= 200.0f * kFrame) << z;
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(bow.eulerAngles().z, c.end);
        EXPECT_NEAR(frames, c.frames, 1);
    }
}

TEST_F(Archers, MovingStopsExactlyAtTheHeight) {
    // A child the archer's animations leave alone.
    engine::Transform& archer = *Of(spawner()._deactivatedEnemyList_[0]).GetScoreTextSpawn();
    const engine::Vec3 start = archer.position();
    const engine::RoutineHandle move =
        S::EnemyMovementScript_->StartRoutine(S::EnemyMovementScript_->MoveEnemy_(2, archer, start.y + 1.3f));
    float last = start.y;
    int frames = 0;
    while (!move.finished() && frames < 120) {
        Frames(1);
        ++frames;
        EXPECT_GE(archer.position().y, last);
        last = archer.position().y;
    }
    EXPECT_NEAR(frames, 39, 1);  // 1.3 units at 2 per second
    EXPECT_EQ(archer.position().y, start.y + 1.3f);
    EXPECT_EQ(archer.position().x, start.x);
}

TEST_F(Archers, AKilledArcherRaisesItsBowFallsApartAndQueuesAgainAfterItsDeath) {
    EnemyController2_& archer = FirstReadyArcher();
    engine::SceneObject* self = &archer.object();
    const int kills = S::KillCountController_->GetKillCount_();
    archer._bowTransform_->SetEulerAngles({0, 0, 60});
    ASSERT_TRUE(archer.KillEnemy_());
    EXPECT_FALSE(archer.KillEnemy_());
    EXPECT_FALSE(archer.GetBowStatus_());
    // In neither list while dying.
    EXPECT_EQ(spawner().GetNumberOfActiveEnemies_(), 0);
    EXPECT_EQ(std::count(spawner()._deactivatedEnemyList_.begin(), spawner()._deactivatedEnemyList_.end(), self), 0);
    EXPECT_EQ(S::KillCountController_->GetKillCount_(), kills + 1);
    EXPECT_TRUE(bird()._playerAnimator_->GetBool("PlayerKilledEnemy"));

    Seconds(0.4f);  // 60 degrees at 200 per second; then the broken cart shakes the upright bow with it
    EXPECT_EQ(archer._bowTransform_->localEulerAngles().z, 0.0f);
    Frames(2);
    EXPECT_TRUE(InState(archer, kBodyLayer, "Broken"));
    Seconds(2.0f);
    EXPECT_TRUE(InState(archer, kBodyLayer, "Sink"));
    EXPECT_EQ(std::count(spawner()._deactivatedEnemyList_.begin(), spawner()._deactivatedEnemyList_.end(), self), 0);
    Seconds(2.0f);
    EXPECT_EQ(spawner()._deactivatedEnemyList_.back(), self);
    EXPECT_LT(self->transform().localPosition().y, EnemyController2_::kRestHeight);
    EXPECT_TRUE(archer._enemyDeathController_.empty());
    // The shots stopped with the kill.
    const int shots = Plays("Audio/ArrowShootSound");
    Seconds(1);
    EXPECT_EQ(Plays("Audio/ArrowShootSound"), shots);
}

TEST_F(Archers, AKillWhileAnArrowIsLoadedHidesTheArrowAndNoShotFollows) {
    EnemyController2_& archer = FirstReadyArcher();
    Seconds(2.2f);  // reloaded, the arrow on the bow
    std::vector<engine::SceneObject*> loaded;
    for (engine::Transform* child : archer._bowTransform_->children()) {
        if (child->object().CompareTag("Arrow") && child->object().activeSelf()) loaded.push_back(&child->object());
    }
    ASSERT_EQ(loaded.size(), 1u);
    engine::SceneObject* arrow = loaded[0];
    const int shots = Plays("Audio/ArrowShootSound");
    ASSERT_TRUE(archer.KillEnemy_());
    Seconds(1);
    // It turns up with the bow, unfired, until the cart has fallen apart.
    EXPECT_TRUE(arrow->activeSelf());
    EXPECT_EQ(arrow->transform().parent(), archer._bowTransform_);
    ASSERT_TRUE(StepUntil([&] { return !arrow->activeSelf(); }, 2.5f));
    EXPECT_TRUE(arrow->GetComponent<engine::RigidBody2D>()->isKinematic());
    EXPECT_EQ(Plays("Audio/ArrowShootSound"), shots);
}

TEST_F(Archers, ThreeStagesAtThirteenTwentyFiveAndThirtySevenSecondsThenAFreshStartAfterDeath) {
    EnemyController2_& archer = FirstReadyArcher();
    const float baseForce = archer.GetShootForce_();
    ASSERT_FLOAT_EQ(baseForce, 563);
    const struct {
        int second;
        const char* sound;
        EnemyUpgradeScript_::UpgradeFlags flags;
        float force;
        bool fast, veryFast;
        const char* look;
    } stages[] = {{13, "Audio/EnemyUpgrade1Sound", {true, false, false}, 663, false, false, "Level1"},
                  {25, "Audio/EnemyUpgrade2Sound", {true, true, false}, 663, true, false, "Level2"},
                  {37, "Audio/EnemyUpgrade3Sound", {true, true, true}, 863, true, true, "Level3"}};
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.second);
        const auto flags = [&] {
            return EnemyUpgradeScript_::UpgradeFlags{archer._firstUpgradeSet_, archer._secondUpgradeSet_, archer._thirdUpgradeSet_};
        };
        const EnemyUpgradeScript_::UpgradeFlags before = flags();
        ASSERT_TRUE(StepUntil([&] { return !(flags() == before); }, 14));
        // The stage starts in the very frame whose whole alive seconds pass the stage time.
        EXPECT_EQ(archer._aliveTimerSeconds, stage.second);
        EXPECT_LT(archer._aliveTimer_ - engine::Time::deltaTime(), static_cast<float>(stage.second));
        EXPECT_TRUE(flags() == stage.flags);
        EXPECT_EQ(Plays(stage.sound), 1);
        Seconds(0.2f);
        EXPECT_FALSE(InState(archer, 1, stage.look));
        Seconds(0.1f);
        EXPECT_TRUE(InState(archer, 1, stage.look));
        EXPECT_FLOAT_EQ(archer.GetShootForce_(), stage.force);
        EXPECT_EQ(archer._isFastShootRate_, stage.fast);
        EXPECT_EQ(archer._isVeryFastShootRate_, stage.veryFast);
        EXPECT_EQ(LevelUpTextsOver(archer), 1);
    }
    // The third stage stops the alive time.
    const float alive = archer._aliveTimer_;
    Seconds(1);
    EXPECT_FLOAT_EQ(archer._aliveTimer_, alive);

    ASSERT_TRUE(archer.KillEnemy_());
    EXPECT_FLOAT_EQ(archer._aliveTimer_, 0);
    EXPECT_FLOAT_EQ(archer.GetShootForce_(), baseForce);
    EXPECT_FALSE(archer._isFastShootRate_ || archer._isVeryFastShootRate_);
    EXPECT_FALSE(archer._firstUpgradeSet_ || archer._secondUpgradeSet_ || archer._thirdUpgradeSet_);
}

// Remote stage times out of order: the second and third below the first.
class ArchersWithStageTimesOutOfOrder : public Archers {
protected:
    void SetUp() override {
        remoteConfig.SetInt("FirstEnemyUpgradeTime", 3);
        remoteConfig.SetInt("SecondEnemyUpgradeTime", 1);
        remoteConfig.SetInt("ThirdEnemyUpgradeTime", 2);
        Archers::SetUp();
    }
};

TEST_F(ArchersWithStageTimesOutOfOrder, StagesStillComeOneTwoThreeAFrameApart) {
    EnemyController2_& archer = FirstReadyArcher();
    ASSERT_TRUE(StepUntil([&] { return archer._firstUpgradeSet_; }, 5));
    // Not a second after the first stage time this once: the second stage's time, long passed,
    // lets the check through, and the first stage not yet reached is the one that starts.
    EXPECT_EQ(archer._aliveTimerSeconds, 3);
    EXPECT_FALSE(archer._secondUpgradeSet_);
    Frames(1);
    EXPECT_TRUE(archer._secondUpgradeSet_);
    EXPECT_FALSE(archer._thirdUpgradeSet_);
    Frames(1);
    EXPECT_TRUE(archer._thirdUpgradeSet_);
    for (const char* sound : {"Audio/EnemyUpgrade1Sound", "Audio/EnemyUpgrade2Sound", "Audio/EnemyUpgrade3Sound"}) {
        EXPECT_EQ(Plays(sound), 1) << sound;
    }
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(archer.GetShootForce_(), 863);
    EXPECT_TRUE(archer._isFastShootRate_ && archer._isVeryFastShootRate_);
    EXPECT_TRUE(InState(archer, 1, "Level3"));
}

TEST_F(Archers, AKillBetweenTheBurstAndTheStageStillGetsTheStagesEffect) {
    EnemyController2_& archer = FirstReadyArcher();
    ASSERT_TRUE(StepUntil([&] { return archer._firstUpgradeSet_; }, 14));
    ASSERT_TRUE(archer.KillEnemy_());
    EXPECT_FLOAT_EQ(archer.GetShootForce_(), 563);
    Seconds(0.3f);
    // The stage belongs to the shared upgrade component: its effect lands after the death reset.
    EXPECT_FLOAT_EQ(archer.GetShootForce_(), 663);
    EXPECT_FALSE(archer._firstUpgradeSet_);
    EXPECT_EQ(LevelUpTextsOver(archer), 1);
}

TEST_F(Archers, AnArcherStillRisingWhenTheRoundEndsFinishesItsActivationAndPauses) {
    engine::SceneObject* middle = spawner()._deactivatedEnemyList_.at(3);
    StartRound();
    Seconds(1.5f);
    EnemyController2_& archer = Of(middle);
    ASSERT_TRUE(Running(archer._activateBowRoutine_));
    S::GameController_->GameOver_();
    Seconds(1);
    // The rise and its sound complete; the snap ends at once, the bow is ready for one frame and
    // then paused: up, not shooting, still counted as active.
    EXPECT_EQ(Plays("Audio/EnemyActiveSound"), 1);
    EXPECT_TRUE(archer._activateBowRoutine_.empty());
    EXPECT_FALSE(archer.GetBowStatus_());
    EXPECT_EQ(archer._bowTransform_->eulerAngles().z, 0.0f);
    EXPECT_EQ(spawner()._activatedEnemyList_, std::vector<engine::SceneObject*>{middle});
    Seconds(3);
    EXPECT_EQ(Plays("Audio/ArrowShootSound"), 0);
}

TEST_F(Archers, ARoundEndRaisesTheBowsAndAContinueReadiesThemWithoutASecondRise) {
    EnemyController2_& archer = FirstReadyArcher();
    engine::SceneObject* self = &archer.object();
    PlaceBird(4, 2);
    Seconds(1);
    const float risen = self->transform().localPosition().y;
    S::GameController_->GameOver_();
    Frames(1);
    EXPECT_FALSE(archer.GetBowStatus_());
    EXPECT_EQ(spawner()._activatedEnemyList_, std::vector<engine::SceneObject*>{self});
    Seconds(1);
    EXPECT_EQ(archer._bowTransform_->eulerAngles().z, 0.0f);
    const int shots = Plays("Audio/ArrowShootSound");
    const float alive = archer._aliveTimer_;
    Seconds(5);
    EXPECT_EQ(Plays("Audio/ArrowShootSound"), shots);
    EXPECT_FLOAT_EQ(archer._aliveTimer_, alive);

    S::GameController_->ContinueGameCoin_();
    Seconds(2.2f);
    ASSERT_FALSE(S::GameController_->_gameStarted_);
    const int rises = Plays("Audio/EnemyActiveSound");
    PlaceBird(4, 2);
    FirstTap();
    PlaceBird(4, 2);
    ASSERT_TRUE(S::GameController_->_gameStarted_);
    // Straight into the swing toward the bird, with no rise.
    Frames(1);
    EXPECT_TRUE(Running(archer.LookAtPlayerRoutine_));
    EXPECT_FALSE(InState(archer, kBodyLayer, "Rise"));
    ASSERT_TRUE(StepUntil([&] { return archer.GetBowStatus_(); }, 1));
    EXPECT_FLOAT_EQ(self->transform().localPosition().y, risen);
    EXPECT_EQ(Plays("Audio/EnemyActiveSound"), rises);
    // It goes on from the alive time it had.
    EXPECT_GE(archer._aliveTimer_, alive);
    Seconds(2.8f);
    EXPECT_GT(Plays("Audio/ArrowShootSound"), shots);
}

}  // namespace
