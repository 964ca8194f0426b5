// The flapstrike program: a window with sound by default, or a headless run for tests, bots and
// benchmarks.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <algorithm>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/app/Application.h"
#include "engine/app/CommandLine.h"
#include "engine/app/FailureNotice.h"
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

// Exit statuses, as the usage text lists them.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "flapstrike: %s\nRun flapstrike --help for the options.\n", message.c_str());
    return kUsage;
}

std::vector<engine::UsageKey> SettingKeys() {
    std::vector<engine::UsageKey> keys;
    for (const auto& [key, about] : platform::BuildSettings::Keys()) keys.push_back({std::string(key), std::string(about)});
    return keys;
}

// The first scene of the build list in place, or the reason the content cannot start the game.
std::string StartFirstScene(engine::Application& app, const std::filesystem::path& assets) {
    const auto& scenes = app.scenes().buildList();
    if (scenes.empty()) {
        return "The content folder " + assets.string() +
               " has no usable scene list (Scenes/build.json is missing, damaged or empty). Reinstall the game or "
               "point --assets at its content folder.";
    }
    if (!app.scenes().LoadNow(scenes.front())) {
        return "The first scene \"" + scenes.front() + "\" could not be loaded. " + app.scenes().lastError() +
               " Reinstall the game or point --assets at its content folder.";
    }
    engine::Log::Info("Loaded scene " + scenes.front());
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    engine::LaunchOptions opt;
    std::string error;
    if (!engine::ParseCommandLine(argc, argv, opt, error)) return UsageError(error);
    if (opt.help) {
        std::cout << engine::UsageText("flapstrike", SettingKeys());
        return 0;
    }
    if (!engine::CheckOutputFiles(opt, error)) return UsageError(error);
    engine::Log::SetStderrLevel(opt.logLevel);

    engine::InputScript script;
    if (!opt.inputFile.empty() && !script.LoadFile(opt.inputFile, error)) return UsageError("--input: " + error);

    engine::AppConfig config;
    config.headless = opt.headless;
    config.width = opt.width;
    config.height = opt.height;
    config.assets = opt.assets.empty() ? ExecutableDir() / "assets" : opt.assets;
    config.dataDir = opt.dataDir;
    config.seed = opt.seed;
    config.seeded = opt.seeded;
    if (!std::filesystem::is_directory(config.assets)) {
        return UsageError("no content folder at " + config.assets.string() + " (use --assets DIR)");
    }
    if (!opt.dataDir.empty()) engine::Os::SetDataDirectory(opt.dataDir);
    // A headless run never starts a browser; it logs and records the address instead.
    if (opt.headless) engine::Os::SetAddressOpener([](const std::string&) {});

    platform::BuildSettings settings;
    settings.LoadFile(config.assets / platform::BuildSettings::kFileName);
    for (const auto& [key, value] : opt.settings) {
        if (!settings.Set(key, value)) {
            bool known = false;
            for (const auto& k : platform::BuildSettings::Keys()) known = known || k.first == key;
            return UsageError("--set " + key + "=" + value + ": " +
                              (known ? "not a value this setting takes" : "not a setting this build understands") +
                              " (--help lists the keys)");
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
        return kFailed;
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
        script.ForFrame(frame, [&](const engine::InputEvent& e) { a.frontEnd().Inject(e); });
        if (!opt.screenshot.empty() && frame == opt.screenshotFrame) engine::RequestScreenshot(a, opt.screenshot);
    };
    app.afterFrame = [&](engine::Application&) { ++frame; };

    if (const std::string why = StartFirstScene(app, config.assets); !why.empty()) app.Fail(why);
    if (!app.failed()) app.Run(opt.frames);
    engine::Log::Info("Stopped after " + std::to_string(frame) + " frames");

    int status = 0;
    if (app.failed()) {
        std::fprintf(stderr, "flapstrike: %s\n", app.failure().c_str());
        ShowFailureNotice(app.frontEnd(), app.failure(), opt.frames < 0 ? -1 : std::max(0LL, opt.frames - frame));
        status = kFailed;
    }
    if (!opt.screenshot.empty()) {
        const engine::RenderSystem* render = app.GetSystem<engine::RenderSystem>();
        if (!render || render->screenshotsWritten() == 0) {
            std::string why = render && !render->screenshotError().empty() ? render->screenshotError()
                              : frame <= opt.screenshotFrame
                                  ? "the run ended after " + std::to_string(frame) + " frames, before frame " +
                                        std::to_string(opt.screenshotFrame)
                                  : std::string("the frame was not drawn");
            std::fprintf(stderr, "flapstrike: --screenshot: no picture written: %s\n", why.c_str());
            status = kFailed;
        }
    }
    if (!opt.dumpScene.empty() && !engine::WriteSceneDump(app.world(), opt.dumpScene)) {
        std::fprintf(stderr, "flapstrike: --dump-scene: could not write %s\n", opt.dumpScene.string().c_str());
        status = kFailed;
    }
    return status;
}
