#pragma once
// The gameplay tuning values, read once per launch from the remote configuration service with a
// built-in default for every key the service does not hold. One instance lives for the whole run.
#include <cstdint>

#include "engine/core/Component.h"
#include "game/data/TuningKeys.h"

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
    // Null until the first OnCreate and again after that instance's OnDestroy, so callers outside
    // that span must check it.
    static RemoteSettingsManager* Instance() { return _instance_; }

    // Reads every key once, in table order.
    void FetchRemoteSettings_();

    void OnCreate() override;
    void OnDestroy() override;
};
