#include "HeavyRound.h"

#include <string_view>

#include "engine/base/Random.h"
#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/ObjectPooler_.h"

namespace bench {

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

}  // namespace

HeavyRound::HeavyRound(std::unique_ptr<engine::FrontEnd> window, RoundRun::Options options)
    : round_(R"({"PlayerInvulnerable": true})", RoundRun::Start::Round, std::move(window), std::move(options)) {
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

void HeavyRound::Frame() {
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

int HeavyRound::ArchersAtThirdStage() const {
    int n = 0;
    for (EnemyController2_* c : archers_) n += c->_thirdUpgradeSet_ && c->GetBowStatus_();
    return n;
}

int HeavyRound::ArrowsOut() {
    int n = 0;
    for (engine::SceneObject* a : S::ObjectPooler_->poolDictionary_.at("Arrow")) n += a->activeSelf();
    return n;
}

}  // namespace bench
