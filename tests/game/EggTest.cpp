// The egg button, the egg stock and falling eggs with their twins across the wrap edge, on the game
// scene as built.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "RealRoundFixture.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextField.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/pickups/EggButtonScript_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/Egg_.h"
#include "game/pickups/KillCountController_.h"
#include "game/scoring/ScoreController_.h"
#include "game/ui/UIController_.h"

namespace {

using engine::Vec3;

// SetUp leaves a test in a round that has already started. The tests then steer by placing the
// bird, giving eggs and stepping frames, and read results through the registry S.
class Eggs : public RealRound {
protected:
    void SetUp() override {
        LaunchGame();
        StartRound();
    }
    EggCountController_& stock() { return *S::EggCountController_; }
    ScoreController_& score() { return *S::ScoreControllerScript_; }
    engine::Animator* hud() { return AnimatorOf(&S::GameUI_->object()); }
    // The two eggs of the last drop: the primary first.
    std::pair<engine::SceneObject*, engine::SceneObject*> LastPair() {
        // Relies on the pool moving a handed-out egg to the back of its ring, and on the twin
        // being taken after the primary. Call it right after a drop, because a later drop changes
        // the last two entries.
        const auto& ring = S::ObjectPooler_->poolDictionary_.at("Egg");
        return {ring[ring.size() - 2], ring[ring.size() - 1]};
    }
    Egg_& EggOf(engine::SceneObject* o) { return *o->GetComponent<Egg_>(); }
    // Drops an egg from a bird placed so that the egg falls onto x, from height y, and waits until
    // it has hit something.
    engine::SceneObject* DropOnto(float x, float y = 1.0f) {
        // With the bird moving right, the egg leaves 0.8 behind it and 0.3 below. Holding the bird
        // at (x + 0.8, y + 0.3) therefore starts the egg at exactly (x, y).
        stock().SetEggCount_(1);
        HoldBird({x + 0.8f, y + 0.3f, 0}, true);
        Frames(1);
        // EXPECT is used because the ASSERT macros cannot be used in a function that returns a
        // value. After a refused click the code goes on with whatever pair is last in the pool.
        EXPECT_TRUE(Click("EggButton"));
        engine::SceneObject* egg = LastPair().first;
        // The limit of 180 frames turns an egg that hits nothing into a failed check instead of an
        // endless loop.
        for (int i = 0; i < 180 && !EggOf(egg)._hasEggCollided_; ++i) Frames(1);
        EXPECT_TRUE(EggOf(egg)._hasEggCollided_);
        HoldBird({x, 4.6f, 0}, true);
        // The egg is still a pooled object. Read its state soon, since a splatted egg goes back to
        // the pool within a second and its collision flag is cleared.
        return egg;
    }
    engine::SceneObject* DropOnto(engine::SceneObject* archer) { return DropOnto(archer->transform().position().x); }
    // An archer standing up out of the ground without having been activated: it cannot be killed.
    engine::SceneObject* StandUpIdleArcher(const char* name) {
        engine::SceneObject* archer = Find(name);
        // Playing the state directly on the animator bypasses the archer's controller, so the
        // archer is visible and can be hit but was not made ready for a kill.
        AnimatorOf(archer)->Play("Up");
        Frames(2);
        return archer;
    }
};

// One drop: where the bird is and which way it heads, then the x expected for the egg and for its
// twin.
struct DropCase {
    float birdX;
    bool movingRight;
    float primaryX;
    float cloneX;
};

class DropPlaces : public Eggs, public ::testing::WithParamInterface<DropCase> {};

// The bird's height of 1.5 less the drop offset of 0.3 gives the expected 1.2. The stock starts
// with one egg, so a successful drop must leave 0 in both the count and the text.
TEST_P(DropPlaces, TheEggLeavesBehindAndBelowTheBirdAndItsTwinIsOneStripAway) {
    const DropCase c = GetParam();
    stock().SetEggCount_(1);
    HoldBird({c.birdX, 1.5f, 0}, c.movingRight);
    Frames(1);
    ASSERT_TRUE(Click("EggButton"));
    auto [primary, clone] = LastPair();
    ASSERT_TRUE(primary->activeSelf());
    ASSERT_TRUE(clone->activeSelf());
    EXPECT_NEAR(primary->transform().position().x, c.primaryX, 1e-4f);
    EXPECT_NEAR(primary->transform().position().y, 1.2f, 1e-4f);
    EXPECT_NEAR(clone->transform().position().x, c.cloneX, 1e-4f);
    EXPECT_EQ(EggOf(primary)._cloneEgg_, clone);
    EXPECT_EQ(EggOf(clone)._originalEgg_, primary);
    // A kinematic body does not fall by itself, so the twin's motion has to come from following
    // the primary.
    EXPECT_TRUE(clone->GetComponent<engine::RigidBody2D>()->isKinematic());
    EXPECT_EQ(stock().GetEggCount_(), 0);
    EXPECT_EQ(S::EggCountText_->text(), "0");
    EXPECT_EQ(Plays("Audio/EggDropSound"), 1);
    // The primary falls straight down from rest; the twin keeps its place one strip away.
    Seconds(0.4f);
    const Vec3 p = primary->transform().position();
    EXPECT_NEAR(p.x, c.primaryX, 1e-3f);
    EXPECT_LT(p.y, 0.6f);
    // The twin sits 19.2 to the right of a primary at negative x and 19.2 to the left otherwise.
    // Its height gets a loose tolerance of 0.2 because the twin can trail the falling primary by a
    // frame.
    EXPECT_NEAR(clone->transform().position().x, p.x < 0 ? p.x + 19.2f : p.x - 19.2f, 1e-3f);
    EXPECT_NEAR(clone->transform().position().y, p.y, 0.2f);
}

// Moving right from 9.0 gives 9.0 - 0.8 = 8.2, with the twin at 8.2 - 19.2 = -11.0. Moving left
// from 0.5 gives 0.5 + 0.8 = 1.3, with the twin at -17.9, so the side of the twin follows the
// egg's position and not the bird's heading.
INSTANTIATE_TEST_SUITE_P(BothEdges, DropPlaces,
                         ::testing::Values(DropCase{9.0f, true, 8.2f, -11.0f}, DropCase{-9.0f, false, -8.2f, 11.0f},
                                           DropCase{0.5f, false, 1.3f, -17.9f}));

TEST_F(Eggs, TheLastEggIsSpentAndTheNextPressIsRefused) {
    stock().SetEggCount_(1);
    EXPECT_EQ(S::EggCountText_->text(), "1");
    Frames(1);
    EXPECT_TRUE(InState(hud(), "EggCountPop"));
    ASSERT_TRUE(Click("EggButton"));
    Frames(1);
    ASSERT_TRUE(Click("EggButton"));
    Frames(1);
    EXPECT_EQ(stock().GetEggCount_(), 0);
    // One drop activates two objects, the primary and its twin. A second drop slipping through
    // would make four.
    EXPECT_EQ(ActiveCopies("Egg").size(), 2u);
    EXPECT_EQ(Plays("Audio/EggDropSound"), 1);
    EXPECT_EQ(Plays("Audio/NotEnoughCoinsSound"), 1);
    EXPECT_TRUE(InState(hud(), "EggCountEmpty"));
}

TEST_F(Eggs, APressWhilePausedDoesNothing) {
    stock().SetEggCount_(2);
    engine::Time::SetTimeScale(0);
    // The script is called directly, so the pause check under test is the one inside DropEgg_ and
    // not a button that refuses presses.
    S::EggButtonScript_->DropEgg_();
    EXPECT_EQ(stock().GetEggCount_(), 2);
    EXPECT_TRUE(ActiveCopies("Egg").empty());
    // With no egg left to drop, a paused press must also skip the refusal sound, which shows that
    // the pause is checked before the stock.
    stock().SetEggCount_(-2);
    S::EggButtonScript_->DropEgg_();
    EXPECT_EQ(Plays("Audio/EggDropSound"), 0);
    EXPECT_EQ(Plays("Audio/NotEnoughCoinsSound"), 0);
    // The time scale is static state that outlives the test body, so it is put back to normal
    // speed.
    engine::Time::SetTimeScale(1);
}

TEST_F(Eggs, AnEggOnTheGroundSplatsOnceBreaksTheStreakAndBothEggsGoBackToThePool) {
    // The streak starts above zero so that its reset to 0 can be seen.
    score()._killStreak_ = 3;
    stock().SetEggCount_(1);
    HoldBird({9.0f, 0, 0}, true);
    Frames(1);
    ASSERT_TRUE(Click("EggButton"));
    auto [primary, clone] = LastPair();
    for (int i = 0; i < 120 && !EggOf(primary)._hasEggCollided_; ++i) Frames(1);
    ASSERT_TRUE(EggOf(primary)._hasEggCollided_);
    EXPECT_EQ(score().GetKillStreak_(), 0);
    // Body and collider are already off in the frame of the hit, so the primary cannot report a
    // second contact while its splat plays.
    EXPECT_FALSE(primary->GetComponent<engine::RigidBody2D>()->simulated());
    EXPECT_FALSE(primary->GetComponent<engine::Collider2D>()->enabled());
    Frames(3);
    // The twin reaches the ground a frame later; the pair still splats only once.
    EXPECT_EQ(Plays("Audio/EggSplatSound"), 1);
    EXPECT_TRUE(InState(AnimatorOf(primary), "EggSplat"));
    EXPECT_TRUE(InState(AnimatorOf(clone), "EggSplat"));
    Seconds(0.8f);
    EXPECT_FALSE(primary->activeSelf());
    EXPECT_FALSE(clone->activeSelf());
    // The link and the collision flag must be cleared on return, since the same object is handed
    // out again for a later drop.
    EXPECT_EQ(EggOf(primary)._cloneEgg_, nullptr);
    EXPECT_FALSE(EggOf(primary)._hasEggCollided_);
    EXPECT_EQ(Plays("Audio/EggSplatSound"), 1);
}

TEST_F(Eggs, AnEggOnAnArcherThatIsNotReadyBreaksTheStreakAndShowsNoKillText) {
    engine::SceneObject* archer = StandUpIdleArcher("Archer4");
    score()._killStreak_ = 2;
    const int killScore = score()._killScore_;
    stock().SetEggCount_(1);
    // The egg falls along x = 0.8 - 0.8 = 0. The height check further down confirms that the
    // archer stopped it before the ground did.
    HoldBird({0.8f, 1.0f, 0}, true);
    Frames(1);
    ASSERT_TRUE(Click("EggButton"));
    auto [primary, clone] = LastPair();
    for (int i = 0; i < 120 && !EggOf(primary)._hasEggCollided_; ++i) Frames(1);
    ASSERT_TRUE(EggOf(primary)._hasEggCollided_);
    EXPECT_GT(primary->transform().position().y, -4.0f) << "the egg landed on the archer, not on the ground";
    EXPECT_EQ(score().GetKillStreak_(), 0);
    EXPECT_EQ(score()._killScore_, killScore);
    EXPECT_EQ(Plays("Audio/EggSplatSound"), 1);
    // All five pools are checked, so a text of the wrong level is caught as well as the third one
    // that would follow a streak of 2.
    for (const char* pool : {"KillStreak1Text", "KillStreak2Text", "KillStreak3Text", "KillStreak4Text", "KillStreak5Text"}) {
        EXPECT_TRUE(ActiveCopies(pool).empty()) << pool;
    }
    EXPECT_TRUE(archer->activeSelf());
    EXPECT_EQ(S::KillCountController_->GetKillCount_(), 0);
}

TEST_F(Eggs, ContactsWithAnythingButArchersAndTheGroundLeaveTheEggFalling) {
    // A ledge on the ground's layer, tagged as something else, in the egg's way.
    engine::SceneObject* ledge = run().world().CreateObject("Ledge");
    // The layer lets the egg collide with the ledge physically, while the tag is what must keep
    // the egg from treating it as ground.
    ledge->SetLayer(engine::Layers::NameToLayer("Ground"));
    ledge->SetTag("Cloud");
    ledge->transform().SetPosition({3.2f, -1.0f, 0});
    ledge->AddComponent<engine::BoxCollider2D>()->SetSize({2, 0.4f});
    stock().SetEggCount_(1);
    // Moving left, the bird drops the egg at 2.4 + 0.8 = 3.2, the centre of the ledge.
    HoldBird({2.4f, 1.0f, 0}, false);
    Frames(1);
    ASSERT_TRUE(Click("EggButton"));
    engine::SceneObject* primary = LastPair().first;
    // An egg resting near -0.52 uses up the 120 frames, while one that fell through the ledge
    // leaves the loop early and fails the height check.
    for (int i = 0; i < 120 && primary->transform().position().y > -0.6f; ++i) Frames(1);
    Seconds(0.3f);
    // It came to rest on the ledge, still whole and under physics.
    EXPECT_NEAR(primary->transform().position().y, -0.52f, 0.05f);
    EXPECT_FALSE(EggOf(primary)._hasEggCollided_);
    EXPECT_TRUE(primary->GetComponent<engine::RigidBody2D>()->simulated());
    EXPECT_TRUE(primary->GetComponent<engine::Collider2D>()->enabled());
    EXPECT_EQ(Plays("Audio/EggSplatSound"), 0);
}

TEST_F(Eggs, KillsInARowScoreMoreAndShowTheirStreakTextsUpToTheFifth) {
    ArchersOnlyByHand();
    // Running totals, not points per kill: the steps are 10, 20, 30, 40, 50 and 50 again, because
    // the sixth kill is paid at the fifth level.
    const struct {
        const char* text;
        int points;
    } kills[] = {{"KillStreak1Text", 10}, {"KillStreak2Text", 30}, {"KillStreak3Text", 60},
                 {"KillStreak4Text", 100}, {"KillStreak5Text", 150}, {"KillStreak5Text", 200}};
    int splats = 0;
    for (const auto& kill : kills) {
        engine::SceneObject* archer = RiseArcher();
        ASSERT_TRUE(ControllerOf(archer).GetBowStatus_());
        // The fifth text is expected twice in a row and the first copy may still be showing, so
        // the check counts one more than before instead of exactly one.
        const int shownBefore = static_cast<int>(ActiveCopies(kill.text).size());
        DropOnto(archer);
        EXPECT_EQ(score()._killScore_, kill.points) << kill.text;
        EXPECT_EQ(Plays("Audio/EggSplatSound"), ++splats);
        // This has to stop the test on failure, because the next line takes the last element of a
        // list that could be empty.
        ASSERT_EQ(static_cast<int>(ActiveCopies(kill.text).size()), shownBefore + 1) << kill.text;
        engine::SceneObject* text = ActiveCopies(kill.text).back();
        const engine::Vec3 spawn = archer->transform().Find("ScoreTextSpawn")->position();
        EXPECT_NEAR(text->transform().position().x, spawn.x, 1e-3f);
        EXPECT_NEAR(text->transform().position().y, spawn.y, 1e-3f);
        Frames(1);
        EXPECT_TRUE(InState(AnimatorOf(text), "KillTextShow")) << kill.text;
        EXPECT_TRUE(InState(hud(), "ScorePop"));
        EXPECT_FALSE(ControllerOf(archer).GetBowStatus_());
        EXPECT_EQ(std::count(S::EnemySpawnerScript_->_activatedEnemyList_.begin(), S::EnemySpawnerScript_->_activatedEnemyList_.end(), archer), 0);
    }
    EXPECT_EQ(score().GetKillStreak_(), 5);
    // Kills by streak level: 10 + 20 + 30 + 40 + 2 * 50 = 200, the points added to the seconds
    // below.
    const std::map<std::uint8_t, std::uint32_t> levels{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}};
    EXPECT_EQ(score()._scoreDictionary_, levels);
    EXPECT_EQ(S::KillCountController_->GetKillCount_(), 6);
    Frames(2);
    EXPECT_EQ(score().GetCurrentScore_(), score()._gameTimerSeconds_ + 200);
}

TEST_F(Eggs, AnEggOnARisingArcherBreaksTheStreakAndTheArcherLivesOn) {
    ArchersOnlyByHand();
    DropOnto(RiseArcher());
    // One real kill first gives the streak something to lose.
    ASSERT_EQ(score().GetKillStreak_(), 1);
    engine::SceneObject* rising = RiseArcher(false);
    Seconds(0.5f);
    ASSERT_FALSE(ControllerOf(rising).GetBowStatus_());
    // The low start at -2.3 shortens the fall, so the egg arrives while the archer is still
    // rising.
    DropOnto(rising->transform().position().x, -2.3f);
    EXPECT_FALSE(ControllerOf(rising).GetBowStatus_()) << "the egg came too late: the archer was ready";
    EXPECT_EQ(score().GetKillStreak_(), 0);
    EXPECT_EQ(score()._killScore_, 10);
    EXPECT_TRUE(ActiveCopies("KillStreak2Text").empty());
    EXPECT_TRUE(ActiveCopies("KillStreak1Text").size() == 1u);
    Seconds(1.5f);
    EXPECT_TRUE(ControllerOf(rising).GetBowStatus_());
    EXPECT_EQ(S::KillCountController_->GetKillCount_(), 1);
}

TEST_F(Eggs, ThreeKillsAMissAndOneKillAreTalliedLevelByLevelAndPaidAndSaved) {
    ArchersOnlyByHand();
    for (int i = 0; i < 3; ++i) DropOnto(RiseArcher());
    DropOnto(1.37f);  // between two archers, onto the ground
    ASSERT_EQ(score().GetKillStreak_(), 0);
    DropOnto(RiseArcher());
    // The three kills give 10 + 20 + 30 = 60. The miss resets the streak, so the last kill earns
    // 10 again, making 70 with two kills at level one.
    ASSERT_EQ(score()._killScore_, 70);
    const int coinsBefore = DataController_::_playerCoins_;
    LetTheBirdFallToItsDeath();
    const int seconds = score()._gameTimerSeconds_;
    std::vector<int> shown;
    const engine::Button* restart = S::RestartButton_->GetComponent<engine::Button>();
    // The end-of-round buttons wait for the tally and the coins, then come back.
    for (int i = 0; i < 1800 && !(S::UIController_->isGameOverUIActivated_ && restart->interactable()); ++i) {
        Frames(1);
        // The leading zero lets an empty text parse as 0 instead of throwing, and does not change
        // other numbers: "070" is still 70.
        const int n = std::stoi("0" + S::GameOverScoreText_->text());
        if (shown.empty() || shown.back() != n) shown.push_back(n);
    }
    EXPECT_EQ(S::Plus10Text_->text(), "x2");
    EXPECT_EQ(S::Plus20Text_->text(), "x1");
    EXPECT_EQ(S::Plus30Text_->text(), "x1");
    EXPECT_EQ(S::Plus40Text_->text(), "x0");
    EXPECT_EQ(S::Plus50Text_->text(), "x0");
    // After the seconds: 20 in steps of 1, 20 in steps of 2, 30 in steps of 3.
    std::vector<int> kills;
    // For a round of 5 seconds this expects 6 to 25, then 27 to 45 by twos, then 48 to 75 by
    // threes. A skipped or doubled step makes the lists differ.
    for (int v = seconds + 1; v <= seconds + 20; ++v) kills.push_back(v);
    for (int v = seconds + 22; v <= seconds + 40; v += 2) kills.push_back(v);
    for (int v = seconds + 43; v <= seconds + 70; v += 3) kills.push_back(v);
    const auto at = std::find(shown.begin(), shown.end(), seconds);
    ASSERT_NE(at, shown.end());
    EXPECT_EQ(std::vector<int>(at + 1, shown.end()), kills);
    // Integer division: points short of a whole coin are not paid.
    const int paid = (seconds + 70) / ScoreController_::POINTS_PER_COIN;
    EXPECT_EQ(DataController_::_playerCoins_, coinsBefore + paid);
    // Loading the file afresh proves that the coins reached the disk and not just the static
    // field.
    EXPECT_EQ(PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data._playerCoins_, coinsBefore + paid);
}

}  // namespace
