// The computer player on the game scene as built: it gets from a first launch into a round through
// the real menus, gets out of the way of arrows that would hit a bird left to itself, drops eggs on
// ready archers and flies through pickups.
#include <cmath>
#include <functional>
#include <string>

#include "RealRoundFixture.h"
#include "engine/physics/RigidBody2D.h"
#include "game/data/DataController_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/KillCountController_.h"
#include "game/runs/Bot.h"
#include "game/services/InGameDialog.h"

namespace {

constexpr float kBotFrame = 1.0f / 60.0f;
constexpr float kArrowFall = 9.81f * Arrow_::kFlightGravityScale;

class BotPlays : public RealRound {
protected:
    runs::Bot bot;
    // The bot looks and taps before every frame, as the program runs it.
    bool PlayUntil(const std::function<bool()>& done, float seconds) {
        for (float t = 0; t < seconds; t += kBotFrame) {
            if (done()) return true;
            bot.Act(run().app());
            Frames(1);
        }
        return done();
    }
    void Play(float seconds) {
        PlayUntil([] { return false; }, seconds);
    }
    bool ArrowInBird() const {
        for (engine::SceneObject* arrow : S::ObjectPooler_->poolDictionary_.at("Arrow")) {
            const engine::Transform* parent = arrow->activeSelf() ? arrow->transform().parent() : nullptr;
            if (parent && &parent->object() == S::Player_) return true;
        }
        return false;
    }
    // From the main menu into a round, by the bot's own taps on the play button and the sky.
    void BotStartsARound() {
        ASSERT_TRUE(PlayUntil([] { return S::GameController_->_gameStarted_; }, 10));
    }
};

TEST_F(BotPlays, FromAFirstLaunchItTapsThroughConsentAndTutorialIntoARound) {
    LaunchBuiltContent("Game");
    ASSERT_FALSE(DataController_::_hasSeenConsentForm_);
    ASSERT_TRUE(PlayUntil([] { return S::GameController_->_gameStarted_; }, 30));
    EXPECT_TRUE(DataController_::_hasSeenConsentForm_);
    EXPECT_TRUE(DataController_::_userPrivacyConsent_);
    EXPECT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    EXPECT_EQ(bot.roundsPlayed(), 0);
}

// An arrow fired from below or falling from above, aimed at where the bird would be in half a second
// if nobody tapped: left alone the bird is hit, with the bot at the screen it gets away.
struct ArrowCase {
    const char* what;
    engine::Vec2 from;  // where the arrow starts, from where the bird will be
    bool botPlays;
};

class BotDodges : public BotPlays, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(BotDodges, AnArrowThatWouldHitABirdLeftToItself) {
    const ArrowCase& c = GetParam();
    LaunchGame();
    BotStartsARound();
    Play(0.3f);
    // Clear of archers: none has risen this early. A flap the bot asked for last is dropped.
    const engine::Vec2 p{-2.0f, 2.0f};
    const float speed = bird()._playerMovementSpeed_;
    HoldBird({p.x, p.y, 0}, true);
    bird()._playerClicked = false;
    bird()._playerRB_->SetVelocity({speed, 1.0f});
    const float t = 0.5f;
    const engine::Vec2 target{p.x + speed * t, p.y + 1.0f * t - 0.5f * 9.81f * t * t};
    const engine::Vec2 start = target + c.from;
    // The launch that puts the arrow's tip on the target after t seconds.
    engine::Vec2 v{(target.x - start.x) / t, (target.y - start.y + 0.5f * kArrowFall * t * t) / t};
    const engine::Vec2 atHit{v.x, v.y - kArrowFall * t};
    const engine::Vec2 tip = atHit / std::sqrt(atHit.x * atHit.x + atHit.y * atHit.y) * 0.6f;
    v = {(target.x - tip.x - start.x) / t, (target.y - tip.y - start.y + 0.5f * kArrowFall * t * t) / t};
    const float launch = std::sqrt(v.x * v.x + v.y * v.y);
    const float angle = std::atan2(-v.x, v.y) * 57.29578f;
    engine::SceneObject* arrow = S::ObjectPooler_->SpawnFromPool("Arrow", {start.x, start.y, 0}, {0, 0, angle});
    ASSERT_NE(arrow, nullptr);
    Arrow_& a = *arrow->GetComponent<Arrow_>();
    a.SetShootforce_(launch / 0.02f);
    a.FireArrow_();
    if (c.botPlays) {
        Play(1.5f);
        EXPECT_TRUE(bird()._isPlayerAlive_);
        EXPECT_FALSE(ArrowInBird());
    } else {
        Seconds(1.0f);
        EXPECT_FALSE(bird()._isPlayerAlive_);
        EXPECT_TRUE(ArrowInBird()) << "the scenario must be a real hit";
    }
}

INSTANTIATE_TEST_SUITE_P(Arrows, BotDodges,
                         ::testing::Values(ArrowCase{"BelowAheadAlone", {4.0f, -4.5f}, false},
                                           ArrowCase{"BelowAheadBot", {4.0f, -4.5f}, true},
                                           ArrowCase{"BelowBehindAlone", {-4.5f, -4.0f}, false},
                                           ArrowCase{"BelowBehindBot", {-4.5f, -4.0f}, true},
                                           ArrowCase{"AboveAlone", {1.0f, 5.0f}, false},
                                           ArrowCase{"AboveBot", {1.0f, 5.0f}, true}),
                         [](const ::testing::TestParamInfo<ArrowCase>& test) { return std::string(test.param.what); });

TEST_F(BotPlays, DropsEggsOnAReadyArcherAndKillsIt) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    LaunchGame();
    BotStartsARound();
    const EnemySpawner_& spawner = *S::EnemySpawnerScript_;
    ASSERT_TRUE(PlayUntil([&] {
        return !spawner._activatedEnemyList_.empty() &&
               spawner._activatedEnemyList_.front()->GetComponent<EnemyController2_>()->GetBowStatus_();
    }, 5));
    S::EggCountController_->SetEggCount_(3);
    const int eggs = S::EggCountController_->GetEggCount_();
    ASSERT_TRUE(PlayUntil([] { return S::KillCountController_->GetKillCount_() > 0; }, 12));
    EXPECT_LT(S::EggCountController_->GetEggCount_(), eggs);
    EXPECT_TRUE(bird()._isPlayerAlive_);
}

TEST_F(BotPlays, FliesThroughAnEggTokenAheadAtAnotherHeight) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    LaunchGame();
    BotStartsARound();
    Play(0.3f);
    const engine::Vec3 at = S::Player_->transform().position();
    const bool right = bird()._isMovingRight_;
    const float height = at.y > 2.5f ? 1.0f : 3.8f;
    engine::SceneObject* token = S::ObjectPooler_->SpawnFromPool("EggToken", {at.x + (right ? 5.0f : -5.0f), height, 1}, {0, 0, 0});
    ASSERT_NE(token, nullptr);
    const int eggs = S::EggCountController_->GetEggCount_();
    EXPECT_TRUE(PlayUntil([&] { return !token->activeSelf(); }, 4)) << "the token was not collected";
    EXPECT_EQ(S::EggCountController_->GetEggCount_(), eggs + 1);
}

TEST_F(BotPlays, AtTheEndOfARoundItReportsItAndWaitsOrPlaysOn) {
    LaunchGame();
    BotStartsARound();
    Play(0.2f);
    bird().SetPlayerStatus_(false);
    bird().InitiateGameOver();
    ASSERT_TRUE(PlayUntil([&] { return bot.roundEnded(); }, 1));
    EXPECT_EQ(bot.roundsPlayed(), 1);
    EXPECT_EQ(bot.lastRound().round, 1);
    EXPECT_GT(bot.lastRound().seconds, 0.0f);
    bot.SetPlayOn(false);
    ASSERT_TRUE(PlayUntil([&] { return bot.waitingAfterRound(); }, 15));
    Play(2);
    EXPECT_FALSE(S::GameController_->_gameStarted_) << "told to stop, the bot leaves the end screen alone";
    bot.SetPlayOn(true);
    EXPECT_TRUE(PlayUntil([] { return S::GameController_ && S::GameController_->_gameStarted_; }, 15));
}

// A dialog over the screen takes every tap: the review prompt comes up as a round begins, after a
// good one. The bot answers it with the button that declines or closes, then starts the round.
TEST_F(BotPlays, AnswersADialogOverTheScreenAndGoesOnIntoTheRound) {
    LaunchGame();
    S::GameController_->StartGame_();
    Frames(2);
    ASSERT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    std::string chosen;
    ASSERT_NE(InGameDialog::Open("Enjoying Flapstrike?", {"A rating helps other players find the game."},
                                 {{"Rate it", [&] { chosen = "Rate it"; }}, {"Not now", [&] { chosen = "Not now"; }}}),
              nullptr);
    ASSERT_TRUE(PlayUntil([] { return InGameDialog::Current() == nullptr; }, 5)) << "the dialog is still up";
    EXPECT_EQ(chosen, "Not now");
    EXPECT_TRUE(PlayUntil([] { return S::GameController_->_gameStarted_; }, 10));
}

}  // namespace
