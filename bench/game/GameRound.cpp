#include "GameRound.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/app/StandardSystems.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "game/GameComponents.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/player/PlayerControls_.h"
#include "platform/LocalRemoteConfig.h"
#include "platform/Services.h"

namespace bench {

RoundRun::RoundRun(std::string_view remoteConfig, Start start) {
    static int counter = 0;
    data_ = std::filesystem::temp_directory_path() /
            ("flapstrike-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(data_);
    std::filesystem::create_directories(data_);
    if (!remoteConfig.empty()) std::ofstream(data_ / platform::LocalRemoteConfig::kCacheFileName) << remoteConfig;
    remoteConfig_ = std::make_unique<platform::LocalRemoteConfig>(data_, std::string(), nullptr);
    platform::ServiceSet services;
    services.remoteConfig = remoteConfig_.get();
    services_ = std::make_unique<platform::ScopedServices>(services);
    engine::Os::SetDataDirectory(data_);
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    DataController_::ResetToLaunchValues();
    DataController_::_hasSeenConsentForm_ = true;
    DataController_::_hasTutPlayed_ = true;
    DataController_::_dailyRewardClaims = 5;
    DataController_::Save_();
    DataController_::_restartHome = start == Start::Menu;

    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    engine::AppConfig config;
    config.width = 1920;
    config.height = 1080;
    config.assets = FLAPSTRIKE_BUILT_ASSETS;
    config.dataDir = data_;
    config.seeded = true;
    config.seed = 7;
    run_ = std::make_unique<engine::HeadlessRun>(config);
    engine::InstallStandardSystems(run_->app());
    loaded_ = run_->app().scenes().LoadNow("Game");
    if (!loaded_) return;
    run_->Step(90);  // the fade-in
    if (start == Start::Round) run_->Tap(1500, 540);  // the first tap starts the round
}

RoundRun::~RoundRun() {
    run_.reset();
    services_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
}

void RoundRun::Frame() {
    const engine::SceneObject* bird = StoredComponents_::Player_;
    if (held_) {
        run_->PointerUp(x_, 540);
        held_ = false;
    } else if (bird && bird->transform().position().y < 0.5f && ++sinceTap_ > 8) {
        const PlayerControls_* c = StoredComponents_::PlayerControlsScript_;
        x_ = c && c->_isMovingRight_ ? 1500.0f : 400.0f;
        run_->PointerDown(x_, 540);
        held_ = true;
        sinceTap_ = 0;
    }
    run_->Step();
}

double ThreadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace bench
