// One frame of a running round of the real game scene, headless: its cost and the heap allocations
// it makes once the round has settled (the goal is none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/app/Headless.h"
#include "engine/app/Log.h"
#include "engine/app/Os.h"
#include "engine/app/StandardSystems.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "game/GameComponents.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/player/PlayerControls_.h"
#include "game/runs/Bot.h"
#include "game/ui/UIController_.h"


namespace {

// Keeps the bird in the air the way a player would: a tap on the side it flies toward whenever it
// sinks below the middle of the screen.
class Bot {
public:
    explicit Bot(engine::HeadlessRun& run) : run_(run) {}
    void Frame() {
        const engine::SceneObject* bird = StoredComponents_::Player_;
        if (held_) {
            run_.PointerUp(x_, 540);
            held_ = false;
        } else if (bird && bird->transform().position().y < 0.5f && ++sinceTap_ > 8) {
            const PlayerControls_* c = StoredComponents_::PlayerControlsScript_;
            x_ = c && c->_isMovingRight_ ? 1500.0f : 400.0f;
            run_.PointerDown(x_, 540);
            held_ = true;
            sinceTap_ = 0;
        }
        run_.Step();
    }

private:
    engine::HeadlessRun& run_;
    float x_ = 1500;
    bool held_ = false;
    int sinceTap_ = 0;
};

// The real game scene, headless, for a player past the first launch; `restart` starts it straight
// into a round (the player pressed Restart), otherwise on the main menu.
std::unique_ptr<engine::HeadlessRun> LaunchGameScene(const std::filesystem::path& data, bool restart) {
    std::filesystem::remove_all(data);
    engine::Os::SetDataDirectory(data);
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    DataController_::ResetToLaunchValues_();
    DataController_::_hasSeenConsentForm_ = true;
    DataController_::_hasTutPlayed_ = true;
    DataController_::_dailyRewardClaims = 5;
    DataController_::Save_();
    DataController_::_restartHome = !restart;

    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    engine::AppConfig config;
    config.width = 1920;
    config.height = 1080;
    config.assets = FLAPSTRIKE_BUILT_ASSETS;
    config.seeded = true;
    config.seed = 7;
    auto run = std::make_unique<engine::HeadlessRun>(config);
    engine::InstallStandardSystems(run->app());
    if (!run->app().scenes().LoadNow("Game")) return nullptr;
    return run;
}

}  // namespace

static void BM_RunningRoundFrame(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / ("flapstrike-bench-" + std::to_string(::getpid()));
    const std::unique_ptr<engine::HeadlessRun> scene = LaunchGameScene(data, true);
    if (!scene) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::HeadlessRun& run = *scene;
    run.Step(90);  // the fade-in
    run.Tap(1500, 540);  // the first tap starts the round
    Bot bot(run);
    for (int i = 0; i < 600; ++i) bot.Frame();  // pools, queues and caches reach their sizes

    long long frames = 0;
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        bot.Frame();
        ++frames;
    }
    const GameController_* gc = StoredComponents_::GameController_;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames));
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_RunningRoundFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// One frame of a round the computer player plays: its look at the scene, its weighing of flight plans
// and its taps, on top of the round's own frame.
static void BM_BotPlaysFrame(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / ("flapstrike-bench-bot-" + std::to_string(::getpid()));
    const std::unique_ptr<engine::HeadlessRun> scene = LaunchGameScene(data, true);
    if (!scene) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::HeadlessRun& run = *scene;
    runs::Bot bot;
    long long botAllocs = 0;
    auto frame = [&] {
        const long long a = bench::AllocationCount();
        bot.Act(run.app());
        botAllocs += bench::AllocationCount() - a;
        run.Step();
    };
    for (int i = 0; i < 900; ++i) frame();  // into the round; pools, queues and caches reach their sizes
    botAllocs = 0;

    const long long before = bench::AllocationCount();
    for (auto _ : state) frame();
    const GameController_* gc = StoredComponents_::GameController_;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
    state.counters["bot_allocs_per_frame"] = benchmark::Counter(static_cast<double>(botAllocs) / static_cast<double>(state.iterations()));
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_BotPlaysFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500);

// One frame of the main menu with the shop open while the player swipes its pages back and forth:
// the page menus' drag, snap and glide, and the bird's skin swap, every frame.
static void BM_ShopSwipeFrame(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / ("flapstrike-bench-shop-" + std::to_string(::getpid()));
    const std::unique_ptr<engine::HeadlessRun> scene = LaunchGameScene(data, false);
    if (!scene || !StoredComponents_::UIController_) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::HeadlessRun& run = *scene;
    run.Step(90);
    StoredComponents_::UIController_->OpenShop_();
    // A swipe of 0.3 page every 40 frames, alternately left and right, across the top of the window.
    long long frame = 0;
    auto step = [&run, &frame] {
        const long long phase = frame % 40;
        const float direction = (frame / 40) % 2 == 0 ? -1.0f : 1.0f;
        const float x = 960 + direction * static_cast<float>(phase) * 40;
        if (phase == 0) run.PointerDown(960, 780);
        if (phase > 0 && phase <= 10) run.PointerMove(x, 780);
        if (phase == 11) run.PointerUp(x, 780);
        run.Step();
        ++frame;
    };
    for (int i = 0; i < 400; ++i) step();

    const long long before = bench::AllocationCount();
    for (auto _ : state) step();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_ShopSwipeFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

BENCHMARK_MAIN();
