// The sky the bird uses, on every screen shape: how much of it the camera shows (held upright, the
// same 10.8 units across that a landscape screen shows from top to bottom, the ground kept on the
// bottom edge) and the round's counters making room for the warning triangles of arrows above the
// screen as they do for the bird.
#include <gtest/gtest.h>

#include "RealRoundFixture.h"
#include "engine/app/Application.h"
#include "engine/app/SceneManager.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/enemies/Arrow_.h"
#include "game/ui/HudGiveWay.h"

namespace {

struct Shape {
    int width;
    int height;
    float across;  // world units the camera shows from edge to edge
};

class PlayArea : public RealRound {
protected:
    // The opacity the score box is drawn with, against its own.
    float ScoreShown() {
        const engine::Graphic* g = Find("ScorePanel")->GetComponent<engine::Graphic>();
        return g ? g->alpha() : -1;
    }
    // Top and bottom of a sprite as drawn, in world units.
    static void Extent(const engine::SpriteRenderer& r, float& bottom, float& top) {
        const engine::Vec2 size = r.sprite()->size();
        const engine::Vec2 pivot = r.sprite()->pivot();
        const engine::Vec3 low = r.transform().TransformPoint({0, -pivot.y * size.y, 0});
        const engine::Vec3 high = r.transform().TransformPoint({0, (1 - pivot.y) * size.y, 0});
        bottom = low.y;
        top = high.y;
    }
};

TEST_F(PlayArea, AnUprightScreenShowsTheSkyAsWideAsALandscapeOneIsTallWithTheGroundOnTheBottomEdge) {
    LaunchGame();
    const engine::Camera& camera = *engine::Camera::main();
    const Shape shapes[] = {{1920, 1080, 19.2f}, {720, 1280, 10.8f}, {1080, 2340, 10.8f},
                            {2048, 1536, 14.4f}, {2560, 1080, 25.6f}, {1280, 720, 19.2f}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        run().Resize(s.width, s.height);
        Frames(2);
        const engine::Vec2 half = camera.halfExtents();
        EXPECT_NEAR(2 * half.x, s.across, 0.01f);
        // The bottom edge stays where the scene put it, so the ground is where it always is.
        EXPECT_NEAR(camera.transform().position().y - half.y, -5.4f, 0.01f);
        // A lightning strike darkens the whole view, the open sky above the strip too.
        for (const char* backdrop : {"Darkness", "Flash"}) {
            float bottom, top;
            Extent(*Find(backdrop)->GetComponent<engine::SpriteRenderer>(), bottom, top);
            EXPECT_LE(bottom, camera.transform().position().y - half.y) << backdrop;
            EXPECT_GE(top, camera.transform().position().y + half.y) << backdrop;
        }
    }
}

TEST_F(PlayArea, AGameSceneLoadedBehindTheTitleOnAnUprightScreenTakesTheUprightLayout) {
    PlayerPastFirstLaunch();
    LaunchBuiltContent("Title");
    run().Resize(720, 1280);
    for (int i = 0; i < 1200 && run().app().scenes().activeName() != "Game"; ++i) Frames(1);
    ASSERT_EQ(run().app().scenes().activeName(), "Game");
    Seconds(1);
    // The menu's buttons stand in a column from the bottom edge, not side by side.
    for (const char* button : {"PlayButton", "ShopButton", "SettingsButton", "FeedbackButton"}) {
        const engine::RectTransform* rect = engine::RectTransform::Of(*Find(button));
        EXPECT_EQ(rect->anchorMin(), engine::Vec2(0.5f, 0)) << button;
    }
}

TEST_F(PlayArea, TheScoreBoxMakesRoomForTheWarningTriangleOfAnArrowAboveIt) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    LaunchGame();
    StartRound();
    ArchersOnlyByHand();
    HoldBird({0, -1, 0}, true);
    Seconds(1.5f);
    ASSERT_FLOAT_EQ(ScoreShown(), 1);
    // The score box sits over the middle of the top edge, over the bird's x.
    const float x = S::Player_->transform().position().x;
    engine::SceneObject* arrow = S::ObjectPooler_->SpawnFromPool("Arrow", {x, 7, 0}, {0, 0, 0});
    ASSERT_TRUE(arrow);
    arrow->GetComponent<engine::RigidBody2D>()->SetGravityScale(0);
    Seconds(0.5f);
    Arrow_* warned = arrow->GetComponent<Arrow_>();
    ASSERT_TRUE(warned->_arrowMarkerSpriteRenderer->enabled());
    EXPECT_NEAR(ScoreShown(), HudGiveWay::kFaded, 0.01f) << "the triangle under the score box is hidden";
    // Down below the top edge the triangle goes, and the box comes back.
    arrow->GetComponent<engine::RigidBody2D>()->SetPosition({x, 2});
    Seconds(0.5f);
    EXPECT_FALSE(warned->_arrowMarkerSpriteRenderer->enabled());
    EXPECT_FLOAT_EQ(ScoreShown(), 1);
}

}  // namespace
