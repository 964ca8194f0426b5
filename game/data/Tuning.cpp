/*
 * Returns the live settings object, or else a function-local one whose values are fetched anew on
 * each call.
 */
#include "game/data/Tuning.h"

#include "game/data/RemoteSettingsManager.h"

namespace tuning {

const RemoteSettingsManager& Current() {
    if (const RemoteSettingsManager* r = RemoteSettingsManager::Instance()) return *r;
    static RemoteSettingsManager standIn;
    standIn.FetchRemoteSettings_();
    return standIn;
}

}  // namespace tuning
