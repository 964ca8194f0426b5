// Every screen of the built game at the window shapes players use, from a tall phone held upright
// (9:19.5) to an ultra-wide monitor (21:9) and a tablet (4:3): nothing drawn is cut by a screen edge,
// no text outgrows its box, every button is thumb-sized (about 9% of the screen's shorter side), no
// world sprite is drawn over an open panel, and the interface never hides the bird. With
// FLAPSTRIKE_SCREENSHOT_DIR set, each screen is also written there as <size>-<screen>.png.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "engine/app/Application.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/player/PlayerControls_.h"
#include "engine/physics/RigidBody2D.h"
#include "game/services/HouseVideoOverlay.h"
#include "game/services/InGameDialog.h"
#include "game/services/ReviewPromptDialog.h"
#include "game/ui/UIController_.h"
#include "platform/LocalReviewService.h"
#include "platform/LocalRewardedVideo.h"

// Named: the interface tests have a fixture of this name too.
namespace screen_shapes {

using S = StoredComponents_;

struct ScreenSize {
    int width;
    int height;
};

// Used both in the test names and in the picture file names, for example 1280x720.
std::string Name(const ScreenSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Gives the upright box in screen pixels that encloses the element. Taking the least and greatest
// of all four projected corners keeps it right for rotated or mirrored elements, where no fixed
// corner is the lowest.
void ScreenBounds(const engine::Camera& camera, const engine::RectTransform& rect, float& x0, float& y0, float& x1,
                  float& y1) {
    engine::Vec3 corners[4];
    rect.GetWorldCorners(corners);
    // Starting from the infinities lets the first corner set all four bounds.
    x0 = y0 = INFINITY;
    x1 = y1 = -INFINITY;
    for (const engine::Vec3& c : corners) {
        const engine::Vec3 p = camera.WorldToScreenPoint(c);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
}

// Screen bounds of a world sprite as drawn.
bool SpriteBounds(const engine::Camera& camera, const engine::SpriteRenderer& r, float& x0, float& y0, float& x1, float& y1) {
    const engine::Sprite* sprite = r.sprite();
    if (!sprite) return false;
    const engine::Vec2 size = sprite->size();
    const engine::Vec2 pivot = sprite->pivot();
    x0 = y0 = INFINITY;
    x1 = y1 = -INFINITY;
    for (const engine::Vec2 f : {engine::Vec2{0, 0}, engine::Vec2{1, 0}, engine::Vec2{0, 1}, engine::Vec2{1, 1}}) {
        const engine::Vec3 local{(f.x - pivot.x) * size.x, (f.y - pivot.y) * size.y, 0};
        const engine::Vec3 p = camera.WorldToScreenPoint(r.transform().TransformPoint(local));
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return true;
}

// Canvases that are always up behind the screens (the sky, the round's counters, the fades and the
// round-end dim) or that the world is meant to show through (the main menu's buttons).
bool IsPanelCanvas(const engine::Canvas& canvas) {
    for (const char* backdrop : {"SkyCanvas", "TransitionCanvas", "MainMenu", "GameUI", "FadeCanvas"}) {
        if (canvas.object().name() == backdrop) return false;
    }
    return true;
}

class Screens : public GameSceneFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
    Screens() {
        settings.Set(platform::BuildSettings::kAdAppKey, "5f0c3a9e2b7d4186a0e9c3f1b2d7e4a6c8f0b1d3e5a7c9f2");
        video.SetPresenter(&overlay);
        review.SetPresenter(&prompt);
        platform::ServiceSet s = platform::Services::Current();
        s.rewardedVideo = &video;
        s.review = &review;
        local = std::make_unique<platform::ScopedServices>(s);
    }
    ~Screens() override {
        video.SetPresenter(nullptr);
        review.SetPresenter(nullptr);
    }

    void LaunchAtSize() {
        // A player with a five-digit purse, past the first launch and three rounds.
        PlayerPastFirstLaunch(99999);
        LaunchBuiltContent("Game");
        // The resize comes after the launch, and the two seconds that follow give the layout time
        // to settle at the new size.
        run().Resize(GetParam().width, GetParam().height);
        DataController_::_roundsPlayed = 5;
        Seconds(2);
    }

    // Every drawn interface element that a screen edge cuts (partly on screen, partly off) and every
    // text wider or taller than its box, one line each.
    std::vector<std::string> Faults() {
        std::vector<std::string> out;
        const engine::Camera* camera = engine::Camera::main();
        if (!camera) return {"no camera"};
        const float w = static_cast<float>(GetParam().width);
        const float h = static_cast<float>(GetParam().height);
        for (engine::Graphic* g : run().world().FindComponents<engine::Graphic>()) {
            const engine::Canvas* canvas = g->canvas();
            if (!g->isActiveAndEnabled() || !canvas || !canvas->isShown() || g->drawnColor().a < 0.02f) continue;
            float x0, y0, x1, y1;
            ScreenBounds(*camera, g->rectTransform(), x0, y0, x1, y1);
            // What a scroll view cuts is its own business, as long as the view itself fits.
            for (engine::Transform* t = g->transform().parent(); t; t = t->parent()) {
                const auto* scroll = t->object().GetComponent<engine::ScrollView>();
                if (!scroll || !scroll->clips()) continue;
                float v0, w0, v1, w1;
                ScreenBounds(*camera, *engine::RectTransform::Of(t->object()), v0, w0, v1, w1);
                x0 = std::max(x0, v0);
                y0 = std::max(y0, w0);
                x1 = std::min(x1, v1);
                y1 = std::min(y1, w1);
            }
            if (x1 <= x0 || y1 <= y0) continue;
            const std::string name = g->object().name() + " (" + std::string(g->KindName()) + ")";
            const bool covers = x0 <= 1 && y0 <= 1 && x1 >= w - 1 && y1 >= h - 1;  // a backdrop
            const bool away = x1 <= 0 || y1 <= 0 || x0 >= w || y0 >= h;             // slid off on purpose
            if (!covers && !away && (x0 < -2 || y0 < -2 || x1 > w + 2 || y1 > h + 2)) {
                out.push_back(name + " is cut by the screen edge: " + std::to_string(int(x0)) + "," + std::to_string(int(y0)) +
                              " to " + std::to_string(int(x1)) + "," + std::to_string(int(y1)));
            }
            // Thumb-sized: the shorter side of every button a player can press.
            if (auto* button = g->object().GetComponent<engine::Button>();
                button && button->interactable() && !away && g->object().GetComponent<engine::Graphic>() == g) {
                const float shorter = std::min(x1 - x0, y1 - y0);
                if (shorter < 0.09f * std::min(w, h)) {
                    out.push_back(name + " is a button " + std::to_string(int(x1 - x0)) + "x" + std::to_string(int(y1 - y0)) +
                                  " pixels, under 9% of the screen's shorter side");
                }
            }
            if (auto* text = dynamic_cast<engine::TextField*>(g); text && !away) {
                const engine::Vec2 need = text->preferredSize();
                const engine::Rect box = text->rectTransform().rect();
                if (need.x > box.width() + 2 || need.y > box.height() + 2) {
                    out.push_back(name + " \"" + text->text() + "\" needs " + std::to_string(int(need.x)) + "x" +
                                  std::to_string(int(need.y)) + " in a box of " + std::to_string(int(box.width())) + "x" +
                                  std::to_string(int(box.height())));
                }
            }
        }
        // The round's interface never hides the bird: nothing of it drawn over the bird at more than
        // half its opacity.
        const engine::SpriteRenderer* bird = S::Player_ ? S::Player_->GetComponent<engine::SpriteRenderer>() : nullptr;
        float bx0, by0, bx1, by1;
        if (bird && S::GameUI_ && S::GameUI_->isShown() && S::PlayerControlsScript_->_isPlayerAlive_ &&
            SpriteBounds(*camera, *bird, bx0, by0, bx1, by1)) {
            for (engine::Graphic* g : run().world().FindComponents<engine::Graphic>()) {
                if (!g->isActiveAndEnabled() || g->canvas() != S::GameUI_ || g->drawnColor().a <= 0.5f) continue;
                float x0, y0, x1, y1;
                ScreenBounds(*camera, g->rectTransform(), x0, y0, x1, y1);
                // A backdrop over the whole screen (the paused shade) is meant to lie over everything.
                if (x0 <= 1 && y0 <= 1 && x1 >= w - 1 && y1 >= h - 1) continue;
                if (bx1 > x0 && x1 > bx0 && by1 > y0 && y1 > by0) out.push_back(g->object().name() + " hides the bird");
            }
        }
        // No world sprite over an open panel: a sprite drawn after the panel's canvas (a later
        // sorting layer, or a higher order in the same one) that overlaps any of its drawn graphics.
        for (engine::SpriteRenderer* r : run().world().FindComponents<engine::SpriteRenderer>()) {
            if (!r->isActiveAndEnabled() || r->color().a < 0.02f) continue;
            float sx0, sy0, sx1, sy1;
            if (!SpriteBounds(*camera, *r, sx0, sy0, sx1, sy1)) continue;
            for (engine::Graphic* g : run().world().FindComponents<engine::Graphic>()) {
                engine::Canvas* canvas = g->canvas();
                if (!g->isActiveAndEnabled() || !canvas || !canvas->isShown() || g->drawnColor().a < 0.02f) continue;
                const engine::Canvas& root = *canvas->rootCanvas();
                const bool drawnAfter = r->sortingLayerValue() > root.sortingLayerValue() ||
                                        (r->sortingLayerValue() == root.sortingLayerValue() && r->sortingOrder() > root.sortingOrder());
                if (!IsPanelCanvas(root) || !drawnAfter) continue;
                float x0, y0, x1, y1;
                ScreenBounds(*camera, g->rectTransform(), x0, y0, x1, y1);
                if (sx1 > x0 && x1 > sx0 && sy1 > y0 && y1 > sy0) {
                    out.push_back(r->object().name() + " (world sprite) is drawn over " + g->object().name() + " of " +
                                  root.object().name());
                    break;
                }
            }
        }
        return out;
    }

    // Checks the screen that is up and, when asked, keeps a picture of it.
    void Screen(const std::string& screen) {
        Frames(1);
        // These failures do not stop the test, so one run reports the faults of every screen it
        // reaches.
        for (const std::string& fault : Faults()) ADD_FAILURE() << screen << ": " << fault;
        if (const char* dir = std::getenv("FLAPSTRIKE_SCREENSHOT_DIR")) {
            const std::filesystem::path file = std::filesystem::path(dir) / (Name(GetParam()) + "-" + screen + ".png");
            engine::RequestScreenshot(run().app(), file);
            // The picture needs a further frame to be drawn, and it must be this screen, before
            // the test moves on.
            Frames(1);
        }
    }
    void Open(const char* button, float seconds = 0.6f) {
        ASSERT_TRUE(Click(button)) << button;
        Seconds(seconds);
    }

    platform::LocalRewardedVideo video{3.0f};
    HouseVideoOverlay overlay;
    platform::LocalReviewService review;
    ReviewPromptDialog prompt;
    // Declared last so that it is destroyed first, while the services it refers to still exist.
    std::unique_ptr<platform::ScopedServices> local;
};

TEST_P(Screens, TheTitleFitsTheScreen) {
    PlayerPastFirstLaunch();
    // Launches by itself because LaunchAtSize goes straight to the Game scene.
    LaunchBuiltContent("Title");
    run().Resize(GetParam().width, GetParam().height);
    Seconds(3.5f);
    // Makes sure the title is still up after the wait; otherwise the check would judge another
    // scene under its name.
    ASSERT_EQ(run().app().scenes().activeName(), "Title");
    Screen("title");
}

TEST_P(Screens, MenusFitTheScreen) {
    LaunchAtSize();
    Screen("main-menu");
    Open("SettingsButton");
    Screen("settings");
    Open("ComfortButton");
    Screen("comfort");
    Open("CloseComfortButton");
    Open("TutorialButton", 1.0f);
    Screen("tutorial");
    Open("CloseTutorialButton");
    Open("CloseSettingsButton", 1.5f);
    Open("ShopButton");
    Screen("shop");
    Open("CloseShopButton", 1.5f);
    Open("SkinSelectionButton");
    Screen("skin-selection");
    Open("CloseSkinSelectionButton", 1.5f);
    S::UIController_->ActivateDailyRewardsMenu();
    Seconds(2);
    Screen("daily-rewards");
    S::UIController_->DeactivateDailyRewardsMenu();
    Seconds(1.5f);
    S::UIController_->ActivatePrivacyConsentCanvas_();
    Seconds(0.5f);
    Screen("privacy-consent");
    S::UIController_->DeactivatePrivacyConsentCanvas_();
    Seconds(1.5f);
    S::UIController_->OpenConnectionWarning_();
    Seconds(0.5f);
    Screen("connection-warning");
}

TEST_P(Screens, ARoundItsEndAndTheDialogsFitTheScreen) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    games.ScriptLeaderboard({true, "", {{1, "Robin", 1840, false}, {2, "Player", 1210, true}, {3, "Wren", 640, false},
                                        {4, "Kestrel", 415, false}, {5, "Finch", 99, false}}, ""});
    LaunchAtSize();
    // Signed in, so the round end offers the leaderboard.
    DataController_::_signedInGoogle = true;
    Open("PlayButton", 1.0f);
    Screen("round-leaving-menu");
    Seconds(0.4f);
    // A few flaps, side to side, with a few archers up.
    for (int i = 0; i < 6; ++i) {
        Tap(static_cast<float>(GetParam().width) * (i % 2 ? 0.25f : 0.75f), static_cast<float>(GetParam().height) * 0.6f);
        Seconds(0.6f);
    }
    Screen("round");
    // The bird up in the top row, behind the score: the counters give way.
    {
        PlayerControls_& bird = *S::PlayerControlsScript_;
        bird.SetPlayerGravity_(0);
        bird._playerRB_->SetVelocity({0, 0});
        const engine::Vec3 score = engine::RectTransform::Of(*Find("ScorePanel"))->transform().position();
        engine::Vec3 at = S::Player_->transform().position();
        at.y = score.y;
        bird._playerRB_->SetPosition({at.x, at.y});
        S::Player_->transform().SetPosition(at);
        Seconds(0.5f);
        Screen("round-bird-behind-score");
        bird.SetPlayerGravity_(1);
    }
    S::GameController_->TogglePause();
    Frames(2);
    Screen("pause");
    S::GameController_->TogglePause();
    Seconds(3.5f);
    S::GameController_->GameOver_();
    Seconds(6);
    Screen("round-end");

    ASSERT_TRUE(Click("LeaderboardButton"));
    Frames(3);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    Screen("leaderboard");
    InGameDialog::Current()->Close();
    Frames(2);

    S::GameController_->ContinueGameAd_();
    Frames(10);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    Screen("rewarded-video");
    InGameDialog::Current()->Close();
    Seconds(1);

    const auto prepared = review.RequestReviewFlow();
    ASSERT_TRUE(prepared.IsDone());
    review.LaunchReviewFlow(prepared.Result().info);
    Frames(2);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    Screen("review-prompt");
}

INSTANTIATE_TEST_SUITE_P(Shapes, Screens,
                         ::testing::Values(ScreenSize{1280, 720}, ScreenSize{1920, 1080}, ScreenSize{2560, 1080},
                                           ScreenSize{720, 1280}, ScreenSize{1080, 2340}, ScreenSize{2048, 1536}),
                         [](const ::testing::TestParamInfo<ScreenSize>& test) { return "Size" + Name(test.param); });

}  // namespace screen_shapes
