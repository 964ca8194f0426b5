// Object pools, pickup spawn points and the archer spawner on the game scene.
#include <set>
#include <string>

#include "GameSceneFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody2D.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/Collectable_.h"
#include "game/player/PlayerControls_.h"

namespace {

using S = StoredComponents_;

// Each test gets its own launched game scene, two frames in, and reaches the pools and the spawner
// through the registry's static pointers, which are filled only once the scene is up.
class Pools : public GameSceneFixture {
protected:
    void SetUp() override {
        // The player's state has to be prepared before the launch that reads it.
        PlayerPastFirstLaunch();
        Launch();
        Frames(2);
    }
    ObjectPooler_& pooler() { return *S::ObjectPooler_; }
};

TEST_F(Pools, EveryPoolHoldsItsHiddenCopiesWithTheirComponents) {
    const std::pair<const char*, std::size_t> sizes[] = {
        {"Arrow", 300}, {"EggToken", 13}, {"LightningEggToken", 13}, {"Coin", 13}, {"FlapAirAnimation", 40},
        {"ArrowAirAnimation", 40}, {"EnemyLevelUpText", 5}, {"KillStreak1Text", 3}, {"KillStreak5Text", 5},
        {"Egg", 30}, {"Cloud3", 3}, {"GameOverCoin", 200}};
    for (const auto& [tag, size] : sizes) {
        // The size is asserted rather than expected, because front() on an empty pool would be
        // undefined behaviour.
        ASSERT_EQ(pooler().poolDictionary_.at(tag).size(), size) << tag;
        EXPECT_FALSE(pooler().poolDictionary_.at(tag).front()->activeSelf()) << tag;
    }
    // Twelve of the 17 pools are sized above; this total covers the other five.
    EXPECT_EQ(pooler().pools_.size(), 17u);
    EXPECT_NE(pooler().poolDictionary_.at("Arrow").front()->GetComponent<Arrow_>(), nullptr);
    EXPECT_NE(pooler().poolDictionary_.at("Coin").front()->GetComponent<Collectable_>(), nullptr);
}

TEST_F(Pools, APoolIsARingAndTheOldestArrowIsTakenOverWhenAllAreOut) {
    std::set<engine::SceneObject*> seen;
    engine::SceneObject* first = nullptr;
    // 300 draws match the size of the Arrow pool, so 300 different pointers mean that no copy came
    // round early. Draw 301 then has to give back the arrow of draw 0.
    for (int i = 0; i < 300; ++i) {
        engine::SceneObject* a = pooler().SpawnFromPool("Arrow", {1, 2, 0}, {0, 0, 90});
        if (i == 0) first = a;
        seen.insert(a);
    }
    EXPECT_EQ(seen.size(), 300u);
    engine::SceneObject* again = pooler().SpawnFromPool("Arrow", {-3, 4, 0}, {0, 0, 45});
    EXPECT_EQ(again, first);
    // The arrow was still out when it was taken over, so being active does not keep a copy from
    // being reused. Its position and angle must be those of the latest call, not the ones from the
    // loop.
    EXPECT_TRUE(again->activeSelf());
    EXPECT_FLOAT_EQ(again->transform().position().x, -3);
    EXPECT_NEAR(again->transform().eulerAngles().z, 45, 1e-3f);
}

TEST_F(Pools, AnArrowThatLostItsBodyNeverComesBack) {
    engine::SceneObject* head = pooler().poolDictionary_.at("Arrow").front();
    run().world().Destroy(head->GetComponent<engine::RigidBody2D>());
    // The destroyed body gets a frame to disappear before the pool is asked again.
    Frames(1);
    engine::SceneObject* taken = pooler().SpawnFromPool("Arrow", {0, 0, 0}, {0, 0, 0});
    EXPECT_NE(taken, head);
    // The arrow without a body is dropped for good while the one handed out stays counted in the
    // ring: 300 - 1 = 299.
    EXPECT_EQ(pooler().poolDictionary_.at("Arrow").size(), 299u);
}

TEST_F(Pools, AnUnknownTagGivesNothing) { EXPECT_EQ(pooler().SpawnFromPool("Dragon", {0, 0, 0}, {0, 0, 0}), nullptr); }

TEST_F(Pools, SpawnPointsComeOutOnceEachInAShuffledOrderAndReturnedOnesQueueLast) {
    SpawnPointManager_& points = *S::SpawnPointManager_;
    std::set<std::string> names;
    std::vector<engine::SceneObject*> taken;
    // A null result marks the empty queue and ends the loop. Five names in the set and five
    // pointers in the list together show that no point came out twice.
    while (engine::SceneObject* p = points.GetSpawnPointFromQueue_()) {
        names.insert(p->name());
        taken.push_back(p);
    }
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_EQ(points.GetSpawnPointFromQueue_(), nullptr);
    // Index 3 goes back before index 1, so the checks below tell first in, first out apart from
    // the original order.
    points.AddSpawnPointToQueue_(taken[3]);
    points.AddSpawnPointToQueue_(taken[1]);
    EXPECT_EQ(points.GetSpawnPointFromQueue_(), taken[3]);
    EXPECT_EQ(points.GetSpawnPointFromQueue_(), taken[1]);
}

TEST_F(Pools, TheFirstArcherIsTheMiddleOneAndLaterOnesAreQueuedAtTheEnd) {
    EnemySpawner_& spawner = *S::EnemySpawnerScript_;
    ASSERT_EQ(spawner._deactivatedEnemyList_.size(), 7u);
    // Index 3 is the middle of the seven entries 0 to 6. The pointer is kept now because spawning
    // takes the archer out of this list.
    engine::SceneObject* middle = spawner._deactivatedEnemyList_[3];
    spawner.SpawnEnemy_();
    ASSERT_EQ(spawner._activatedEnemyList_.size(), 1u);
    EXPECT_EQ(spawner._activatedEnemyList_[0], middle);
    EXPECT_EQ(spawner._deactivatedEnemyList_.size(), 6u);
    spawner.SpawnEnemy_();
    spawner.SpawnEnemy_();
    // The active list is in order of activation, and a request for two returns its first two
    // entries.
    EXPECT_EQ(spawner.GetActiveEnemies_(2), std::vector<engine::SceneObject*>(spawner._activatedEnemyList_.begin(),
                                                                               spawner._activatedEnemyList_.begin() + 2));
    // Asking for more than are active is allowed and gives just the three there are.
    EXPECT_EQ(spawner.GetActiveEnemies_(5).size(), 3u);
    // Leaving the active list and joining the inactive one are two separate calls, and both are
    // needed to recycle an archer.
    spawner.RemoveEnemyFromActivatedList_(middle);
    spawner.AddEnemyToDeactivatedList_(middle);
    EXPECT_EQ(spawner._deactivatedEnemyList_.back(), middle);
    EXPECT_EQ(spawner.GetNumberOfActiveEnemies_(), 2);
}

TEST_F(Pools, ARoundActivatesAnArcherOneSecondAfterTheFirstTapThenAtTheSlowInterval) {
    S::GameController_->StartGame_();
    Tap(kWidth * 0.75f, kHeight * 0.6f);
    S::PlayerControlsScript_->SetPlayerGravity_(0);  // the bird stays up, the round goes on
    // Time since the tap runs 0.9, 1.1, 6.4 and 6.7 s. The first archer is due at 1 s and the
    // second at 1 + 5.5 = 6.5 s, so each pair of checks brackets one activation.
    Seconds(0.9f);
    EXPECT_EQ(S::EnemySpawnerScript_->GetNumberOfActiveEnemies_(), 0);
    Seconds(0.2f);
    EXPECT_EQ(S::EnemySpawnerScript_->GetNumberOfActiveEnemies_(), 1);
    Seconds(5.3f);  // the built-in slow interval is 5.5 s
    EXPECT_EQ(S::EnemySpawnerScript_->GetNumberOfActiveEnemies_(), 1);
    Seconds(0.3f);
    EXPECT_EQ(S::EnemySpawnerScript_->GetNumberOfActiveEnemies_(), 2);
}

}  // namespace
