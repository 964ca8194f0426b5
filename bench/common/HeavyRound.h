#pragma once
// The heaviest round the game can reach: all seven archers up at their third stage, every arrow of
// the pool in flight or stuck in the ground, and every other pool's copies out (puffs, texts, eggs,
// pickups, clouds, tally coins), fed every frame so that it stays so. The bird cannot be hit, so the
// round keeps running. Plain C++ (no benchmark library): the desktop's benchmarks and the browser
// build's frame-cost program play the same round.
#include <memory>
#include <vector>

#include "RoundRun.h"

class EnemyController2_;

namespace bench {

class HeavyRound {
public:
    // `window`: drawn into it; `options`: the screen, and systems ahead of the engine's.
    explicit HeavyRound(std::unique_ptr<engine::FrontEnd> window = nullptr, RoundRun::Options options = {});
    bool loaded() const { return round_.loaded(); }
    engine::Application& app() { return round_.app(); }
    const std::vector<EnemyController2_*>& archers() const { return archers_; }
    // The archers up at their third stage with their bows out.
    int ArchersAtThirdStage() const;
    // Arrows of the pool out (in flight or stuck).
    static int ArrowsOut();

    // One frame: one more arrow shot, the other pools fed, then the round's frame with the bot.
    void Frame();

private:
    RoundRun round_;
    std::vector<EnemyController2_*> archers_;
    long long frame_ = 0;
};

}  // namespace bench
