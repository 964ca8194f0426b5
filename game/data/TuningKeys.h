#pragma once
// The remote tuning keys on their own, for the game and for the tools that check tuning files
// against them (the balancing simulator), with nothing else to include.
#include <cstdint>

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
