// One frame of the heaviest round the game can reach, headless with rendering off: all seven archers
// up at their third stage, every arrow of the pool in flight or stuck in the ground, and every other
// pool's copies out (puffs, texts, eggs, pickups, clouds, tally coins). The bird cannot be hit, so
// the round keeps running.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AllocationCounter.h"
#include "GameRound.h"
#include "engine/base/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody2D.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/ObjectPooler_.h"


namespace {

using S = StoredComponents_;

// How often (in frames) each pool hands out one more copy, so that every copy of it is out: short-
// lived copies (puffs hide after 2 s, arrows go after at most 11.5 s) are taken about as fast as
// they go; pickups, clouds and tally coins stay where they are put.
struct Feed {
    const char* tag;
    int everyFrames;
    engine::Vec3 from, to;  // placed uniformly in this box
};
const Feed kFeeds[] = {
    {"FlapAirAnimation", 3, {-9, -1, 0}, {9, 4, 0}},
    {"ArrowAirAnimation", 3, {-9, -3, 0}, {9, 4, 0}},
    {"EnemyLevelUpText", 30, {-8, -1, 0}, {8, 1, 0}},
    {"KillStreak1Text", 30, {-8, 0, 0}, {8, 3, 0}},
    {"KillStreak2Text", 30, {-8, 0, 0}, {8, 3, 0}},
    {"KillStreak3Text", 30, {-8, 0, 0}, {8, 3, 0}},
    {"KillStreak4Text", 30, {-8, 0, 0}, {8, 3, 0}},
    {"KillStreak5Text", 30, {-8, 0, 0}, {8, 3, 0}},
    {"Egg", 12, {-9, 4.5f, 0}, {9, 5, 0}},
};
constexpr std::string_view kEgg = "Egg";
// Eggs fall between the archers (at 0, +-2.74, +-5.49, +-8.23), so every archer stays up.
constexpr float kGaps[] = {-6.86f, -4.1f, -1.37f, 1.37f, 4.1f, 6.86f};
// Put out once and left: they have no timer of their own.
const Feed kStanding[] = {
    {"EggToken", 0, {-9, -3.4f, 0}, {9, -3.2f, 0}},
    {"LightningEggToken", 0, {-9, -3.4f, 0}, {9, -3.2f, 0}},
    {"Coin", 0, {-9, -3.4f, 0}, {9, -3.2f, 0}},
    {"Cloud1", 0, {-9, 2, 0}, {9, 4, 0}},
    {"Cloud2", 0, {-9, 2, 0}, {9, 4, 0}},
    {"Cloud3", 0, {-9, 2, 0}, {9, 4, 0}},
    {"GameOverCoin", 0, {-9, -2, 0}, {9, 4, 0}},
};

engine::Vec3 Somewhere(const Feed& f) {
    if (f.tag == kEgg) return {kGaps[engine::Random::Range(0, 6)], f.to.y, 0};
    return {engine::Random::Range(f.from.x, f.to.x), engine::Random::Range(f.from.y, f.to.y), f.from.z};
}

// One more arrow shot from just above the ground, up and to either side: it arcs for about three
// seconds and then sticks in the ground, so the pool holds a mix of arrows in flight and stuck.
void ShootOne() {
    const engine::Vec3 at(engine::Random::Range(-9.5f, 9.5f), -3.6f, 0);
    engine::SceneObject* arrow = S::ObjectPooler_->SpawnFromPool("Arrow", at, {0, 0, engine::Random::Range(-50.0f, 50.0f)});
    if (Arrow_* a = arrow ? arrow->GetComponent<Arrow_>() : nullptr) {
        a->SetShootforce_(300);
        a->FireArrow_();
    }
}

int ArrowsOut() {
    int n = 0;
    for (engine::SceneObject* a : S::ObjectPooler_->poolDictionary_.at("Arrow")) n += a->activeSelf();
    return n;
}

}  // namespace

// The heaviest round, fed as below every frame; `window`: drawn into it.
class HeavyRound {
public:
    explicit HeavyRound(std::unique_ptr<engine::FrontEnd> window = nullptr)
        : round_(R"({"PlayerInvulnerable": true})", bench::RoundRun::Start::Round, std::move(window)) {
        if (!round_.loaded()) return;
        for (int i = 0; i < 60; ++i) round_.Frame();
        EnemySpawner_& spawner = *S::EnemySpawnerScript_;
        while (!spawner._deactivatedEnemyList_.empty()) spawner.SpawnEnemy_();
        for (int i = 0; i < 180; ++i) round_.Frame();  // risen and turned toward the bird
        for (engine::SceneObject* o : spawner._activatedEnemyList_) {
            if (auto* c = o->GetComponent<EnemyController2_>()) archers_.push_back(c);
        }
        // Long enough alive for the third stage.
        for (EnemyController2_* c : archers_) c->_aliveTimer_ = 40;
        for (int i = 0; i < 120; ++i) round_.Frame();

        for (const Feed& f : kStanding) {
            const std::size_t n = S::ObjectPooler_->poolDictionary_.at(f.tag).size();
            for (std::size_t i = 0; i < n; ++i) S::ObjectPooler_->SpawnFromPool(f.tag, Somewhere(f), {0, 0, 0});
        }
        // Every pool goes round at least once; caches and queues reach their sizes.
        for (int i = 0; i < 900; ++i) Frame();
    }
    bool loaded() const { return round_.loaded(); }
    engine::Application& app() { return round_.run().app(); }
    const std::vector<EnemyController2_*>& archers() const { return archers_; }

    void Frame() {
        ShootOne();
        for (const Feed& f : kFeeds) {
            if (frame_ % f.everyFrames == 0) S::ObjectPooler_->SpawnFromPool(f.tag, Somewhere(f), {0, 0, 0});
        }
        // A lightning egg the bird collected would strike two archers out of their stage.
        const Feed& lightning = kStanding[1];
        for (std::size_t i = 0; i < 13; ++i) S::ObjectPooler_->SpawnFromPool(lightning.tag, Somewhere(lightning), {0, 0, 0});
        round_.Frame();
        ++frame_;
    }

private:
    bench::RoundRun round_;
    std::vector<EnemyController2_*> archers_;
    long long frame_ = 0;
};

static void BM_HeavyRoundFrame(benchmark::State& state) {
    HeavyRound heavy;
    if (!heavy.loaded()) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    auto notices = [&heavy] {
        const engine::PhysicsSystem* physics = heavy.app().GetSystem<engine::PhysicsSystem>();
        return physics ? physics->stats().triggerNotices + physics->stats().collisionNotices : 0;
    };
    const std::size_t noticesBefore = notices();
    long long frames = 0;
    const long long before = bench::AllocationCount();
    const double cpuBefore = bench::ThreadCpuMicroseconds();
    for (auto _ : state) {
        heavy.Frame();
        ++frames;
    }
    // Read before the counters below are filled in: their map allocates.
    const long long allocs = bench::AllocationCount() - before;
    const double cpu = bench::ThreadCpuMicroseconds() - cpuBefore;
    int thirdStage = 0;
    for (EnemyController2_* c : heavy.archers()) thirdStage += c->_thirdUpgradeSet_ && c->GetBowStatus_();
    const GameController_* gc = S::GameController_;
    state.counters["frame_us"] = benchmark::Counter(cpu / static_cast<double>(frames));
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames));
    state.counters["archers_third_stage"] = thirdStage;
    state.counters["arrows_out"] = ArrowsOut();
    // Contact notices told in the timed frames: the same from one build to the next unless what
    // touches what changed.
    state.counters["notices"] = static_cast<double>(notices() - noticesBefore);
    state.counters["round_running"] = gc && gc->_gameStarted_ ? 1 : 0;
}
BENCHMARK(BM_HeavyRoundFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The same round drawn at 1920x1080 in a window without a GPU, each frame beside a bare SDL
// program's fill and present of a frame of that size. frame_ms: the work of a frame (logic, drawing,
// present and its wait for the X server) on the clock, the goal below 8; cpu_ms: the CPU it costs
// this process (every thread), xserver_cpu_ms the X server's; window_ratio: frame_ms against the
// bare frame's.
static void BM_HeavyRoundInWindowWithoutGpu(benchmark::State& state) {
    HeavyRound heavy(bench::SoftwareWindow());
    const std::unique_ptr<bench::BareWindow> bare = bench::BareWindowBeside(state, heavy.loaded());
    if (!bare) return;
    bench::WindowCost game, floor;
    for (auto _ : state) {
        game.Add([&] { heavy.Frame(); });
        floor.Add([&] { bare->Frame(); });
    }
    const double n = static_cast<double>(state.iterations());
    game.Report(state, "", n);
    floor.Report(state, "bare_", n);
    state.counters["window_ratio"] = floor.wallMicroseconds > 0 ? game.wallMicroseconds / floor.wallMicroseconds : 0;
}
BENCHMARK(BM_HeavyRoundInWindowWithoutGpu)->Unit(benchmark::kMillisecond)->Iterations(300);
