// A whole round on the game scene as built, flown by taps alone: the bird goes after the egg tokens
// and the coin as they appear, bombs ready archers with its eggs, then falls; the tally must pay what
// the round earned, and the save must hold it.
#include <cmath>
#include <string>
#include <vector>

#include "RealRoundFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/enemies/Arrow_.h"
#include "game/pickups/EggButtonScript_.h"
#include "game/pickups/LightningFunctions_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/KillCountController_.h"
#include "game/scoring/ScoreController_.h"
#include "game/ui/UIController_.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class RoundScenario : public RealRound {
protected:
    // Taps in the sky steer the bird: a tap flaps it up toward that side of the screen.
    void TapSide(bool right) { Tap(right ? kWidth * 0.75f : kWidth * 0.25f, kHeight * 0.55f); }
    void TapOn(std::string_view element) {
        const Vec2 p = ScreenPointOf(element);
        Tap(p.x, p.y);
    }
    // The way to x across the wrap edge when that is shorter.
    static float WrappedGap(float from, float to) {
        float dx = to - from;
        if (dx > 9.6f) dx -= 19.2f;
        if (dx < -9.6f) dx += 19.2f;
        return dx;
    }
    // One step of flight toward a point: flap when below it and sinking, or to turn toward it.
    void FlyToward(Vec2 target) {
        const Vec3 p = S::Player_->transform().position();
        const Vec2 v = bird()._playerRB_->velocity();
        const float dx = WrappedGap(p.x, target.x);
        const bool wantRight = dx > 0;
        const bool wrongWay = (v.x > 0) != wantRight && std::fabs(dx) > 1.0f;
        if ((p.y < target.y - 0.2f && v.y < 0) || (wrongWay && p.y < target.y + 1.0f)) {
            TapSide(wantRight);
        } else {
            Frames(1);
        }
    }
    std::vector<engine::SceneObject*> ReadyArchers() {
        std::vector<engine::SceneObject*> out;
        for (engine::SceneObject* a : S::EnemySpawnerScript_->_activatedEnemyList_) {
            if (ControllerOf(a).GetBowStatus_()) out.push_back(a);
        }
        return out;
    }
    float RoundTime() { return S::ScoreControllerScript_->_gameTimer_; }
    PlayerData OnDisk() { return PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data; }
};

TEST_F(RoundScenario, TokensCoinsAndKillsOfARoundAreTalliedPaidAndSaved) {
    remoteConfig.SetBool("PlayerInvulnerable", true);  // arrows miss; the ground still kills
    LaunchGame(7);
    TapOn("PlayButton");
    Seconds(0.3f);
    TapSide(true);
    ASSERT_TRUE(S::GameController_->_gameStarted_);

    std::vector<float> tokensAt;
    std::vector<float> coinsAt;
    int tokensShown = 0;
    int coinsShown = 0;
    int eggsCollected = 0;
    int coinsCollected = 0;
    int drops = 0;
    int lastStock = 0;
    int lastCoins = DataController_::_playerCoins_;
    for (int frame = 0; frame < 60 * 60 && RoundTime() < 45; ++frame) {
        // What appeared since the last step, and what the bird took.
        const int tokens = static_cast<int>(ActiveCopies("EggToken").size());
        const int coins = static_cast<int>(ActiveCopies("Coin").size());
        const int stock = S::EggCountController_->GetEggCount_();
        if (stock > lastStock) eggsCollected += stock - lastStock;
        if (DataController_::_playerCoins_ > lastCoins) coinsCollected += DataController_::_playerCoins_ - lastCoins;
        if (tokens + (stock > lastStock ? stock - lastStock : 0) > tokensShown) tokensAt.push_back(RoundTime());
        if (coins + (DataController_::_playerCoins_ - lastCoins) > coinsShown) coinsAt.push_back(RoundTime());
        tokensShown = tokens;
        coinsShown = coins;
        lastStock = stock;
        lastCoins = DataController_::_playerCoins_;
        if (coinsCollected > 0 && S::KillCountController_->GetKillCount_() >= 2) break;

        const Vec3 p = S::Player_->transform().position();
        const std::vector<engine::SceneObject*> ready = ReadyArchers();
        if (!ActiveCopies("Coin").empty()) {
            const Vec3 c = ActiveCopies("Coin")[0]->transform().position();
            FlyToward({c.x, c.y});
        } else if (stock > 0 && !ready.empty()) {
            const float x = ready[0]->transform().position().x;
            // The egg leaves 0.8 behind the bird and falls straight down.
            const float eggX = p.x + (bird()._isMovingRight_ ? -0.8f : 0.8f);
            if (std::fabs(WrappedGap(eggX, x)) < 0.25f && p.y > -1.0f) {
                TapOn("EggButton");
                ++drops;
                lastStock = S::EggCountController_->GetEggCount_();
            } else {
                FlyToward({x, 0.5f});
            }
        } else if (!ActiveCopies("EggToken").empty()) {
            const Vec3 t = ActiveCopies("EggToken")[0]->transform().position();
            FlyToward({t.x, t.y});
        } else {
            FlyToward({p.x + (bird()._isMovingRight_ ? 2.0f : -2.0f), 1.5f});
        }
        ASSERT_TRUE(S::GameController_->_gameStarted_) << "the bird fell at " << RoundTime() << " s";
    }
    // Tokens at 7 s and then every 5 s; the coin at 25 s.
    ASSERT_GE(tokensAt.size(), 2u);
    for (std::size_t i = 0; i < tokensAt.size(); ++i) EXPECT_NEAR(tokensAt[i], 7.0f + 5.0f * static_cast<float>(i), 0.05f) << i;
    ASSERT_GE(coinsAt.size(), 1u);
    EXPECT_NEAR(coinsAt[0], 25.0f, 0.05f);
    EXPECT_GE(eggsCollected, 2);
    EXPECT_EQ(coinsCollected, 1);
    ScoreController_& score = *S::ScoreControllerScript_;
    EXPECT_GE(S::KillCountController_->GetKillCount_(), 2);
    EXPECT_GE(score._killScore_, 30) << "two kills in a row score 10 and then 20";
    EXPECT_GE(drops, 2);

    // No more taps: the bird falls and the round ends.
    for (int i = 0; i < 600 && S::GameController_->_gameStarted_; ++i) Frames(1);
    ASSERT_FALSE(S::GameController_->_gameStarted_);
    const int total = score._totalScore_;
    EXPECT_EQ(total, score._gameTimerSeconds_ + score._killScore_);
    const engine::Button* restart = S::RestartButton_->GetComponent<engine::Button>();
    for (int i = 0; i < 3600 && !(S::UIController_->isGameOverUIActivated_ && restart->interactable()); ++i) Frames(1);
    ASSERT_TRUE(restart->interactable());
    EXPECT_EQ(S::GameOverScoreText_->text(), std::to_string(total));
    const int earned = 7 + coinsCollected + total / ScoreController_::POINTS_PER_COIN;
    EXPECT_EQ(DataController_::_playerCoins_, earned);
    EXPECT_EQ(OnDisk()._playerCoins_, earned);
    EXPECT_EQ(OnDisk()._highScore_, total);
}

// Everything short-lived in motion at once when the scene is reloaded: loaded and flying arrows, a
// twin across the edge, markers off their arrow above the screen, eggs in the air, an archer dying,
// a lightning strike and a level-up under way. The next scene must start as a fresh one does.
TEST_F(RoundScenario, ARestartInTheThickOfARoundStartsTheNextSceneClean) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    remoteConfig.SetInt("FirstEnemyUpgradeTime", 0);
    LaunchGame();
    const std::size_t freshObjects = run().world().objectCount();
    StartRound();
    ArchersOnlyByHand();
    std::vector<engine::SceneObject*> archers;
    for (int i = 0; i < 4; ++i) archers.push_back(RiseArcher());
    Seconds(2.6f);  // arrows on the bows, the first ones fired, the archers levelling up
    engine::SceneObject* high = S::ObjectPooler_->SpawnFromPool("Arrow", {0, 6.5f, 0}, {0, 0, 0});
    engine::SceneObject* edge = S::ObjectPooler_->SpawnFromPool("Arrow", {9.3f, 1, 0}, {0, 0, -90});
    ASSERT_NE(high, nullptr);
    ASSERT_NE(edge, nullptr);
    edge->GetComponent<engine::RigidBody2D>()->SetKinematic(false);
    edge->GetComponent<engine::RigidBody2D>()->SetVelocity({0.5f, 0});
    S::EggCountController_->SetEggCount_(2);
    S::EggButtonScript_->DropEgg_();
    ASSERT_TRUE(ControllerOf(archers[0]).KillEnemy_());
    S::LightningFunctionsScript_->TriggerLightning_(2);
    Frames(3);
    ASSERT_EQ(high->GetComponent<Arrow_>()->_arrowMarkerTransform->parent(), nullptr) << "the marker shows off its arrow";
    ASSERT_NE(edge->GetComponent<Arrow_>()->_arrowCopy_, nullptr);

    DataController_::_restartHome = false;  // as the restart button leaves it
    S::GameController_->RestartGame_();
    Seconds(1.1f);  // the fade out, then the reload
    Frames(3);
    EXPECT_EQ(run().world().objectCount(), freshObjects);
    ASSERT_NE(S::ObjectPooler_, nullptr);
    for (const char* pool : {"Arrow", "Egg", "EggToken", "LightningEggToken", "Coin", "EnemyLevelUpText", "KillStreak1Text"}) {
        EXPECT_EQ(ActiveCopies(pool).size(), 0u) << pool;
    }
    EXPECT_EQ(S::ObjectPooler_->poolDictionary_.at("Arrow").size(), 300u);
    EXPECT_EQ(S::EnemySpawnerScript_->_deactivatedEnemyList_.size(), 7u);
    EXPECT_TRUE(S::EnemySpawnerScript_->_activatedEnemyList_.empty());
    EXPECT_EQ(S::EggCountController_->GetEggCount_(), 0);
    EXPECT_EQ(S::KillCountController_->GetKillCount_(), 0);

    // And it plays: the restarted round waits for its first tap, then the middle archer rises.
    ASSERT_FALSE(S::GameController_->_gameStarted_);
    Seconds(1.5f);  // the fade panel takes taps while the scene fades in
    TapSide(true);
    ASSERT_TRUE(S::GameController_->_gameStarted_);
    bird().SetPlayerGravity_(0);
    HoldBird({0, 2, 0}, true);
    Seconds(3.5f);
    ASSERT_EQ(S::EnemySpawnerScript_->_activatedEnemyList_.size(), 1u);
    EXPECT_TRUE(ControllerOf(S::EnemySpawnerScript_->_activatedEnemyList_[0]).GetBowStatus_());
}

}  // namespace
