/*
 * Fills the tuning values at creation and keeps one component as the shared instance. OnCreate
 * claims the static pointer, or destroys its own object if another component already holds it, and
 * then runs the fetch. Each lookup goes through a small helper that passes the key and built-in
 * default to the remote configuration service, or returns the default when there is no service.
 * OnDestroy gives the pointer up again.
 */
#include "game/data/RemoteSettingsManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "platform/Services.h"

RemoteSettingsManager* RemoteSettingsManager::_instance_ = nullptr;

namespace {
// Without a service every lookup answers its default.
float GetFloat(const platform::RemoteConfig* rc, const char* key, float d) { return rc ? rc->GetFloat(key, d) : d; }
int GetInt(const platform::RemoteConfig* rc, const char* key, int d) { return rc ? rc->GetInt(key, d) : d; }
bool GetBool(const platform::RemoteConfig* rc, const char* key, bool d) { return rc ? rc->GetBool(key, d) : d; }
// Byte values keep the low 8 bits of the whole-number answer.
std::uint8_t GetByte(const platform::RemoteConfig* rc, const char* key, std::uint8_t d) {
    // The default widens to int for the lookup and the answer is narrowed by masking, not clamped:
    // 300 becomes 44 and -1 becomes 255. Defaults already fit in a byte, so they come through
    // unchanged.
    return static_cast<std::uint8_t>(static_cast<unsigned>(GetInt(rc, key, d)) & 0xffu);
}
}  // namespace

void RemoteSettingsManager::OnCreate() {
    // A second component must leave before it touches the pointer or fetches anything; the first
    // one stays the instance, and the newcomer's current values remain zero.
    if (_instance_ && _instance_ != this) {
        object().world().Destroy(&object());
        return;
    }
    _instance_ = this;
    object().MarkSurvivor();
    FetchRemoteSettings_();
}

void RemoteSettingsManager::OnDestroy() {
    // The check matters for a duplicate that OnCreate turned away: its destruction must not clear
    // the pointer to the surviving instance.
    if (_instance_ == this) _instance_ = nullptr;
}

// The service pointer is looked up afresh here, so calling this again overwrites every current
// value with whatever the service of that moment answers. The Default fields are only read, never
// changed.
void RemoteSettingsManager::FetchRemoteSettings_() {
    const platform::RemoteConfig* rc = platform::Services::Current().remoteConfig;
    EnemyShootForce_ = GetFloat(rc, "EnemyShootForce", DefaultEnemyShootForce_);
    EnemyMoveSpeed_ = GetFloat(rc, "EnemyMoveSpeed", DefaultEnemyMoveSpeed_);
    EnemyRotationSpeed_ = GetFloat(rc, "EnemyRotationSpeed", DefaultEnemyRotationSpeed_);
    FastEnemySpawnRate_ = GetFloat(rc, "FastEnemySpawnRate", DefaultFastEnemySpawnRate_);
    SlowEnemySpawnRate_ = GetFloat(rc, "SlowEnemySpawnRate", DefaultSlowEnemySpawnRate_);
    IncreaseEnemySpawnRateTime_ = GetInt(rc, "IncreaseEnemySpawnRateTime", DefaultIncreaseEnemySpawnRateTime_);
    InterstitialAdRate_ = GetByte(rc, "InterstitialAdRate", DefaultInterstitialAdRate_);
    PlayerMovementSpeed_ = GetFloat(rc, "PlayerMovementSpeed", DefaultPlayerMovementSpeed_);
    EggSpawnTime_ = GetInt(rc, "EggSpawnTime", DefaultEggSpawnTime_);
    EggSpawnRate_ = GetInt(rc, "EggSpawnRate", DefaultEggSpawnRate_);
    LightningEggSpawnRate_ = GetInt(rc, "LightningEggSpawnRate", DefaultLightningEggSpawnRate_);
    EnemiesRequiredForLightningEgg_ = GetInt(rc, "EnemiesRequiredForLightningEgg", DefaultEnemiesRequiredForLightningEgg_);
    FirstEnemyUpgradeTime_ = GetInt(rc, "FirstEnemyUpgradeTime", DefaultFirstEnemyUpgradeTime_);
    SecondEnemyUpgradeTime_ = GetInt(rc, "SecondEnemyUpgradeTime", DefaultSecondEnemyUpgradeTime_);
    ThirdEnemyUpgradeTime_ = GetInt(rc, "ThirdEnemyUpgradeTime", DefaultThirdEnemyUpgradeTime_);
    // The string has to match the key held by the service letter for letter, including this
    // spelling; under a key the service does not hold, the value falls back to the default of 10.
    IncreaeAdRateThreshold_ = GetByte(rc, "IncreaeAdRateThreshold", DefaultIncreaeAdRateThreshold_);
    EnemyBaseShootRate_ = GetFloat(rc, "EnemyBaseShootRate", DefaultEnemyBaseShootRate_);
    EnemyFastShootRate_ = GetFloat(rc, "EnemyFastShootRate", DefaultEnemyFastShootRate_);
    EnemyVeryFastShootRate_ = GetFloat(rc, "EnemyVeryFastShootRate", DefaultEnemyVeryFastShootRate_);
    // This key and the next carry no "Is", unlike the fields they fill, so a key cannot be derived
    // from its field name.
    IsPlayerInvulnerable_ = GetBool(rc, "PlayerInvulnerable", DefaultIsPlayerInvulnerable_);
    IsAdsTesting = GetBool(rc, "AdsTesting", DefaultAdsTesting);
    GamesPlayedForDoubleCoins = GetInt(rc, "GamesPlayedForDoubleCoins", DefaultGamesPlayedForDoubleCoins);
}
