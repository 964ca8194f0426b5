/*
 * Fills the tuning values from the remote configuration service as the component is created, with
 * one lookup per row of the key table, so a new row there needs no change here.
 */
#include "game/data/RemoteSettingsManager.h"

#include "game/core/SingleInstance.h"
#include "platform/Services.h"

RemoteSettingsManager* RemoteSettingsManager::_instance_ = nullptr;

namespace {
// Without a service every lookup answers its default.
float Read(const platform::RemoteConfig* rc, const char* key, float d) { return rc ? rc->GetFloat(key, d) : d; }
int Read(const platform::RemoteConfig* rc, const char* key, int d) { return rc ? rc->GetInt(key, d) : d; }
bool Read(const platform::RemoteConfig* rc, const char* key, bool d) { return rc ? rc->GetBool(key, d) : d; }
// Byte values keep the low 8 bits of the whole-number answer.
std::uint8_t Read(const platform::RemoteConfig* rc, const char* key, std::uint8_t d) {
    // The mask folds any whole number into 0 to 255: 261 becomes 5 and -1 becomes 255.
    return static_cast<std::uint8_t>(static_cast<unsigned>(Read(rc, key, static_cast<int>(d))) & 0xffu);
}
}  // namespace

void RemoteSettingsManager::OnCreate() {
    if (single_instance::Claim(_instance_, *this)) FetchRemoteSettings_();
}

void RemoteSettingsManager::OnDestroy() {
    // A duplicate that is destroyed must not clear the pointer, or the instance still in use could
    // no longer be found.
    if (_instance_ == this) _instance_ = nullptr;
}

void RemoteSettingsManager::FetchRemoteSettings_() {
    const platform::RemoteConfig* rc = platform::Services::Current().remoteConfig;
#define REMOTE_SETTINGS_READ(Type, Value, Default, Key, Initial) Value = Read(rc, Key, Default);
    REMOTE_SETTINGS(REMOTE_SETTINGS_READ)
#undef REMOTE_SETTINGS_READ
}
