// The flapstrike program: a window with sound by default, or a headless run for tests, bots and
// benchmarks.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <algorithm>
#include <string>
#include <random>
#include <vector>
#include <unistd.h>

#include "engine/app/Application.h"
#include "engine/app/CommandLine.h"
#include "engine/app/FailureNotice.h"
#include "engine/app/InputScript.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/app/Replay.h"
#include "engine/app/SceneDump.h"
#include "engine/app/StandardSystems.h"
#include "engine/app/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "game/GameComponents.h"
#include "game/runs/Bot.h"
#include "game/runs/RunReplay.h"
#include "game/services/HouseVideoOverlay.h"
#include "game/services/ReviewPromptDialog.h"
#include "platform/BuildSettings.h"
#include "platform/DataFiles.h"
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

    // A replay brings the whole run with it and plays on a scratch copy of its data files.
    engine::ReplayFile replay;
    std::unique_ptr<runs::ScratchDirectory> scratchData;
    std::string replayNote;
    if (!opt.replayFile.empty()) {
        if (!runs::LoadPlayable(opt.replayFile, replay, error, replayNote)) {
            std::fprintf(stderr, "flapstrike: --replay %s refused: %s\n", opt.replayFile.string().c_str(), error.c_str());
            return kFailed;
        }
        opt.seed = replay.seed;
        opt.seeded = true;
        opt.width = replay.width;
        opt.height = replay.height;
        opt.frames = replay.frames;
        if (!opt.screenshot.empty() && opt.screenshotFrame < 0) opt.screenshotFrame = std::max(0LL, replay.frames - 1);
    }
    // A recording needs a seed it can write down.
    if (!opt.recordFile.empty() && !opt.seeded) {
        opt.seed = std::random_device{}();
        opt.seeded = true;
    }
    if (!opt.replayFile.empty() || (opt.bot && opt.dataDir.empty())) {
        scratchData = std::make_unique<runs::ScratchDirectory>("flapstrike-scratch");
        if (!scratchData->ok()) {
            std::fprintf(stderr, "flapstrike: no scratch data directory could be made in the temporary folder\n");
            return kFailed;
        }
        // The demo plays with the player's bird and progress, on a copy that is thrown away.
        if (opt.replayFile.empty()) runs::CopyStartFiles(engine::Os::DataDirectory(), scratchData->path());
        if (!opt.replayFile.empty() && !runs::RestoreFiles(replay, scratchData->path(), error)) {
            std::fprintf(stderr, "flapstrike: --replay: %s\n", error.c_str());
            return kFailed;
        }
        opt.dataDir = scratchData->path();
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
    if (!opt.replayFile.empty() && !runs::ApplySettings(replay, settings, error)) {
        std::fprintf(stderr, "flapstrike: --replay %s refused: %s\n", opt.replayFile.string().c_str(), error.c_str());
        return kFailed;
    }
    engine::ReplayFile record;
    if (!opt.recordFile.empty()) {
        runs::CaptureStart(record, engine::Os::DataDirectory(), settings);
        record.seed = opt.seed;
    }
    if (!replayNote.empty()) engine::Log::Info(replayNote);
    // A recording notes every answer of the web server on the frame the game first saw it; a replay
    // serves those answers on those frames and never goes online.
    std::vector<platform::HttpExchange> httpRecord;
    const std::vector<platform::HttpExchange> httpReplay = runs::ToHttp(replay.exchanges);
    platform::HttpTap tap;
    if (!opt.replayFile.empty()) tap.play = &httpReplay;
    else if (!opt.recordFile.empty()) tap.record = &httpRecord;
    platform::LocalServices services(settings, engine::Os::DataDirectory(), tap);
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
    constexpr float kFixedFrame = 1.0f / 60.0f;
    if (!opt.replayFile.empty()) {
        frontEnd = std::make_unique<engine::ReplayFrontEnd>(std::move(frontEnd), replay, kFixedFrame);
    } else if (!opt.recordFile.empty()) {
        frontEnd = std::make_unique<engine::RecordingFrontEnd>(std::move(frontEnd), record, kFixedFrame);
    }
    // The game plays at the recorded sizes whatever the window's; only the picture can differ.
    if (engine::FrontEnd& shown = frontEnd->underlying();
        !opt.replayFile.empty() && (shown.width() != replay.width || shown.height() != replay.height)) {
        engine::Log::Warning("The window is " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
                             ", not the recorded " + std::to_string(replay.width) + "x" + std::to_string(replay.height) +
                             ": the run plays as recorded, but its picture is stretched to the window");
    }
    engine::Application app(config, std::move(frontEnd));
    engine::InstallStandardSystems(app);
    engine::Log::Info(std::string("Flapstrike ") + FLAPSTRIKE_VERSION + " starting (" +
                      (app.headless() ? "headless" : "window") + ", " + std::to_string(app.frontEnd().width()) +
                      "x" + std::to_string(app.frontEnd().height()) + ")");
    engine::Log::Info("Assets: " + config.assets.string());
    engine::Log::Info("Data directory: " + engine::Os::DataDirectory().string());

    std::unique_ptr<runs::Bot> bot = opt.bot ? std::make_unique<runs::Bot>() : nullptr;
    // A run of so many rounds always ends: a bot stuck somewhere stops at a bound and says so.
    const bool roundsBound = opt.headless && bot && opt.botRounds > 0 && opt.frames < 0;
    if (roundsBound) opt.frames = runs::FrameBoundForRounds(opt.botRounds);
    bool reportFailed = false;
    auto reportRound = [&](const runs::RoundResult& r) {
        if (opt.botReport.empty()) return;
        std::string why;
        if (!platform::AppendLine(opt.botReport, runs::ReportLine(r), why)) {
            engine::Log::Error("--bot-report: " + why);
            reportFailed = true;
        }
    };
    long long frame = 0;
    app.SetBeforeFrame([&](engine::Application& a) {
        // A headless run's virtual clock must not outrun the network, or a reply would land on a
        // different frame from one run to the next.
        if (a.headless()) services.GetHttp().WaitForAll(std::chrono::seconds(10));
        services.GetHttp().BeginFrame(frame);
        // Answers of web requests, sign-in and the like land here, on the main thread, before the frame.
        platform::Services::Poll();
        script.ForFrame(frame, [&](const engine::InputEvent& e) { a.frontEnd().Inject(e); });
        if (bot) {
            bot->Act(a);
            if (bot->roundEnded()) reportRound(bot->lastRound());
            // The last round is over once its tally is paid and saved and the end screen waits.
            if (opt.botRounds > 0 && bot->roundsPlayed() >= opt.botRounds) {
                bot->SetPlayOn(false);
                if (bot->waitingAfterRound()) a.Quit();
            }
        }
        if (!opt.screenshot.empty() && frame == opt.screenshotFrame) engine::RequestScreenshot(a, opt.screenshot);
    });
    app.SetAfterFrame([&](engine::Application&) { ++frame; });

    if (const std::string why = StartFirstScene(app, config.assets); !why.empty()) app.Fail(why);
    if (!app.failed()) app.Run(opt.frames);
    engine::Log::Info("Stopped after " + std::to_string(frame) + " frames");
    if (runs::RoundResult cut; bot && bot->CutShort(cut)) reportRound(cut);

    int status = reportFailed ? kFailed : 0;
    if (roundsBound && frame >= opt.frames) {
        std::fprintf(stderr, "flapstrike: --bot-rounds %d: the bot was still short of its rounds after %lld frames; it is stuck\n",
                     opt.botRounds, frame);
        status = kFailed;
    }
    if (!opt.recordFile.empty()) {
        record.frames = frame;
        record.exchanges = runs::FromHttp(httpRecord);
        if (!record.Save(opt.recordFile, error)) {
            std::fprintf(stderr, "flapstrike: --record: %s\n", error.c_str());
            status = kFailed;
        }
    }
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
