/*
 * Saves a player past the first launch through DataController_'s static fields, and builds the one
 * configuration the game's benchmarks start from.
 */
#include "ReturningPlayer.h"

#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "game/data/DataController_.h"

namespace bench {

void SaveReturningPlayer(const std::filesystem::path& data) {
    engine::Os::SetDataDirectory(data);
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    // The fields are static, so an earlier round in this process may have changed them.
    DataController_::ResetToLaunchValues();
    DataController_::_hasSeenConsentForm_ = true;
    DataController_::_hasTutPlayed_ = true;
    DataController_::_dailyRewardClaims = 5;
    DataController_::Save_();
}

engine::AppConfig GameConfig() {
    engine::AppConfig config;
    config.width = 1920;
    config.height = 1080;
    config.assets = FLAPSTRIKE_BUILT_ASSETS;
    config.seeded = true;
    config.seed = 7;
    return config;
}

}  // namespace bench
