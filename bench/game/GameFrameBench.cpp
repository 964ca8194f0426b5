// One frame of a running round of the real game scene, headless: its cost and the heap allocations
// it makes once the round has settled (the goal is none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdlib>
#include <filesystem>

#include "engine/app/Headless.h"
#include "engine/app/SceneManager.h"
#include "engine/app/StandardSystems.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/core/SceneObject.h"
#include "game/GameComponents.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/player/PlayerControls_.h"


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

}  // namespace

static void BM_RunningRoundFrame(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / ("flapstrike-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    engine::Os::SetDataDirectory(data);
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    // A player past the first launch who pressed Restart: the scene starts straight into a round.
    DataController_::ResetToLaunchValues_();
    DataController_::_hasSeenConsentForm_ = true;
    DataController_::_hasTutPlayed_ = true;
    DataController_::_dailyRewardClaims = 5;
    DataController_::Save_();
    DataController_::_restartHome = false;

    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    engine::AppConfig config;
    config.width = 1920;
    config.height = 1080;
    config.assets = FLAPSTRIKE_BUILT_ASSETS;
    config.seeded = true;
    config.seed = 7;
    engine::HeadlessRun run(config);
    engine::InstallStandardSystems(run.app());
    if (!run.app().scenes().LoadNow("Game")) {
        state.SkipWithError("the game scene did not load");
        return;
    }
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

BENCHMARK_MAIN();
