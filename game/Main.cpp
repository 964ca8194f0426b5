// The flapstrike program: a window with sound by default, or a headless run for tests, bots and
// benchmarks.
//
// main reads as the four stages of a launch: a plan made from the command line (what a replay or a
// recording needs, a scratch data folder, the settings), the platform services, the run itself, and
// the reports on how it ended. Each stage says by its exit status when the program stops early.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <algorithm>
#include <optional>
#include <string>
#include <random>
#include <vector>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/app/Application.h"
#include "engine/app/CommandLine.h"
#include "engine/app/FailureNotice.h"
#include "engine/app/InputScript.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/base/Printable.h"
#include "engine/app/Replay.h"
#include "engine/app/SceneDump.h"
#include "engine/app/StandardSystems.h"
#include "engine/app/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "game/GameComponents.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/player/PlayerControls_.h"
#include "game/runs/Bot.h"
#include "game/runs/RoundEnd.h"
#include "game/runs/RoundStart.h"
#include "game/runs/RunReplay.h"
#include "game/services/HouseVideoOverlay.h"
#include "game/services/ReviewPromptDialog.h"
#include "platform/BuildSettings.h"
#include "platform/DataFiles.h"
#include "platform/LocalServices.h"

#include <nlohmann/json.hpp>

namespace {

// Finds the folder of the running program through the link Linux keeps in /proc, so the default
// content folder does not depend on where the game was started. A program at /opt/game/flapstrike
// gives /opt/game, and main then looks in /opt/game/assets.
std::filesystem::path ExecutableDir() {
    std::error_code ec;
    // The overload with an error code reports a failed read in ec instead of throwing, which lets
    // the next line fall back to the working directory.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

// Exit statuses, as the usage text lists them.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The exit status of a launch that stops before or after its run; empty while it goes on.
using Stop = std::optional<int>;

// Prints the reason and hands back the usage status, so main can report and leave in one return
// statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "flapstrike: %s\nRun flapstrike --help for the options.\n", message.c_str());
    return kUsage;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "flapstrike: %s\n", message.c_str());
    return kFailed;
}

// Copies the setting names and their descriptions into the engine's own type, so the engine can
// print them without knowing the platform layer.
std::vector<engine::UsageKey> SettingKeys() {
    std::vector<engine::UsageKey> keys;
    for (const auto& [key, about] : platform::BuildSettings::Keys()) keys.push_back({std::string(key), std::string(about)});
    return keys;
}

// Everything the command line asks for, made concrete before a service or a window exists.
struct LaunchPlan {
    engine::LaunchOptions opt;
    engine::InputScript script;
    // What a --replay run plays, and what its build differs in from this one.
    engine::ReplayFile replay;
    std::string replayNote;
    // What a --record run writes when it ends.
    engine::ReplayFile record;
    // A replay, and the demo bot without a data folder of its own, play on a copy of the data files.
    std::unique_ptr<runs::ScratchDirectory> scratchData;
    engine::AppConfig config;
    platform::BuildSettings settings;

    // A build with a web server records every run it plays, so a round it posts goes with the
    // recording of the run up to that round's end, and the server can play it to check the score.
    bool postsRounds = false;

    bool replaying() const { return !opt.replayFile.empty(); }
    bool recording() const { return !opt.recordFile.empty(); }
    bool checking() const { return opt.checkReplay; }
    // The run's front end and web client note what it depends on.
    bool notesRun() const { return recording() || cutsRounds(); }
    // Each round that ends leaves its replay: for its post, or for --round-replays.
    bool cutsRounds() const { return postsRounds || !opt.roundReplays.empty(); }
};

// The one line a --check-replay run prints on its standard output, refused or not, so a server
// reads a verdict and never a log line. `code`: damaged, too-large, version, tuning or failed.
void PrintCheckRefusal(std::string_view code, const std::string& reason) {
    const nlohmann::json line = {{"refused", code}, {"reason", reason}};
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

// The options, --help, the output files' folders, the log level and the input script.
Stop ReadCommandLine(int argc, char** argv, LaunchPlan& plan) {
    std::string error;
    engine::LaunchOptions& opt = plan.opt;
    if (!engine::ParseCommandLine(argc, argv, opt, error)) return UsageError(error);
    if (opt.help) {
        std::cout << engine::UsageText("flapstrike", SettingKeys());
        return 0;
    }
    if (!engine::CheckOutputFiles(opt, error)) return UsageError(error);
    engine::Log::SetStderrLevel(opt.logLevel);
    if (!opt.inputFile.empty() && !plan.script.LoadFile(opt.inputFile, error)) return UsageError("--input: " + error);
    return {};
}

// A replay to check: refused, with the reason on the verdict line, when it cannot be read, is of
// another version, or started from other tuning values than the server's.
Stop LoadCheckedReplay(LaunchPlan& plan) {
    const engine::LaunchOptions& opt = plan.opt;
    auto refuse = [&](std::string_view code, const std::string& reason) -> Stop {
        PrintCheckRefusal(code, reason);
        return Failure("--check-replay " + opt.replayFile.string() + " refused: " + reason);
    };
    std::string bytes, text, error;
    bool tooLarge = false;
    if (platform::ReadTextFile(opt.replayFile, bytes, error) != platform::ReadStatus::Ok) return refuse("failed", error);
    if (!engine::ReplayFile::Unpacked(bytes, text, error, &tooLarge)) return refuse(tooLarge ? "too-large" : "damaged", error);
    if (!engine::ReplayFile::Parse(text, plan.replay, error)) return refuse("damaged", error);
    if (!runs::CheckPlayable(plan.replay, error, plan.replayNote)) return refuse("version", error);
    if (!opt.checkTuning.empty() && !runs::SameTuning(plan.replay, opt.checkTuning, error)) return refuse("tuning", error);
    return {};
}

// A replay brings the whole run with it: its seed, its screen and its length. A recording needs a
// seed it can write down.
Stop PlanReplayOrRecording(LaunchPlan& plan) {
    engine::LaunchOptions& opt = plan.opt;
    if (plan.checking()) {
        if (Stop stop = LoadCheckedReplay(plan)) return stop;
    } else if (plan.replaying()) {
        std::string error;
        if (!runs::LoadPlayable(opt.replayFile, plan.replay, error, plan.replayNote)) {
            return Failure("--replay " + opt.replayFile.string() + " refused: " + error);
        }
    }
    if (plan.replaying()) {
        opt.seed = plan.replay.seed;
        opt.seeded = true;
        opt.width = plan.replay.width;
        opt.height = plan.replay.height;
        opt.frames = plan.replay.frames;
        if (!opt.screenshot.empty() && opt.screenshotFrame < 0) opt.screenshotFrame = std::max(0LL, plan.replay.frames - 1);
    }
    return {};
}

// A replay plays on a scratch copy of its data files; the demo bot without a data folder plays
// with the player's bird and progress, on a copy that is thrown away.
Stop PlanScratchData(LaunchPlan& plan) {
    engine::LaunchOptions& opt = plan.opt;
    if (!plan.replaying() && !(opt.bot && opt.dataDir.empty())) return {};
    plan.scratchData = std::make_unique<runs::ScratchDirectory>("flapstrike-scratch");
    if (!plan.scratchData->ok()) return Failure("no scratch data directory could be made in the temporary folder");
    if (!plan.replaying()) runs::CopyStartFiles(engine::Os::DataDirectory(), plan.scratchData->path());
    std::string error;
    if (plan.replaying() && !runs::RestoreFiles(plan.replay, plan.scratchData->path(), error)) {
        return Failure("--replay: " + error);
    }
    opt.dataDir = plan.scratchData->path();
    return {};
}

// The application's configuration, and the data folder and address opener every service uses.
Stop PlanApplication(LaunchPlan& plan) {
    const engine::LaunchOptions& opt = plan.opt;
    engine::AppConfig& config = plan.config;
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
    return {};
}

// The build's settings: the content's file, then --set, then a replay's own; a recording notes them
// with the data files the run starts from.
Stop PlanSettings(LaunchPlan& plan) {
    const engine::LaunchOptions& opt = plan.opt;
    platform::BuildSettings& settings = plan.settings;
    settings.LoadFile(plan.config.assets / platform::BuildSettings::kFileName);
    for (const auto& [key, value] : opt.settings) {
        if (!settings.Set(key, value)) {
            bool known = false;
            for (const auto& k : platform::BuildSettings::Keys()) known = known || k.first == key;
            return UsageError("--set " + key + "=" + value + ": " +
                              (known ? "not a value this setting takes" : "not a setting this build understands") +
                              " (--help lists the keys)");
        }
    }
    std::string error;
    if (plan.replaying() && !runs::ApplySettings(plan.replay, settings, error)) {
        return Failure("--replay " + opt.replayFile.string() + " refused: " + error);
    }
    plan.postsRounds = !plan.replaying() && !settings.WebServer().empty();
    // A recording needs a seed it can write down.
    if (plan.notesRun()) {
        if (!opt.seeded) {
            plan.opt.seed = std::random_device{}();
            plan.opt.seeded = true;
            plan.config.seed = plan.opt.seed;
            plan.config.seeded = true;
        }
        runs::CaptureStart(plan.record, engine::Os::DataDirectory(), settings);
        plan.record.seed = plan.opt.seed;
        plan.record.eventsOnDevice = opt.bot;
    }
    if (!plan.replayNote.empty()) engine::Log::Info(plan.replayNote);
    return {};
}

Stop PlanLaunch(int argc, char** argv, LaunchPlan& plan) {
    if (Stop stop = ReadCommandLine(argc, argv, plan)) return stop;
    if (Stop stop = PlanReplayOrRecording(plan)) return stop;
    if (Stop stop = PlanScratchData(plan)) return stop;
    if (Stop stop = PlanApplication(plan)) return stop;
    return PlanSettings(plan);
}

// The platform services of the run, with the presenters this build draws itself. A recording notes
// every answer of the web server on the frame the game first saw it; a replay serves those answers
// on those frames and never goes online.
class RunServices {
public:
    explicit RunServices(const LaunchPlan& plan)
        : httpReplay_(runs::ToHttp(plan.replay.exchanges)),
          tap_(Tap(plan)),
          services_(plan.settings, engine::Os::DataDirectory(), tap_) {
        services_.Install();
        // The computer's rounds are nobody's play: they stay out of the operator's figures.
        if (plan.opt.bot || plan.replay.eventsOnDevice) services_.GetAnalytics().KeepEventsOnDevice();
        services_.GetReview().SetPresenter(&reviewDialog_);
        services_.GetRewardedVideo().SetPresenter(&videoOverlay_);
    }
    ~RunServices() {
        services_.GetReview().SetPresenter(nullptr);
        services_.GetRewardedVideo().SetPresenter(nullptr);
    }
    RunServices(const RunServices&) = delete;
    RunServices& operator=(const RunServices&) = delete;

    platform::LocalServices& get() { return services_; }
    const std::vector<platform::HttpExchange>& recorded() const { return httpRecord_; }

private:
    platform::HttpTap Tap(const LaunchPlan& plan) {
        platform::HttpTap tap;
        if (plan.replaying()) {
            tap.play = &httpReplay_;
            tap.beginsInMidRun = plan.replay.beginsInMidRun();
            tap.firstSequence = runs::StartSequence(plan.replay.startState);
            tap.lastFrame = plan.replay.frames - 1;
        } else if (plan.notesRun()) {
            tap.record = &httpRecord_;
        }
        return tap;
    }

    std::vector<platform::HttpExchange> httpRecord_;
    const std::vector<platform::HttpExchange> httpReplay_;
    platform::HttpTap tap_;
    platform::LocalServices services_;
    ReviewPromptDialog reviewDialog_;
    HouseVideoOverlay videoOverlay_;
};

// The recording of the run so far (its frames, the server's answers) into --record's file.
bool SaveRecording(LaunchPlan& plan, const std::vector<platform::HttpExchange>& recorded, long long frames,
                   std::string& error) {
    plan.record.frames = frames;
    plan.record.exchanges = runs::FromHttp(recorded);
    return plan.record.Save(plan.opt.recordFile, error);
}

// The window or the headless screen, behind the replay's or the recording's front end.
std::unique_ptr<engine::FrontEnd> OpenFrontEnd(LaunchPlan& plan) {
    std::unique_ptr<engine::FrontEnd> frontEnd = engine::MakeFrontEnd(plan.config);
    if (!frontEnd) return nullptr;
    constexpr float kFixedFrame = 1.0f / 60.0f;
    if (plan.replaying()) {
        frontEnd = std::make_unique<engine::ReplayFrontEnd>(std::move(frontEnd), plan.replay, kFixedFrame);
    } else if (plan.notesRun()) {
        frontEnd = std::make_unique<engine::RecordingFrontEnd>(std::move(frontEnd), plan.record, kFixedFrame);
    }
    // The game plays at the recorded sizes whatever the window's; only the picture can differ.
    const engine::ReplayFile& replay = plan.replay;
    if (engine::FrontEnd& shown = frontEnd->underlying();
        plan.replaying() && (shown.width() != replay.width || shown.height() != replay.height)) {
        engine::Log::Warning("The window is " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
                             ", not the recorded " + std::to_string(replay.width) + "x" + std::to_string(replay.height) +
                             ": the run plays as recorded, but its picture is stretched to the window");
    }
    return frontEnd;
}

// The first scene of the build list in place, or the reason the content cannot start the game.
std::string StartFirstScene(engine::Application& app, const std::filesystem::path& assets) {
    const auto& scenes = app.scenes().buildList();
    if (scenes.empty()) {
        return "The content folder " + assets.string() +
               " has no usable scene list (Scenes/build.json is missing, damaged or empty" +
               (app.scenes().lastError().empty() ? std::string() : ": " + app.scenes().lastError()) +
               "). Reinstall the game or point --assets at its content folder.";
    }
    if (!app.scenes().LoadNow(scenes.front())) {
        return "The first scene \"" + scenes.front() + "\" could not be loaded. " + app.scenes().lastError() +
               " Reinstall the game or point --assets at its content folder.";
    }
    engine::Log::Info("Loaded scene " + scenes.front());
    return {};
}

// A replay that begins at a round's scene: the program's state as it was then, and that scene.
std::string StartAtRoundStart(engine::Application& app, const engine::ReplayFile& replay,
                              platform::LocalServices& services) {
    std::string error;
    const std::string scene = runs::StartScene(replay.startState);
    const auto& scenes = app.scenes().buildList();
    if (std::find(scenes.begin(), scenes.end(), scene) == scenes.end()) {
        return "The replay begins in the scene \"" + engine::Printable(scene) + "\", which this game does not have.";
    }
    if (!runs::RestoreRoundStart(replay.startState, services, error)) return "The replay cannot begin: " + error + ".";
    if (!app.scenes().LoadNow(scene))
        return "The scene \"" + scene + "\" could not be loaded. " + app.scenes().lastError();
    runs::RestoreAfterLoad(replay.startState);
    return {};
}

// The run: what happens before each frame (the network, scripted input, the bot, the screenshot),
// the frames themselves, and the tally they leave.
class Run {
public:
    Run(LaunchPlan& plan, RunServices& services)
        : plan_(plan), services_(services.get()), recordedHttp_(services.recorded()) {
        if (plan.opt.bot) {
            bot_ = std::make_unique<runs::Bot>();
            bot_->SetContinues(plan.opt.botContinues);
        }
        if (plan.checking()) {
            runs::SetRoundEndListener([this](int score) {
                ++roundsEnded_;
                bestRound_ = std::max(bestRound_, score);
            });
        } else if (plan.cutsRounds()) {
            runs::SetRoundEndListener([this](int score) { CutRoundReplay(score); });
            services_.GetGames().SetRoundReplays([this](std::int64_t score) {
                return score == roundReplay_.score ? roundReplay_.bytes : std::string();
            });
        }
        // A run of so many rounds always ends: a bot stuck somewhere stops at a bound and says so.
        engine::LaunchOptions& opt = plan.opt;
        roundsBound_ = opt.headless && bot_ && opt.botRounds > 0 && opt.frames < 0;
        if (roundsBound_) opt.frames = runs::FrameBoundForRounds(opt.botRounds);
    }

    // Plays the frames, then `ended`; in a browser page the page's loop plays them and `ended` runs
    // when it stops.
    void Play(engine::Application& app, std::function<void()> ended) {
        app.SetBeforeFrame([this](engine::Application& a) { BeforeFrame(a); });
        app.SetAfterFrame([this](engine::Application&) {
            ++frame_;
#if defined(__EMSCRIPTEN__)
            // The page (and its tests) can tell how far the game is.
            EM_ASM({ Module.frames = $0; }, static_cast<double>(frame_));
#endif
        });
        // Each load of the round's scene is where the replay posted with a round may begin.
        if (plan_.cutsRounds())
            app.scenes().SetReplacingListener([this](std::string_view name) { NoteRoundStart(name); });
        const std::string why = plan_.replaying() && plan_.replay.beginsInMidRun()
                                    ? StartAtRoundStart(app, plan_.replay, services_)
                                    : StartFirstScene(app, plan_.config.assets);
        if (!why.empty()) app.Fail(why);
        app.Run(app.failed() ? 0 : plan_.opt.frames, [this, ended = std::move(ended)] {
            engine::Log::Info("Stopped after " + std::to_string(frame_) + " frames");
            SendQueuedAnalytics();
            if (runs::RoundResult cut; bot_ && bot_->CutShort(cut)) ReportRound(cut);
            ended();
        });
    }

    ~Run() {
        runs::SetRoundEndListener(nullptr);
        services_.GetGames().SetRoundReplays(nullptr);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    long long frames() const { return frame_; }
    int roundsEnded() const { return roundsEnded_; }
    int bestRound() const { return bestRound_; }
    bool reportFailed() const { return reportFailed_; }
    // The bot never got through its rounds: the run stopped at the bound.
    bool stuck() const { return roundsBound_ && frame_ >= plan_.opt.frames; }

private:
    void BeforeFrame(engine::Application& a) {
        const engine::LaunchOptions& opt = plan_.opt;
#if defined(__EMSCRIPTEN__)
        if (plan_.recording() && !a.headless()) OfferRecordingAtRoundEnd(a);
#endif
        // A headless run's virtual clock must not outrun the network, or a reply would land on a
        // different frame from one run to the next.
        if (a.headless()) services_.GetHttp().WaitForAll(std::chrono::seconds(10));
        services_.GetHttp().BeginFrame(frame_);
        // Answers of web requests, sign-in and the like land here, on the main thread, before the frame.
        platform::Services::Poll();
        plan_.script.ForFrame(frame_, [&](const engine::InputEvent& e) { a.frontEnd().Inject(e); });
        if (bot_) {
            bot_->Act(a);
            if (bot_->roundEnded()) ReportRound(bot_->lastRound());
            // The last round is over once its tally is paid and saved and the end screen waits.
            if (opt.botRounds > 0 && bot_->roundsPlayed() >= opt.botRounds) {
                bot_->SetPlayOn(false);
                if (bot_->waitingAfterRound()) a.Quit();
            }
        }
        if (!opt.screenshot.empty() && frame_ == opt.screenshotFrame) engine::RequestScreenshot(a, opt.screenshot);
    }

    // The queued analytics get one short chance on the way out; what does not make it stays on disk
    // for the next start, and the server takes an event it already has only once.
    void SendQueuedAnalytics() {
        platform::LocalAnalytics& analytics = services_.GetAnalytics();
        if (!analytics.IsOnline() || !analytics.HasConsent() || analytics.QueuedEvents() + analytics.DroppedEvents() == 0) return;
        analytics.Flush();
        services_.GetHttp().WaitForAll(std::chrono::milliseconds(1500));
        services_.GetHttp().BeginFrame(frame_);
        analytics.Poll();
    }

    void ReportRound(const runs::RoundResult& r) {
        if (plan_.opt.botReport.empty()) return;
        std::string why;
        if (!platform::AppendLine(plan_.opt.botReport, runs::ReportLine(r), why)) {
            engine::Log::Error("--bot-report: " + why);
            reportFailed_ = true;
        }
    }

    // The replay that goes with the post of a round's score: from the load of the round's scene up
    // to and with the frame being played, in which the round's tally ended; the whole run so far
    // when the round cannot begin on its own.
    void CutRoundReplay(int score) {
        engine::ReplayFile cut;
        if (std::string why; !CutAtRoundStart(cut, why)) {
            engine::Log::Info("The round's replay goes from the launch on: " + why);
            cut = plan_.record;
            cut.frames = frame_ + 1;
            cut.exchanges = runs::FromHttp(recordedHttp_);
        }
        roundReplay_ = {score, engine::ReplayFile::Compressed(cut.Serialize())};
        if (plan_.opt.roundReplays.empty()) return;
        std::string error;
        const std::filesystem::path file =
            plan_.opt.roundReplays / ("round-" + std::to_string(++roundsCut_) + ".replay");
        if (!platform::WriteFileAtomically(file, std::string_view(roundReplay_.bytes), error)) {
            engine::Log::Error("--round-replays: " + error);
            reportFailed_ = true;
        }
    }

    // The game's scene: each round is played in a fresh load of it.
    static constexpr std::string_view kRoundScene = "Game";

    void NoteRoundStart(std::string_view scene) {
        if (scene != kRoundScene) return;
        roundStart_ = {};
        // The scene replaces the old one at the end of this frame; the next one is the first it plays.
        roundStart_.frame = frame_ + 1;
        if (!runs::CaptureRoundStart(services_, std::string(scene), roundStart_.state, roundStart_.why)) return;
        roundStart_.files = runs::FilesNow(plan_.record, engine::Os::DataDirectory());
        roundStart_.noted = true;
    }

    bool CutAtRoundStart(engine::ReplayFile& cut, std::string& why) const {
        if (!roundStart_.noted) {
            why = roundStart_.why.empty() ? "its scene's load was not noted" : roundStart_.why;
            return false;
        }
        const long long start = roundStart_.frame;
        const long long sequence = runs::StartSequence(roundStart_.state);
        std::vector<platform::HttpExchange> tail;
        for (const platform::HttpExchange& h : recordedHttp_) {
            if (h.frame < start) continue;
            // The round saw the answer to a request made before it began, which its replay never makes.
            if (h.sequence < sequence) {
                why = "the round saw the answer to a web request made before it began";
                return false;
            }
            tail.push_back(h);
        }
        cut = plan_.record.From(start);
        cut.frames = frame_ + 1 - start;
        cut.exchanges = runs::FromHttp(tail);
        for (engine::RecordedExchange& x : cut.exchanges) x.frame -= start;
        cut.files = roundStart_.files;
        cut.startFrame = start;
        cut.startState = roundStart_.state;
        return true;
    }

#if defined(__EMSCRIPTEN__)
    // A page has no end of run to write the recording at: the end of each round writes it (the whole
    // visit so far, which replays on any build) with the scene as it stands when --dump-scene asks,
    // and the page offers it for download.
    void OfferRecordingAtRoundEnd(engine::Application& a) {
        const GameController_* controller = StoredComponents_::GameController_;
        const PlayerControls_* bird = StoredComponents_::PlayerControlsScript_;
        const bool playing = controller && bird && controller->_gameStarted_ && bird->_isPlayerAlive_;
        const bool ended = wasPlaying_ && !playing;
        wasPlaying_ = playing;
        if (!ended) return;
        if (std::string error; !SaveRecording(plan_, recordedHttp_, frame_, error)) {
            engine::Log::Error("--record: " + error);
            return;
        }
        if (!plan_.opt.dumpScene.empty() && !engine::WriteSceneDump(a.world(), plan_.opt.dumpScene)) {
            engine::Log::Error("--dump-scene: could not write " + plan_.opt.dumpScene.string());
        }
        EM_ASM(
            {
                if (Module.flapstrikeOfferRecording) Module.flapstrikeOfferRecording(UTF8ToString($0), $1);
            },
            plan_.opt.recordFile.c_str(), static_cast<double>(frame_));
    }
    bool wasPlaying_ = false;
#endif

    LaunchPlan& plan_;
    platform::LocalServices& services_;
    const std::vector<platform::HttpExchange>& recordedHttp_;
    struct RoundReplay {
        std::int64_t score = -1;
        std::string bytes;
    } roundReplay_;
    struct RoundStart {
        bool noted = false;
        long long frame = 0;
        runs::StartState state;
        std::vector<std::pair<std::string, std::string>> files;
        std::string why;
    } roundStart_;
    int roundsEnded_ = 0;
    int roundsCut_ = 0;
    int bestRound_ = 0;
    std::unique_ptr<runs::Bot> bot_;
    long long frame_ = 0;
    bool reportFailed_ = false;
    bool roundsBound_ = false;
};

// What the run leaves behind (the recording, the screenshot, the scene dump) and how it ended, as
// the exit status.
int ReportEnd(LaunchPlan& plan, const RunServices& services, engine::Application& app, const Run& run) {
    const engine::LaunchOptions& opt = plan.opt;
    const long long frame = run.frames();
    int status = run.reportFailed() ? kFailed : 0;
    if (run.stuck()) {
        status = Failure("--bot-rounds " + std::to_string(opt.botRounds) + ": the bot was still short of its rounds after " +
                         std::to_string(frame) + " frames; it is stuck");
    }
    if (plan.recording()) {
        if (std::string error; !SaveRecording(plan, services.recorded(), frame, error)) status = Failure("--record: " + error);
    }
    if (plan.checking()) {
        if (app.failed()) {
            PrintCheckRefusal("failed", app.failure());
        } else {
            const nlohmann::json verdict = {{"score", run.bestRound()}, {"rounds", run.roundsEnded()}, {"frames", frame}};
            std::cout << verdict.dump() << std::endl;
        }
    }
    if (app.failed()) {
        status = Failure(app.failure());
        ShowFailureNotice(app.frontEnd(), app.failure(), opt.frames < 0 ? -1 : std::max(0LL, opt.frames - frame));
    }
    if (!opt.screenshot.empty()) {
        const engine::RenderSystem* render = app.GetSystem<engine::RenderSystem>();
        if (!render || render->screenshotsWritten() == 0) {
            std::string why = render && !render->screenshotError().empty() ? render->screenshotError()
                              : frame <= opt.screenshotFrame
                                  ? "the run ended after " + std::to_string(frame) + " frames, before frame " +
                                        std::to_string(opt.screenshotFrame)
                                  : std::string("the frame was not drawn");
            status = Failure("--screenshot: no picture written: " + why);
        }
    }
    if (!opt.dumpScene.empty() && !engine::WriteSceneDump(app.world(), opt.dumpScene)) {
        status = Failure("--dump-scene: could not write " + opt.dumpScene.string());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    LaunchPlan plan;
    if (Stop stop = PlanLaunch(argc, argv, plan)) return *stop;

    RunServices services(plan);
    engine::RegisterEngineComponents();
    game::RegisterGameComponents();

    std::unique_ptr<engine::FrontEnd> frontEnd = OpenFrontEnd(plan);
    if (!frontEnd) return Failure("no window could be opened (use --headless to run without one)");
    engine::Application app(plan.config, std::move(frontEnd));
    engine::InstallStandardSystems(app);
    engine::Log::Info(std::string("Flapstrike ") + FLAPSTRIKE_VERSION + " starting (" +
                      (app.headless() ? "headless" : "window") + ", " + std::to_string(app.frontEnd().width()) +
                      "x" + std::to_string(app.frontEnd().height()) + ")");
    engine::Log::Info("Assets: " + plan.config.assets.string());
    engine::Log::Info("Data directory: " + engine::Os::DataDirectory().string());

    Run run(plan, services);
    int status = 0;
    run.Play(app, [&] { status = ReportEnd(plan, services, app, run); });
    return status;
}
