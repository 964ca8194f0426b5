// The flapstrike program: a window with sound by default, or a headless run for tests, bots and
// benchmarks.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "engine/app/Application.h"
#include "engine/app/CommandLine.h"
#include "engine/app/InputScript.h"
#include "engine/app/Log.h"
#include "engine/app/Os.h"
#include "engine/app/SceneDump.h"
#include "engine/app/StandardSystems.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "game/GameComponents.h"
#include "game/services/HouseVideoOverlay.h"
#include "game/services/ReviewPromptDialog.h"
#include "platform/BuildSettings.h"
#include "platform/LocalServices.h"

namespace {

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    engine::LaunchOptions opt;
    std::string error;
    if (!engine::ParseCommandLine(argc, argv, opt, error)) {
        std::fprintf(stderr, "flapstrike: %s\n\n%s", error.c_str(), engine::UsageText("flapstrike").c_str());
        return 2;
    }
    if (opt.help) {
        std::cout << engine::UsageText("flapstrike");
        return 0;
    }
    engine::Log::SetStderrLevel(opt.logLevel);

    engine::InputScript script;
    if (!opt.inputFile.empty() && !script.LoadFile(opt.inputFile, error)) {
        std::fprintf(stderr, "flapstrike: --input: %s\n", error.c_str());
        return 2;
    }

    engine::AppConfig config;
    config.headless = opt.headless;
    config.width = opt.width;
    config.height = opt.height;
    config.assets = opt.assets.empty() ? ExecutableDir() / "assets" : opt.assets;
    config.dataDir = opt.dataDir;
    config.seed = opt.seed;
    config.seeded = opt.seeded;
    if (!std::filesystem::is_directory(config.assets)) {
        std::fprintf(stderr, "flapstrike: no assets at %s (use --assets DIR)\n", config.assets.string().c_str());
        return 2;
    }
    if (!opt.dataDir.empty()) engine::Os::SetDataDirectory(opt.dataDir);
    // A headless run never starts a browser; it logs and records the address instead.
    if (opt.headless) engine::Os::SetAddressOpener([](const std::string&) {});

    platform::BuildSettings settings;
    settings.LoadFile(config.assets / platform::BuildSettings::kFileName);
    for (const auto& [key, value] : opt.settings) {
        if (!settings.Set(key, value)) {
            std::fprintf(stderr, "flapstrike: --set %s: not a setting this build understands\n", key.c_str());
            return 2;
        }
    }
    platform::LocalServices services(settings, engine::Os::DataDirectory());
    services.Install();
    // The review prompt and the rewarded videos of this build are drawn by the game itself.
    ReviewPromptDialog reviewDialog;
    HouseVideoOverlay videoOverlay;
    services.GetReview().SetPresenter(&reviewDialog);
    services.GetRewardedVideo().SetPresenter(&videoOverlay);
    struct PresentersRegistered {
        platform::LocalServices& services;
        ~PresentersRegistered() {
            services.GetReview().SetPresenter(nullptr);
            services.GetRewardedVideo().SetPresenter(nullptr);
        }
    } presentersRegistered{services};

    engine::RegisterEngineComponents();
    game::RegisterGameComponents();

    std::unique_ptr<engine::FrontEnd> frontEnd = engine::MakeFrontEnd(config);
    if (!frontEnd) {
        std::fprintf(stderr, "flapstrike: no window could be opened (use --headless to run without one)\n");
        return 1;
    }
    engine::Application app(config, std::move(frontEnd));
    engine::InstallStandardSystems(app);
    engine::Log::Info(std::string("Flapstrike ") + FLAPSTRIKE_VERSION + " starting (" +
                      (app.headless() ? "headless" : "window") + ", " + std::to_string(app.frontEnd().width()) +
                      "x" + std::to_string(app.frontEnd().height()) + ")");
    engine::Log::Info("Assets: " + config.assets.string());
    engine::Log::Info("Data directory: " + engine::Os::DataDirectory().string());

    long long frame = 0;
    app.beforeFrame = [&](engine::Application& a) {
        // A headless run's virtual clock must not outrun the network, or a reply would land on a
        // different frame from one run to the next.
        if (a.headless()) services.GetHttp().WaitForAll(std::chrono::seconds(10));
        // Answers of web requests, sign-in and the like land here, on the main thread, before the frame.
        platform::Services::Poll();
        if (auto* fe = dynamic_cast<engine::HeadlessFrontEnd*>(&a.frontEnd())) {
            script.ForFrame(frame, [&](const engine::InputEvent& e) { fe->Queue(e); });
        }
        if (!opt.screenshot.empty() && frame == opt.screenshotFrame) engine::RequestScreenshot(a, opt.screenshot);
    };
    app.afterFrame = [&](engine::Application&) { ++frame; };

    const auto& scenes = app.scenes().buildList();
    if (scenes.empty()) {
        engine::Log::Error("No scenes in the build list (Scenes/build.json)");
    } else if (!app.scenes().LoadNow(scenes.front())) {
        engine::Log::Error("The first scene could not be loaded: " + scenes.front());
    } else {
        engine::Log::Info("Loaded scene " + scenes.front());
    }

    app.Run(opt.frames);
    engine::Log::Info("Stopped after " + std::to_string(frame) + " frames");

    if (!opt.dumpScene.empty() && !engine::WriteSceneDump(app.world(), opt.dumpScene)) {
        engine::Log::Error("Could not write the scene dump to " + opt.dumpScene.string());
        return 1;
    }
    return 0;
}
