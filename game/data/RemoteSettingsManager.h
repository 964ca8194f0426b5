/*
 * Holds two parallel sets of public fields, the built-in defaults and the current values, on a
 * component reached through a static pointer. The current values start at zero and become usable
 * only once OnCreate has run the fetch, which takes each from the service or from its matching
 * default. Code that reads them earlier sees zeros, not defaults.
 */
#pragma once
// The gameplay tuning values, read once per launch from the remote configuration service with a
// built-in default for every key the service does not hold. One instance lives for the whole run.
#include <cstdint>

#include "engine/core/Component.h"

class RemoteSettingsManager : public engine::Component {
    ENGINE_COMPONENT(RemoteSettingsManager)
public:
    // Built-in defaults.
    float DefaultEnemyShootForce_ = 563.0f;
    float DefaultEnemyMoveSpeed_ = 2.0f;
    float DefaultEnemyRotationSpeed_ = 20.0f;
    float DefaultFastEnemySpawnRate_ = 3.5f;
    float DefaultSlowEnemySpawnRate_ = 5.5f;
    int DefaultIncreaseEnemySpawnRateTime_ = 40;
    // Byte-sized, as is its current value, so a default must lie within 0 to 255; a remote answer
    // outside that range wraps.
    std::uint8_t DefaultInterstitialAdRate_ = 5;
    std::uint8_t DefaultIncreaeAdRateThreshold_ = 10;
    float DefaultPlayerMovementSpeed_ = 3.5f;
    int DefaultEggSpawnTime_ = 7;
    int DefaultEggSpawnRate_ = 5;
    int DefaultLightningEggSpawnRate_ = 35;
    int DefaultEnemiesRequiredForLightningEgg_ = 3;
    int DefaultFirstEnemyUpgradeTime_ = 12;
    int DefaultSecondEnemyUpgradeTime_ = 24;
    int DefaultThirdEnemyUpgradeTime_ = 36;
    float DefaultEnemyBaseShootRate_ = 0.7f;
    float DefaultEnemyFastShootRate_ = 1.0f;
    float DefaultEnemyVeryFastShootRate_ = 1.5f;
    bool DefaultIsPlayerInvulnerable_ = false;
    bool DefaultAdsTesting = false;
    int DefaultGamesPlayedForDoubleCoins = 2;

    // Current values.
    float EnemyShootForce_ = 0;
    // A new setting needs three things kept together: a default above, a current value here and a
    // line in FetchRemoteSettings_, without which it stays at zero.
    float EnemyMoveSpeed_ = 0;
    float EnemyRotationSpeed_ = 0;
    float FastEnemySpawnRate_ = 0;
    float SlowEnemySpawnRate_ = 0;
    int IncreaseEnemySpawnRateTime_ = 0;
    std::uint8_t InterstitialAdRate_ = 0;
    float PlayerMovementSpeed_ = 0;
    int EggSpawnTime_ = 0;
    int EggSpawnRate_ = 0;
    int LightningEggSpawnRate_ = 0;
    int EnemiesRequiredForLightningEgg_ = 0;
    int FirstEnemyUpgradeTime_ = 0;
    int SecondEnemyUpgradeTime_ = 0;
    int ThirdEnemyUpgradeTime_ = 0;
    float EnemyBaseShootRate_ = 0;
    float EnemyFastShootRate_ = 0;
    float EnemyVeryFastShootRate_ = 0;
    std::uint8_t IncreaeAdRateThreshold_ = 0;
    bool IsPlayerInvulnerable_ = false;
    bool IsAdsTesting = false;
    int GamesPlayedForDoubleCoins = 0;

    static RemoteSettingsManager* _instance_;
    // Null until the first OnCreate and again after that instance's OnDestroy, so callers outside
    // that span must check it.
    static RemoteSettingsManager* Instance() { return _instance_; }

    // Reads every key once, in table order.
    void FetchRemoteSettings_();

    void OnCreate() override;
    void OnDestroy() override;
};
