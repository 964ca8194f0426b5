#pragma once
// The gameplay tuning values, read once per launch from the remote configuration service with a
// built-in default for every key the service does not hold. One instance lives for the whole run.
#include <cstdint>

#include "engine/core/Component.h"

// Every tuning value, in the order the keys are read:
// TUNING(type, current value, built-in default field, remote key, built-in default).
#define REMOTE_SETTINGS(TUNING)                                                                              \
    TUNING(float, EnemyShootForce_, DefaultEnemyShootForce_, "EnemyShootForce", 563.0f)                      \
    TUNING(float, EnemyMoveSpeed_, DefaultEnemyMoveSpeed_, "EnemyMoveSpeed", 2.0f)                           \
    TUNING(float, EnemyRotationSpeed_, DefaultEnemyRotationSpeed_, "EnemyRotationSpeed", 20.0f)              \
    TUNING(float, FastEnemySpawnRate_, DefaultFastEnemySpawnRate_, "FastEnemySpawnRate", 3.5f)               \
    TUNING(float, SlowEnemySpawnRate_, DefaultSlowEnemySpawnRate_, "SlowEnemySpawnRate", 5.5f)               \
    TUNING(int, IncreaseEnemySpawnRateTime_, DefaultIncreaseEnemySpawnRateTime_, "IncreaseEnemySpawnRateTime", 40) \
    TUNING(std::uint8_t, InterstitialAdRate_, DefaultInterstitialAdRate_, "InterstitialAdRate", 5)           \
    TUNING(float, PlayerMovementSpeed_, DefaultPlayerMovementSpeed_, "PlayerMovementSpeed", 3.5f)            \
    TUNING(int, EggSpawnTime_, DefaultEggSpawnTime_, "EggSpawnTime", 7)                                      \
    TUNING(int, EggSpawnRate_, DefaultEggSpawnRate_, "EggSpawnRate", 5)                                      \
    TUNING(int, LightningEggSpawnRate_, DefaultLightningEggSpawnRate_, "LightningEggSpawnRate", 35)          \
    TUNING(int, EnemiesRequiredForLightningEgg_, DefaultEnemiesRequiredForLightningEgg_,                     \
           "EnemiesRequiredForLightningEgg", 3)                                                              \
    TUNING(int, FirstEnemyUpgradeTime_, DefaultFirstEnemyUpgradeTime_, "FirstEnemyUpgradeTime", 12)          \
    TUNING(int, SecondEnemyUpgradeTime_, DefaultSecondEnemyUpgradeTime_, "SecondEnemyUpgradeTime", 24)       \
    TUNING(int, ThirdEnemyUpgradeTime_, DefaultThirdEnemyUpgradeTime_, "ThirdEnemyUpgradeTime", 36)          \
    TUNING(std::uint8_t, IncreaeAdRateThreshold_, DefaultIncreaeAdRateThreshold_, "IncreaeAdRateThreshold", 10) \
    TUNING(float, EnemyBaseShootRate_, DefaultEnemyBaseShootRate_, "EnemyBaseShootRate", 0.7f)               \
    TUNING(float, EnemyFastShootRate_, DefaultEnemyFastShootRate_, "EnemyFastShootRate", 1.0f)               \
    TUNING(float, EnemyVeryFastShootRate_, DefaultEnemyVeryFastShootRate_, "EnemyVeryFastShootRate", 1.5f)   \
    TUNING(bool, IsPlayerInvulnerable_, DefaultIsPlayerInvulnerable_, "PlayerInvulnerable", false)           \
    TUNING(bool, IsAdsTesting, DefaultAdsTesting, "AdsTesting", false)                                       \
    TUNING(int, GamesPlayedForDoubleCoins, DefaultGamesPlayedForDoubleCoins, "GamesPlayedForDoubleCoins", 2)

class RemoteSettingsManager : public engine::Component {
    ENGINE_COMPONENT(RemoteSettingsManager)
public:
    // The built-in defaults, then the current values (zero until the keys are read).
#define REMOTE_SETTINGS_DEFAULT(Type, Value, Default, Key, Initial) Type Default = Initial;
#define REMOTE_SETTINGS_VALUE(Type, Value, Default, Key, Initial) Type Value{};
    REMOTE_SETTINGS(REMOTE_SETTINGS_DEFAULT)
    REMOTE_SETTINGS(REMOTE_SETTINGS_VALUE)
#undef REMOTE_SETTINGS_DEFAULT
#undef REMOTE_SETTINGS_VALUE

    static RemoteSettingsManager* _instance_;
    static RemoteSettingsManager* Instance() { return _instance_; }

    // Reads every key once, in table order.
    void FetchRemoteSettings_();

    void OnCreate() override;
    void OnDestroy() override;
};
