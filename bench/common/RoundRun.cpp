/*
 * Runs the game scene on a throwaway data folder, frame by frame. The constructor fills the
 * folder, puts the remote config in service, builds either a headless run or a windowed
 * application, then loads the scene and steps past the fade-in; if loading fails it stops there.
 * Step advances whichever of the two exists, and Frame puts the bot's press or release ahead of
 * that step.
 */
#include "RoundRun.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include "ReturningPlayer.h"
#include "engine/app/SceneManager.h"
#include "engine/app/StandardSystems.h"
#include "engine/core/SceneObject.h"
#include "game/GameComponents.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/player/PlayerControls_.h"
#include "platform/LocalRemoteConfig.h"
#include "platform/Services.h"

namespace bench {

RoundRun::RoundRun(std::string_view remoteConfig, Start start, std::unique_ptr<engine::FrontEnd> window)
    : RoundRun(remoteConfig, start, std::move(window), Options{}) {}

RoundRun::RoundRun(std::string_view remoteConfig, Start start, std::unique_ptr<engine::FrontEnd> window, Options options) {
    // The process id and the counter keep the folders of rounds apart, within one process and
    // between processes running at once.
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
    SaveReturningPlayer(data_);
    // Set after the save, because SaveReturningPlayer first resets DataController_'s values.
    DataController_::_restartHome = start == Start::Menu;

    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    engine::AppConfig config = GameConfig();
    config.dataDir = data_;
    config.width = options.width;
    config.height = options.height;
    scaleX_ = static_cast<float>(options.width) / 1920.0f;
    scaleY_ = static_cast<float>(options.height) / 1080.0f;
    if (window) {
        config.headless = false;
        app_ = std::make_unique<engine::Application>(config, std::move(window));
    } else {
        run_ = std::make_unique<engine::HeadlessRun>(config);
    }
    if (options.beforeSystems) options.beforeSystems(app());
    engine::InstallStandardSystems(app());
    loaded_ = app().scenes().LoadNow("Game");
    if (!loaded_) return;
    for (int i = 0; i < 90; ++i) Step();  // the fade-in
    if (start == Start::Round) {  // the first tap starts the round
        Pointer(true, 1500, 540);
        Step();
        Pointer(false, 1500, 540);
        Step();
    }
}

void RoundRun::Step() {
    if (run_) {
        run_->Step();
    } else {
        app_->Frame(1.0f / 60);
    }
}

// On a 1280x720 screen the point (1500, 540) is injected as (1000, 360).
void RoundRun::Pointer(bool down, float x, float y) {
    app().frontEnd().Inject({down ? engine::InputEvent::Type::PointerDown : engine::InputEvent::Type::PointerUp,
                             {x * scaleX_, y * scaleY_}, false});
}

// The application goes first, while the services and the folder it was started with still exist.
// The error code keeps a failed removal from throwing out of the destructor.
RoundRun::~RoundRun() {
    run_.reset();
    app_.reset();
    services_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
}

void RoundRun::Frame() {
    const engine::SceneObject* bird = StoredComponents_::Player_;
    // A press lasts one frame and is released on the next call. sinceTap_ counts only frames with
    // the bird below 0.5 and no press held, so a new tap comes on the ninth such frame.
    if (held_) {
        Pointer(false, x_, 540);
        held_ = false;
    } else if (bird && bird->transform().position().y < 0.5f && ++sinceTap_ > 8) {
        const PlayerControls_* c = StoredComponents_::PlayerControlsScript_;
        x_ = c && c->_isMovingRight_ ? 1500.0f : 400.0f;
        Pointer(true, x_, 540);
        held_ = true;
        sinceTap_ = 0;
    }
    Step();
}

}  // namespace bench
