// Flashes on screen, counted from drawn frames: the heaviest round (every archer up at its third
// stage, kill texts, eggs splatting) and a lightning strike on two archers stay within three
// flashes in any second over a quarter of the screen, and the reduce-flashing setting softens the
// strike further.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "FlashCounter.h"
#include "RealRoundFixture.h"
#include "engine/render/RenderSystem.h"
#include "game/data/ComfortSettings.h"
#include "game/enemies/EnemyController2_.h"
#include "game/pickups/LightningFunctions_.h"

namespace {

// Small frames: the rule is about areas of the screen, not detail.
constexpr int kShotWidth = 320;
constexpr int kShotHeight = 180;

class FlashSafety : public RealRound {
protected:
    // Reduce flashing is read where the strike happens; the next test starts from the defaults.
    ~FlashSafety() override { ComfortSettings::Set(ComfortSettings::Values{}); }
    void Watch(FlashCounter& counter, float seconds, const std::function<void(int)>& eachFrame = {}) {
        constexpr float kFlashFrame = 1.0f / 60.0f;
        const int frames = static_cast<int>(std::ceil(seconds / kFlashFrame));
        for (int i = 0; i < frames; ++i) {
            if (eachFrame) eachFrame(i);
            engine::RenderSystem* render = run().app().GetSystem<engine::RenderSystem>();
            render->CaptureNextFrame();
            run().app().RequestRender();
            Frames(1);
            ASSERT_TRUE(render->capturedFrame().has_value());
            counter.Add(*render->capturedFrame(), kFlashFrame);
        }
    }
    // A round with every archer up and ready, past its third stage.
    void HeavyRound() {
        remoteConfig.SetBool("PlayerInvulnerable", true);
        LaunchGame();
        StartRound();
        run().Resize(kShotWidth, kShotHeight);
        EnemySpawner_& spawner = *S::EnemySpawnerScript_;
        while (!spawner._deactivatedEnemyList_.empty()) spawner.SpawnEnemy_();
        Seconds(3);
        for (engine::SceneObject* o : spawner._activatedEnemyList_) ControllerOf(o)._aliveTimer_ = 40;
    }
    int StrikeFlashes() {
        FlashCounter counter;
        Watch(counter, 0.5f);
        S::LightningFunctionsScript_->TriggerLightning_(2);
        Watch(counter, 4);
        return counter.MostPerSecond();
    }
};

TEST(FlashCounting, CountsPairsOfOpposingChangesOverAQuarterOfTheScreen) {
    auto frame = [](float grey, float share) {
        engine::FrameImage f;
        f.width = 64;
        f.height = 36;
        f.pixels.assign(64 * 36, 0xff000000u);
        const auto v = static_cast<std::uint32_t>(grey * 255);
        for (int y = 0; y < static_cast<int>(36 * share); ++y) {
            for (int x = 0; x < 64; ++x) f.pixels[static_cast<std::size_t>(y * 64 + x)] = 0xff000000u | v << 16 | v << 8 | v;
        }
        return f;
    };
    struct Case {
        const char* what;
        float hertz;
        float grey;
        float share;
        bool withinRule;
    };
    const Case cases[] = {
        {"two flashes a second, whole screen", 2, 1, 1, true},
        {"five a second, whole screen", 5, 1, 1, false},
        {"five a second, a fifth of the screen", 5, 1, 0.2f, true},
        {"five a second, too faint to count", 5, 0.25f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlashCounter counter;
        const int framesPerHalf = static_cast<int>(60 / c.hertz / 2);
        for (int i = 0; i < 120; ++i) counter.Add(frame((i / framesPerHalf) % 2 ? c.grey : 0, c.share), 1.0f / 60);
        EXPECT_EQ(counter.MostPerSecond() <= 3, c.withinRule) << counter.MostPerSecond();
    }
}

TEST_F(FlashSafety, TheHeaviestRoundAndALightningStrikeStayWithinThreeFlashesASecond) {
    HeavyRound();
    FlashCounter round;
    // Eggs splat and kill texts pop all over the sky while the archers shoot.
    Watch(round, 3, [](int i) {
        if (i % 10 == 0) S::ObjectPooler_->SpawnFromPool("KillStreak5Text", {static_cast<float>(i % 7) - 3.0f, 1, 0}, {0, 0, 0});
        if (i % 15 == 0) S::ObjectPooler_->SpawnFromPool("Egg", {static_cast<float>(i % 5) * 3 - 6.0f, 4, 0}, {0, 0, 0});
    });
    EXPECT_LE(round.MostPerSecond(), 3);
    // Each strike of the two is a double flicker of the sky (two flashes), a second apart.
    const int strike = StrikeFlashes();
    EXPECT_GE(strike, 1);  // the strike is seen at all
    EXPECT_LE(strike, 3);
}

TEST_F(FlashSafety, ReduceFlashingSoftensTheStrikeToNoFlashAtAll) {
    HeavyRound();
    ComfortSettings::Values v = ComfortSettings::Get();
    v.reduceFlashing = true;
    ComfortSettings::Set(v);
    EXPECT_EQ(StrikeFlashes(), 0);
}

}  // namespace
