/*
 * Checks how the tuning values are fetched from a remote config service, here a fake that records
 * each lookup. The values are read as the component is added, so a test sets the fake up first and
 * can check the fields right after. The first component becomes the shared instance and survives
 * scene changes; a later one fetches nothing and removes its own object.
 */
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "game/data/RemoteSettingsManager.h"
#include "platform/Services.h"
#include "platform/fakes/FakeRemoteConfig.h"

namespace {
class RemoteSettings : public ::testing::Test {
protected:
    // Member order matters: the services point at the config and the run uses the services.
    // Destruction goes in reverse, so the run ends while both still exist.
    platform::FakeRemoteConfig config;
    platform::ScopedServices services{[this] {
        platform::ServiceSet s;
        s.remoteConfig = &config;
        return s;
    }()};
    engine::HeadlessRun run;
};
}  // namespace

TEST_F(RemoteSettings, EmptyServiceGivesEveryDefaultInTableOrder) {
    auto* r = run.world().CreateObject("Remote")->AddComponent<RemoteSettingsManager>();
    EXPECT_EQ(RemoteSettingsManager::Instance(), r);
    EXPECT_FLOAT_EQ(r->EnemyShootForce_, 563.0f);
    EXPECT_EQ(r->IncreaseEnemySpawnRateTime_, 40);
    EXPECT_EQ(r->InterstitialAdRate_, 5);
    EXPECT_EQ(r->IncreaeAdRateThreshold_, 10);
    EXPECT_FLOAT_EQ(r->EnemyVeryFastShootRate_, 1.5f);
    EXPECT_FALSE(r->IsPlayerInvulnerable_);
    EXPECT_EQ(r->GamesPlayedForDoubleCoins, 2);
    using T = platform::FakeRemoteConfig::LookupType;
    const std::vector<platform::FakeRemoteConfig::Lookup> expected = {
        {"EnemyShootForce", T::Float}, {"EnemyMoveSpeed", T::Float}, {"EnemyRotationSpeed", T::Float},
        {"FastEnemySpawnRate", T::Float}, {"SlowEnemySpawnRate", T::Float}, {"IncreaseEnemySpawnRateTime", T::Int},
        {"InterstitialAdRate", T::Int}, {"PlayerMovementSpeed", T::Float}, {"EggSpawnTime", T::Int},
        {"EggSpawnRate", T::Int}, {"LightningEggSpawnRate", T::Int}, {"EnemiesRequiredForLightningEgg", T::Int},
        {"FirstEnemyUpgradeTime", T::Int}, {"SecondEnemyUpgradeTime", T::Int}, {"ThirdEnemyUpgradeTime", T::Int},
        {"IncreaeAdRateThreshold", T::Int}, {"EnemyBaseShootRate", T::Float}, {"EnemyFastShootRate", T::Float},
        {"EnemyVeryFastShootRate", T::Float}, {"PlayerInvulnerable", T::Bool}, {"AdsTesting", T::Bool},
        {"GamesPlayedForDoubleCoins", T::Int}};
    // Comparing the whole list pins the names, the types and the order of all 22 lookups, and
    // shows that none is made twice.
    EXPECT_EQ(config.Lookups(), expected);
}

TEST_F(RemoteSettings, ByteValuesKeepTheLowEightBits) {
    config.SetInt("InterstitialAdRate", 300);
    config.SetInt("IncreaeAdRateThreshold", -1);
    config.SetBool("PlayerInvulnerable", true);
    auto* r = run.world().CreateObject("Remote")->AddComponent<RemoteSettingsManager>();
    // 300 does not fit in a byte: 300 - 256 = 44. In the same way -1 wraps to 255.
    EXPECT_EQ(r->InterstitialAdRate_, 44);
    EXPECT_EQ(r->IncreaeAdRateThreshold_, 255);
    EXPECT_TRUE(r->IsPlayerInvulnerable_);
}

TEST_F(RemoteSettings, ALaterCopyDestroysItsObjectAndKeepsTheFirstValues) {
    config.SetFloat("EnemyMoveSpeed", 4.0);
    auto* first = run.world().CreateObject("Remote")->AddComponent<RemoteSettingsManager>();
    EXPECT_TRUE(first->object().isSurvivor());
    // The new value is set after the first fetch, so a 9 in either component would betray a second
    // one.
    config.SetFloat("EnemyMoveSpeed", 9.0);
    auto* second = run.world().CreateObject("Remote2")->AddComponent<RemoteSettingsManager>();
    EXPECT_FLOAT_EQ(second->EnemyMoveSpeed_, 0.0f);  // never fetched
    // The duplicate's object is still there until the world steps, which is why its field could be
    // read above.
    run.Step();
    EXPECT_EQ(run.world().Find("Remote2"), nullptr);
    EXPECT_EQ(RemoteSettingsManager::Instance(), first);
    EXPECT_FLOAT_EQ(first->EnemyMoveSpeed_, 4.0f);
}
