// Egg tokens, lightning eggs and coins in the sky of the game scene as built: when and where they
// appear, what the bird gets for them, and the lightning that a lightning egg calls down.
#include <string>

#include "RealRoundFixture.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/CoinSpawner_.h"
#include "game/pickups/Collectable_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/EggSpawner_.h"
#include "game/pickups/KillCountController_.h"
#include "game/pickups/LightningFunctions_.h"
#include "game/scoring/ScoreController_.h"

namespace {

using engine::Vec3;

// Clear of every spawn point and of the archers below.
constexpr Vec3 kParking{9.0f, 4.6f, 0};

// The tests park the bird away from the pickups, let the round's clock or direct calls bring them
// out, and move the bird onto one when it is to be collected. Egg and coin spawners draw on the
// same queue of spawn points, so a pickup in the sky holds a point until it is taken.
class Pickups : public RealRound {
protected:
    // Set before the launch, so that archers cannot end a long round. Falling still kills the
    // bird, which some tests rely on. Launching is left to each test, because the number passed to
    // LaunchGame sets the coins it begins with.
    void SetUp() override { remoteConfig.SetBool("PlayerInvulnerable", true); }
    EggSpawner_& eggs() { return *S::EggSpawnerScript_; }
    SpawnPointManager_& points() { return *S::SpawnPointManager_; }
    int Shown(const char* pool) { return static_cast<int>(ActiveCopies(pool).size()); }
    engine::SceneObject* SpawnPointOf(engine::SceneObject* pickup) { return pickup->GetComponent<Collectable_>()->GetSpawnPoint_(); }
    // The archers the spawner counts as active, without starting them.
    void CountArchersUp(int n) {
        EnemySpawner_& spawner = *S::EnemySpawnerScript_;
        // The first n archers are copied, not moved, so they stand in both lists afterwards. n
        // must not exceed the number of deactivated archers.
        spawner._activatedEnemyList_.assign(spawner._deactivatedEnemyList_.begin(), spawner._deactivatedEnemyList_.begin() + n);
    }
    // Loads the file anew on each call, so it shows what was written and not what the game holds
    // in memory.
    PlayerData OnDisk() { return PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data; }
};

TEST_F(Pickups, TokensComeAfterSevenSecondsThenEveryFiveCoinsEvery25AndALightningEggOnceArchersCrowd) {
    LaunchGame();
    StartRound();
    // The parked bird takes nothing, so the counts below are the numbers of pickups spawned so
    // far.
    HoldBird(kParking, true);
    Seconds(6.9f);
    EXPECT_EQ(Shown("EggToken"), 0);
    // The waits add up to 7.1 s; each pair of checks brackets a due time by 0.1 s on either side.
    Seconds(0.2f);
    ASSERT_EQ(Shown("EggToken"), 1);
    engine::SceneObject* first = ActiveCopies("EggToken")[0];
    ASSERT_NE(SpawnPointOf(first), nullptr);
    EXPECT_EQ(first->transform().position(), SpawnPointOf(first)->transform().position());
    Seconds(4.8f);
    EXPECT_EQ(Shown("EggToken"), 1);
    Seconds(0.2f);
    EXPECT_EQ(Shown("EggToken"), 2);
    Seconds(12.8f);  // 24.9 s
    // Tokens were due at 7, 12, 17 and 22 s.
    EXPECT_EQ(Shown("EggToken"), 4);
    EXPECT_EQ(Shown("Coin"), 0);
    Seconds(0.2f);
    EXPECT_EQ(Shown("Coin"), 1);
    // 35 s in, with seven archers up, the pickup due at 37 s is a lightning egg, then tokens again.
    Seconds(12.0f);  // 37.1 s
    EXPECT_GT(S::EnemySpawnerScript_->GetNumberOfActiveEnemies_(), 3);
    // The tokens of 27 and 32 s make six; the pickup of 37 s went to the lightning egg and does
    // not count here.
    EXPECT_EQ(Shown("EggToken"), 6);
    ASSERT_EQ(Shown("LightningEggToken"), 1);
    // The time is kept in whole seconds of the round, hence the tolerance of one.
    EXPECT_NEAR(eggs()._lightningEggLastSpawn_, 37, 1);
    Seconds(5.0f);
    // The token of 42 s is the seventh: five seconds after the lightning egg the next one is not
    // yet due.
    EXPECT_EQ(Shown("EggToken"), 7);
    EXPECT_EQ(Shown("LightningEggToken"), 1);
    Seconds(8.0f);  // 50.1 s
    EXPECT_EQ(Shown("Coin"), 2);
}

// The state that the choice depends on: the round's second, the archers counted as active and the
// second of the last lightning egg, with the expected outcome.
struct LightningCase {
    int roundSeconds;
    int archersUp;
    int lastLightningEgg;
    bool lightning;
};

class LightningEggChoice : public Pickups, public ::testing::WithParamInterface<LightningCase> {};

TEST_P(LightningEggChoice, NeedsMoreThanThreeArchersUpAnd35SecondsSinceTheLastOne) {
    const LightningCase c = GetParam();
    LaunchGame();
    // The state is set by hand and the spawn called directly, so the choice is tested without
    // playing the round up to that second.
    CountArchersUp(c.archersUp);
    S::ScoreControllerScript_->_gameTimerSeconds_ = c.roundSeconds;
    eggs()._lightningEggLastSpawn_ = c.lastLightningEgg;
    eggs().SpawnEgg_();
    EXPECT_EQ(Shown("LightningEggToken"), c.lightning ? 1 : 0);
    EXPECT_EQ(Shown("EggToken"), c.lightning ? 0 : 1);
    // The time of the last lightning egg moves on only when one appears; a token leaves it as it
    // was.
    EXPECT_EQ(eggs()._lightningEggLastSpawn_, c.lightning ? c.roundSeconds : c.lastLightningEgg);
    // The very next pickup is a token again.
    eggs().SpawnEgg_();
    // After a lightning egg no seconds have passed since the last one, so the second pickup fails
    // the time rule and the count stays at one.
    EXPECT_EQ(Shown("LightningEggToken"), c.lightning ? 1 : 0);
}

// The cases sit on both sides of each limit: 35 and 34 s since the start, four archers and three,
// and with a last egg at 35 s, second 70 (35 s later) and second 69 (34 s later).
INSTANTIATE_TEST_SUITE_P(Rounds, LightningEggChoice,
                         ::testing::Values(LightningCase{35, 4, 0, true}, LightningCase{34, 4, 0, false},
                                           LightningCase{60, 3, 0, false}, LightningCase{69, 6, 35, false},
                                           LightningCase{70, 6, 35, true}));

TEST_F(Pickups, AContinuedRoundGetsItsFirstTokenFiveSecondsAfterTheFirstTap) {
    LaunchGame(20);
    StartRound();
    HoldBird(kParking, true);
    Seconds(20);
    // Due at 7, 12 and 17 s.
    EXPECT_EQ(Shown("EggToken"), 3);
    LetTheBirdFallToItsDeath();
    Seconds(8);
    S::GameController_->ContinueGameCoin_();
    // The round began with 20 coins and continuing costs 10.
    EXPECT_EQ(DataController_::_playerCoins_, 10);
    Seconds(2.2f);  // the fade out and in again
    // Continuing alone does not start the round again; this tap does, and the five seconds are
    // counted from it.
    Tap(kWidth * 0.7f, kHeight * 0.55f);
    ASSERT_TRUE(S::GameController_->_gameStarted_);
    bird().SetPlayerGravity_(0);
    HoldBird(kParking, true);
    // The tokens of the first part of the round are still there, unless the bird took one.
    const int left = Shown("EggToken");
    // Tokens missing from the sky must be in the egg count, so the sum stays three and shows that
    // continuing keeps both.
    EXPECT_EQ(left + S::EggCountController_->GetEggCount_(), 3);
    Seconds(4.9f);
    EXPECT_EQ(Shown("EggToken"), left);
    // Now 5.1 s after the tap: the continued part waits five seconds for its first token, not the
    // seven of a new round.
    Seconds(0.2f);
    EXPECT_EQ(Shown("EggToken"), left + 1);
}

TEST_F(Pickups, WithEveryPointTakenNothingAppearsUntilTheBirdCollectsAPickup) {
    LaunchGame();
    StartRound();
    HoldBird(kParking, true);
    // Thirteen tokens and one coin use up the fourteen spawn points, which the empty queue below
    // confirms.
    for (int i = 0; i < 13; ++i) eggs().SpawnEgg_();
    S::CoinSpawnerScript_->SpawnCoin_();
    ASSERT_EQ(Shown("EggToken"), 13);
    ASSERT_EQ(Shown("Coin"), 1);
    ASSERT_TRUE(points()._spawnPointQueue_.empty());
    eggs().SpawnEgg_();
    S::CoinSpawnerScript_->SpawnCoin_();
    EXPECT_EQ(Shown("Coin"), 1);
    // A token brought out without a free point would turn up here with a null point.
    for (engine::SceneObject* token : ActiveCopies("EggToken")) EXPECT_NE(SpawnPointOf(token), nullptr);
    engine::SceneObject* coin = ActiveCopies("Coin")[0];
    // Noted before the coin is taken, while it still holds its point.
    engine::SceneObject* freed = SpawnPointOf(coin);
    HoldBird(coin->transform().position(), true);
    Frames(3);
    // The bird must leave before the next spawn, because the new coin appears at this same point
    // and would be collected at once.
    HoldBird(kParking, true);
    EXPECT_FALSE(coin->activeSelf());
    ASSERT_EQ(points()._spawnPointQueue_.size(), 1u);
    S::CoinSpawnerScript_->SpawnCoin_();
    ASSERT_EQ(Shown("Coin"), 1);
    // The queue held just the freed point, so the new coin has to use it.
    EXPECT_EQ(SpawnPointOf(ActiveCopies("Coin")[0]), freed);
}

// One kind of pickup, whether the bird is alive when it touches it, and whether it should be
// taken.
struct CollectCase {
    const char* pool;
    bool birdAlive;
    bool collected;
};

class Collecting : public Pickups, public ::testing::WithParamInterface<CollectCase> {};

TEST_P(Collecting, TheBirdTakesWhatItFliesThroughAndADeadBirdOnlyCoins) {
    const CollectCase c = GetParam();
    LaunchGame(5);
    StartRound();
    HoldBird(kParking, true);
    const std::string pool = c.pool;
    if (pool == "Coin") {
        S::CoinSpawnerScript_->SpawnCoin_();
    } else {
        // At 40 s the time rule is met in both cases, so the number of archers alone decides: four
        // bring a lightning egg, none a token.
        CountArchersUp(pool == "LightningEggToken" ? 4 : 0);
        S::ScoreControllerScript_->_gameTimerSeconds_ = 40;
        eggs().SpawnEgg_();
    }
    ASSERT_EQ(Shown(c.pool), 1);
    engine::SceneObject* pickup = ActiveCopies(c.pool)[0];
    // Counted after the spawn, so a collected pickup should give exactly one point back.
    const std::size_t freePoints = points()._spawnPointQueue_.size();
    // Changes the bird's status without letting it fall, so it can still be held on the pickup.
    if (!c.birdAlive) bird().SetPlayerStatus_(false);
    HoldBird(pickup->transform().position(), true);
    Frames(3);
    HoldBird(kParking, true);
    EXPECT_EQ(pickup->activeSelf(), !c.collected);
    EXPECT_EQ(points()._spawnPointQueue_.size(), freePoints + (c.collected ? 1 : 0));
    const int got = c.collected ? 1 : 0;
    if (pool == "EggToken") {
        EXPECT_EQ(S::EggCountController_->GetEggCount_(), got);
        EXPECT_EQ(Plays("Audio/EggCollectionSound"), got);
    } else if (pool == "LightningEggToken") {
        // The routine handle converts to true while a strike is running, so it tells whether the
        // egg set one off.
        EXPECT_EQ(static_cast<bool>(S::LightningFunctionsScript_->LightningRoutine_), c.collected);
        EXPECT_EQ(InState(AnimatorOf(S::BackGround_), "Darkening"), c.collected);
    } else {
        // The round began with five coins, and one is added at the moment of collection.
        EXPECT_EQ(DataController_::_playerCoins_, 5 + got);
        EXPECT_EQ(Plays("Audio/CoinCollection"), got);
    }
}

// The coin is the one kind that a dead bird still takes.
INSTANTIATE_TEST_SUITE_P(Kinds, Collecting,
                         ::testing::Values(CollectCase{"EggToken", true, true}, CollectCase{"EggToken", false, false},
                                           CollectCase{"LightningEggToken", true, true},
                                           CollectCase{"LightningEggToken", false, false}, CollectCase{"Coin", true, true},
                                           CollectCase{"Coin", false, true}));

TEST_F(Pickups, ACoinCollectedDuringTheRoundIsInTheSaveAfterTheBirdDies) {
    LaunchGame(3);
    StartRound();
    HoldBird(kParking, true);
    S::CoinSpawnerScript_->SpawnCoin_();
    engine::SceneObject* coin = ActiveCopies("Coin")[0];
    HoldBird(coin->transform().position(), true);
    Frames(3);
    // Three coins at launch and one collected; the test then follows this four through the bird's
    // death to the file on disk.
    ASSERT_EQ(DataController_::_playerCoins_, 4);
    LetTheBirdFallToItsDeath();
    Seconds(6);
    EXPECT_EQ(DataController_::_playerCoins_, 4);
    EXPECT_EQ(OnDisk()._playerCoins_, 4);
}

TEST_F(Pickups, LightningWithNoReadyArcherOnlyDarkensAndLightsUpTheSkyAndIgnoresASecondEgg) {
    LaunchGame();
    LightningFunctions_& lightning = *S::LightningFunctionsScript_;
    engine::Animator* sky = AnimatorOf(S::BackGround_);
    // These archers are counted as active but were never raised, so none is ready and the strike
    // finds no target.
    CountArchersUp(3);
    lightning.TriggerLightning_(2);
    // The handle is kept so that later triggers can be told apart: an equal handle means the same
    // strike is still running, a different one a new strike.
    const engine::RoutineHandle strike = lightning.LightningRoutine_;
    ASSERT_TRUE(strike);
    Frames(1);
    EXPECT_TRUE(InState(sky, "Darkening"));
    lightning.TriggerLightning_(2);
    EXPECT_EQ(lightning.LightningRoutine_, strike);
    // The sky stays dark for about a second; with nobody to hit, the strike ends right after it.
    Seconds(1.05f);
    EXPECT_TRUE(InState(sky, "LightingUp"));
    EXPECT_FALSE(lightning.LightningRoutine_);
    EXPECT_EQ(Plays("Audio/Lightning_SoundFX"), 0);
    EXPECT_EQ(S::EnemySpawnerScript_->GetNumberOfActiveEnemies_(), 3);
    // The sky is clear again, and the next lightning egg strikes anew.
    Seconds(1.1f);
    EXPECT_TRUE(InState(sky, "Clear"));
    lightning.TriggerLightning_(2);
    // Triggering works again once the earlier routine has ended and cleared its handle.
    EXPECT_NE(lightning.LightningRoutine_, strike);
}

TEST_F(Pickups, ALightningEggStrikesTheTwoLongestActiveReadyArchersOneAfterTheOther) {
    LaunchGame();
    StartRound();
    HoldBird(kParking, true);
    ArchersOnlyByHand();
    // The order of rising matters: the archers join the active list in turn, and the strike takes
    // them from the front.
    engine::SceneObject* first = RiseArcher();
    engine::SceneObject* second = RiseArcher();
    engine::SceneObject* third = RiseArcher();
    engine::SceneObject* fourth = RiseArcher();
    for (engine::SceneObject* archer : {first, second, third, fourth}) ASSERT_TRUE(ControllerOf(archer).GetBowStatus_());
    ScoreController_& score = *S::ScoreControllerScript_;
    // Set above zero so that both a reset and an increase of the streak would show.
    score._killStreak_ = 2;
    const int killScore = score._killScore_;
    S::ScoreControllerScript_->_gameTimerSeconds_ = 40;
    // Four archers up at 40 s meet both conditions for a lightning egg.
    eggs().SpawnEgg_();
    ASSERT_EQ(Shown("LightningEggToken"), 1);
    HoldBird(ActiveCopies("LightningEggToken")[0]->transform().position(), true);
    Frames(1);
    HoldBird(kParking, true);
    engine::Animator* sky = AnimatorOf(S::BackGround_);
    EXPECT_TRUE(InState(sky, "Darkening"));
    // Times count from the collection. After 1 s of darkness each archer takes 1 s: the bolt with
    // its sound first, then half a second later the orb, by which time the archer is dead. So 1.1
    // s finds the first under the bolt and 2.1 s the second.
    const struct {
        float at;
        engine::SceneObject* struck;
        engine::SceneObject* dead;
        int sounds;
    } steps[] = {{1.1f, first, nullptr, 1}, {1.6f, first, first, 1}, {2.1f, second, first, 2}, {2.6f, second, second, 2}};
    float now = 0;
    for (const auto& step : steps) {
        // Seconds advances by a span, so the table's absolute times are turned into differences,
        // such as 1.6 - 1.1 = 0.5.
        Seconds(step.at - now);
        now = step.at;
        EXPECT_EQ(Plays("Audio/Lightning_SoundFX"), step.sounds) << step.at;
        // A step whose dead archer is the struck one has reached the orb; otherwise the bolt is
        // still on it.
        EXPECT_TRUE(InState(AnimatorOf(step.struck), step.dead == step.struck ? "Orb" : "Bolt")) << step.at;
        if (step.dead) {
            EXPECT_FALSE(ControllerOf(step.dead).GetBowStatus_()) << step.at;
        }
        // The two archers that rose last stay ready throughout, so the strike stops at two
        // targets.
        EXPECT_TRUE(ControllerOf(third).GetBowStatus_());
        EXPECT_TRUE(ControllerOf(fourth).GetBowStatus_());
    }
    EXPECT_TRUE(S::LightningFunctionsScript_->LightningRoutine_);
    // This makes 3.1 s, just past the 1 s of darkness and two archers at 1 s each.
    Seconds(0.5f);
    EXPECT_FALSE(S::LightningFunctionsScript_->LightningRoutine_);
    EXPECT_TRUE(InState(sky, "LightingUp"));
    // The dead have left the active list and the others keep their order.
    EXPECT_EQ(S::EnemySpawnerScript_->_activatedEnemyList_, (std::vector<engine::SceneObject*>{third, fourth}));
    // Lightning kills count, but score nothing and leave the streak alone.
    EXPECT_EQ(S::KillCountController_->GetKillCount_(), 2);
    EXPECT_EQ(score._killScore_, killScore);
    EXPECT_EQ(score.GetKillStreak_(), 2);
    EXPECT_EQ(Plays("Audio/Lightning_SoundFX"), 2);
}

TEST_F(Pickups, LightningSkipsAnArcherStillRisingWithoutWaiting) {
    LaunchGame();
    StartRound();
    HoldBird(kParking, true);
    ArchersOnlyByHand();
    engine::SceneObject* rising = RiseArcher(false);
    engine::SceneObject* ready = RiseArcher();
    ASSERT_TRUE(ControllerOf(ready).GetBowStatus_());
    // The rising archer is put first, so the strike comes to it before the ready one and has to
    // pass it over.
    S::EnemySpawnerScript_->_activatedEnemyList_ = {rising, ready};
    ControllerOf(rising).StopAllRoutines();  // held in its rise
    S::LightningFunctionsScript_->TriggerLightning_(2);
    // The ready archer dies at about 1.5 s, after the darkness and half a second of bolt. Had the
    // strike spent its usual second on the rising archer, it would still be alive here.
    Seconds(1.6f);
    EXPECT_FALSE(ControllerOf(ready).GetBowStatus_());
    EXPECT_EQ(Plays("Audio/Lightning_SoundFX"), 1);
    Seconds(0.5f);
    // 1 s of darkness and 1 s for the one ready archer: the strike is over after 2 s.
    EXPECT_FALSE(S::LightningFunctionsScript_->LightningRoutine_);
    // The skipped archer stays active and is not struck later.
    EXPECT_EQ(S::EnemySpawnerScript_->_activatedEnemyList_, std::vector<engine::SceneObject*>{rising});
}

}  // namespace
