// The warning triangle (an arrow above the screen) and the arrows themselves stand out from the
// sky for players with colour-blind sight: in a screenshot of a round, under the clear sky and
// the sky a lightning strike darkens, seen as protanopia, deuteranopia and tritanopia see it (and
// as it is), enough of each one's pixels keep a 3:1 luminance contrast with the sky behind them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "RealRoundFixture.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "game/enemies/Arrow_.h"

namespace {

using Matrix = std::array<float, 9>;

// Full-severity simulations on linear RGB (Machado, Oliveira and Fernandes, 2009).
struct Sight {
    const char* name;
    Matrix m;
};
const Sight kSights[] = {
    {"normal", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"protanopia", {0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f, 0.099216f, -0.003882f, -0.048116f, 1.051998f}},
    {"deuteranopia", {0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f, -0.011820f, 0.042940f, 0.968881f}},
    {"tritanopia", {1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f, 0.147602f, 0.004733f, 0.691367f, 0.303900f}},
};

float LinearLight(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float SeenLuminance(std::uint32_t p, const Matrix& m) {
    const float r = LinearLight(static_cast<float>((p >> 16) & 0xff) / 255.0f);
    const float g = LinearLight(static_cast<float>((p >> 8) & 0xff) / 255.0f);
    const float b = LinearLight(static_cast<float>(p & 0xff) / 255.0f);
    auto clamp01 = [](float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); };
    const float sr = clamp01(m[0] * r + m[1] * g + m[2] * b);
    const float sg = clamp01(m[3] * r + m[4] * g + m[5] * b);
    const float sb = clamp01(m[6] * r + m[7] * g + m[8] * b);
    return 0.2126f * sr + 0.7152f * sg + 0.0722f * sb;
}

float Contrast(float a, float b) { return (std::fmax(a, b) + 0.05f) / (std::fmin(a, b) + 0.05f); }

bool Differs(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
    return d > 24;
}

class WarningContrast : public RealRound {
protected:
    engine::FrameImage Shot() {
        engine::RenderSystem* render = run().app().GetSystem<engine::RenderSystem>();
        render->CaptureNextFrame();
        run().app().RequestRender();
        Frames(1);
        EXPECT_TRUE(render->capturedFrame().has_value());
        return render->capturedFrame().value_or(engine::FrameImage{});
    }
    // The share of the sprite's pixels (those that change when it is hidden) that keep 3:1 with
    // the sky behind them, for each way of seeing; the lowest of them.
    float WorstShare(engine::SpriteRenderer& sprite, std::string& worst) {
        const engine::FrameImage with = Shot();
        sprite.SetEnabled(false);
        const engine::FrameImage without = Shot();
        sprite.SetEnabled(true);
        float lowest = 1;
        for (const Sight& s : kSights) {
            int pixels = 0, clear = 0;
            for (std::size_t i = 0; i < with.pixels.size() && i < without.pixels.size(); ++i) {
                if (!Differs(with.pixels[i], without.pixels[i])) continue;
                ++pixels;
                clear += Contrast(SeenLuminance(with.pixels[i], s.m), SeenLuminance(without.pixels[i], s.m)) >= 3;
            }
            EXPECT_GT(pixels, 50) << s.name << ": the sprite is not on screen";
            const float share = pixels > 0 ? static_cast<float>(clear) / static_cast<float>(pixels) : 0;
            if (share < lowest) {
                lowest = share;
                worst = s.name;
            }
        }
        return lowest;
    }
};

TEST_F(WarningContrast, TheWarningTriangleAndTheArrowsStandOutFromEverySkyForEverySight) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    LaunchGame();
    StartRound();
    ArchersOnlyByHand();
    HoldBird({0, -1, 0}, true);
    Seconds(1.5f);  // the main menu slides away
    // The sky itself is what they must stand out from: the clouds drifting over it go.
    for (engine::SceneObject* cloud : run().world().FindAllWithTag("Cloud")) cloud->SetActive(false);
    // One arrow high above the screen (its triangle shows at the top edge, clear of the counters),
    // one in the open sky.
    engine::SceneObject* high = S::ObjectPooler_->SpawnFromPool("Arrow", {-3, 7, 0}, {0, 0, 0});
    engine::SceneObject* near = S::ObjectPooler_->SpawnFromPool("Arrow", {3, 1.5f, 0}, {0, 0, 30});
    ASSERT_TRUE(high && near);
    Frames(3);
    engine::Time::SetTimeScale(0);  // the sky and the arrows hold still between the shots
    Frames(1);
    Arrow_* warned = high->GetComponent<Arrow_>();
    ASSERT_TRUE(warned->_arrowMarkerSpriteRenderer && warned->_arrowMarkerSpriteRenderer->enabled());
    engine::SpriteRenderer* arrow = near->GetComponent<engine::SpriteRenderer>();

    std::string worst;
    EXPECT_GE(WorstShare(*warned->_arrowMarkerSpriteRenderer, worst), 0.25f) << "the warning triangle, clear sky, " << worst;
    EXPECT_GE(WorstShare(*arrow, worst), 0.25f) << "the arrow, clear sky, " << worst;

    // The sky as dark as a lightning strike makes it.
    engine::Time::SetTimeScale(1);
    S::BackGround_->GetComponent<engine::Animator>()->SetTrigger("TriggerDarkening");
    Seconds(1.2f);
    engine::Time::SetTimeScale(0);
    Frames(1);
    EXPECT_GE(WorstShare(*warned->_arrowMarkerSpriteRenderer, worst), 0.25f) << "the warning triangle, dark sky, " << worst;
    EXPECT_GE(WorstShare(*arrow, worst), 0.25f) << "the arrow, dark sky, " << worst;
    engine::Time::SetTimeScale(1);
}

}  // namespace
