// The snapping page menus: the snap rule, and the shop, skin carousel and tutorial settling on a
// page with its dot after a swipe, gliding there in 0.2 s and reopening on the page they settled on.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "GameSceneFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "engine/input/Input.h"
#include "game/core/StoredComponents_.h"
#include "game/player/PlayerControls_.h"
#include "game/shop/ScrollingMenu_.h"
#include "game/shop/ShopController_.h"
#include "game/shop/SkinSelectionController_.h"
#include "game/ui/TutorialController_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;

// One release of a page row. Page n rests at x = -1000 * n, so a drag whose end lies left of its
// start heads forward. The previous page is the answer when the drag gives no valid direction to
// go by.
struct SnapCase {
    const char* what;
    float rowX;  // with a spacing of 1000 and four pages
    float dragStart;
    float dragEnd;
    int previous;
    int page;
};

// The rule is a static function of plain numbers, so it is tested here without launching a scene.
TEST(SnapRule, PicksThePageTheReleaseHeadsFor) {
    // With a spacing of 1000 the threshold is 200 units past a page. A row at -210, dragged from
    // 800 to 590, has gone 0.21 of a page and moves on to page 1, while -200 stays on page 0. A
    // row at -1300 is 0.3 past page 1, so it goes on to page 2.
    const SnapCase cases[] = {
        {"the very first frame: the row at rest, the starting drag positions", 0, 0, 1, 0, 0},
        {"a tap without movement keeps the page", -1000, 500, 500, 1, 1},
        {"exactly 0.2 of the spacing forward is not enough", -200, 800, 600, 0, 0},
        {"a little more than 0.2 forward moves on", -210, 800, 590, 0, 1},
        {"exactly 0.2 back is not enough", -800, 600, 800, 1, 1},
        {"a little more than 0.2 back moves back", -790, 600, 810, 1, 0},
        {"1.3 pages forward from the first page", -1300, 1500, 200, 0, 2},
        {"0.1 page forward settles back", -100, 700, 600, 0, 0},
        {"0.8 beyond the last page after a rightward drag keeps the choice", -3800, 100, 200, 2, 2},
        {"0.8 before the first page after a leftward drag keeps the choice", 800, 200, 100, 1, 1},
        {"beyond the last page after a leftward drag", -3500, 900, 100, 1, 3},
        {"before the first page after a rightward drag", 300, 100, 900, 2, 0},
    };
    for (const SnapCase& c : cases) {
        // The description is streamed into the message, so a failure names its case.
        EXPECT_EQ(ScrollingMenu_::SnapPage(c.rowX, 1000, 4, c.dragStart, c.dragEnd, 0.8f, c.previous), c.page) << c.what;
    }
}

// A page menu of the game's own scene and how it is opened and closed.
struct MenuCase {
    const char* canvas;
    std::function<ScrollingMenu_*()> menu;
    std::function<void(UIController_&)> open;
    std::function<void(UIController_&)> close;
};

class PageMenus : public GameSceneFixture, public ::testing::WithParamInterface<MenuCase> {
protected:
    void SetUp() override {
        PlayerPastFirstLaunch();
        LaunchBuiltContent("Game");
        Frames(2);
        ASSERT_TRUE(S::MainMenu_->isShown());
        Seconds(1.5f);
    }
    // A swipe across the top of the menu's window (clear of its buttons), in screen pixels.
    void Swipe(engine::SceneObject& canvasObject, float dx) {
        const engine::RectTransform* window = engine::RectTransform::Of(canvasObject.transform().Find("Panel")->object());
        engine::Vec3 corners[4];
        window->GetWorldCorners(corners);
        const engine::Vec3 topLeft = engine::Camera::main()->WorldToScreenPoint(corners[1]);
        const engine::Vec3 bottomRight = engine::Camera::main()->WorldToScreenPoint(corners[3]);
        const float x = (topLeft.x + bottomRight.x) * 0.5f - dx * 0.5f;
        const float y = topLeft.y - 30;
        run().PointerDown(x, y);
        Frames(1);
        for (int i = 1; i <= 10; ++i) {
            run().PointerMove(x + dx * static_cast<float>(i) / 10, y);
            Frames(1);
        }
        run().PointerUp(x + dx, y);
        Frames(1);
    }
    static float RowX(const ScrollingMenu_& m) { return m._scrollPanelRectTransform_->anchoredPosition().x; }
    static engine::SceneObject* FindBelow(engine::Transform& from, std::string_view name) {
        for (engine::Transform* child : from.children()) {
            if (child->object().name() == name) return &child->object();
            if (engine::SceneObject* found = FindBelow(*child, name)) return found;
        }
        return nullptr;
    }
    void TapOn(const engine::SceneObject& o) {
        engine::Vec3 corners[4];
        engine::RectTransform::Of(o)->GetWorldCorners(corners);
        const engine::Vec3 a = engine::Camera::main()->WorldToScreenPoint(corners[0]);
        const engine::Vec3 b = engine::Camera::main()->WorldToScreenPoint(corners[2]);
        Tap((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    }
    void PressKey(engine::Key k) {
        run().KeyDown(k);
        Frames(1);
        run().KeyUp(k);
        Frames(1);
    }
    static int LitMarker(const ScrollingMenu_& m) {
        int lit = -1;
        for (std::size_t i = 0; i < m._markers_.size(); ++i) {
            if (!m._markers_[i]->isOn()) continue;
            if (lit >= 0) return -2;  // more than one
            lit = static_cast<int>(i);
        }
        return lit;
    }
};

TEST_P(PageMenus, SettleOnAPageWithItsDotAndReopenOnIt) {
    const MenuCase& c = GetParam();
    UIController_& ui = *S::UIController_;
    c.open(ui);
    Seconds(0.5f);  // any opening animation
    ScrollingMenu_* menu = c.menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->_areMarkersActive_);
    ASSERT_GE(menu->_UIElements_.size(), 2u);
    const float spacing = static_cast<float>(menu->_UIElementDistance_);
    ASSERT_GT(spacing, 0);
    engine::SceneObject& canvas = *menu->_canvasObject_;
    EXPECT_EQ(canvas.name(), c.canvas);
    EXPECT_EQ(LitMarker(*menu), 0);

    // 0.3 of a page toward the next page: the row glides on to it in 0.2 s and stays there.
    Swipe(canvas, -0.3f * spacing);
    EXPECT_EQ(LitMarker(*menu), 1);
    Seconds(0.1f);
    EXPECT_LT(RowX(*menu), -0.3f * spacing);
    EXPECT_GT(RowX(*menu), -spacing);
    Seconds(0.15f);
    EXPECT_NEAR(RowX(*menu), -spacing, 0.01f);
    Seconds(0.5f);
    EXPECT_NEAR(RowX(*menu), -spacing, 0.01f);

    // 0.1 of a page back is not enough to leave it.
    Swipe(canvas, 0.1f * spacing);
    Seconds(0.3f);
    EXPECT_NEAR(RowX(*menu), -spacing, 0.01f);
    EXPECT_EQ(LitMarker(*menu), 1);

    // Hidden, the row keeps its page whatever the pointer does elsewhere, and the menu reopens on it.
    c.close(ui);
    Frames(2);
    run().Tap(400, 700);  // the open sky of the menu behind
    Swipe(canvas, -0.6f * spacing);
    Frames(2);
    c.open(ui);
    Frames(1);
    EXPECT_NEAR(RowX(*menu), -spacing, 0.01f);
    EXPECT_EQ(LitMarker(*menu), 1);
    Seconds(0.5f);
    EXPECT_NEAR(RowX(*menu), -spacing, 0.01f);
}

// The arrows beside the window, the sideways keys and the mouse wheel each turn one page with the
// same glide; an arrow shows only where there is a page to go to, and the ends hold.
TEST_P(PageMenus, ArrowsKeysAndTheWheelTurnOnePageAtATime) {
    const MenuCase& c = GetParam();
    c.open(*S::UIController_);
    Seconds(0.5f);
    ScrollingMenu_* menu = c.menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->_UIElements_.size(), 4u);
    const float spacing = static_cast<float>(menu->_UIElementDistance_);
    engine::Transform& canvas = menu->_canvasObject_->transform();
    engine::SceneObject* previous = FindBelow(canvas, "PreviousPageButton");
    engine::SceneObject* next = FindBelow(canvas, "NextPageButton");
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    const auto settlesOn = [&](int page) {
        Seconds(0.3f);
        EXPECT_NEAR(RowX(*menu), -spacing * static_cast<float>(page), 0.01f) << "page " << page;
        EXPECT_EQ(LitMarker(*menu), page);
        EXPECT_EQ(previous->activeSelf(), page > 0) << "page " << page;
        EXPECT_EQ(next->activeSelf(), page < 3) << "page " << page;
    };
    settlesOn(0);
    TapOn(*next);
    settlesOn(1);
    PressKey(engine::Key::Right);
    settlesOn(2);
    run().Wheel(-1);
    Frames(1);
    settlesOn(3);
    PressKey(engine::Key::Right);  // the last page holds
    run().Wheel(-2);
    Frames(1);
    settlesOn(3);
    run().Wheel(1);
    Frames(1);
    settlesOn(2);
    PressKey(engine::Key::Left);
    settlesOn(1);
    TapOn(*previous);
    settlesOn(0);
    PressKey(engine::Key::PageDown);
    settlesOn(1);
}

// The menus are passed as functions because the parameters are built before a scene exists; the
// pointers can be read only after the launch. The canvas names serve as test names, which works
// because they hold letters alone.
INSTANTIATE_TEST_SUITE_P(
    Game, PageMenus,
    ::testing::Values(MenuCase{"ShopCanvas", [] { return S::ShopControllerScript_->_shopScrollingPanel_.get(); },
                               [](UIController_& ui) { ui.OpenShop_(); }, [](UIController_& ui) { ui.CloseShop_(); }},
                      MenuCase{"SkinSelectionCanvas",
                               [] { return S::SkinSelectionController_->_skinSelectionScrollingPanel_.get(); },
                               [](UIController_& ui) { ui.OpenSkinSelection_(); },
                               [](UIController_& ui) { ui.CloseSkinSelection_(); }},
                      MenuCase{"TutorialCanvas", [] { return S::TutorialControllerScript_->_tutorialScrollingPanel_.get(); },
                               [](UIController_& ui) { ui.OpenTutorial_(false); },
                               [](UIController_& ui) { ui.CloseTutorial_(); }}),
    [](const ::testing::TestParamInfo<MenuCase>& param) { return std::string(param.param.canvas); });

// The tutorial's last page has a play button: from the tutorial opened in settings it goes back
// through the menu and starts a round.
TEST_P(PageMenus, TheTutorialsLastPagePlays) {
    if (std::string(GetParam().canvas) != "TutorialCanvas") GTEST_SKIP() << "the tutorial's own";
    ASSERT_TRUE(Click("SettingsButton"));
    Seconds(0.5f);
    ASSERT_TRUE(Click("TutorialButton"));
    Seconds(0.8f);
    UIController_& ui = *S::UIController_;
    ASSERT_TRUE(ui._isTutActivated_);
    ScrollingMenu_& menu = *S::TutorialControllerScript_->_tutorialScrollingPanel_;
    menu.TurnPage(3);
    Seconds(0.4f);
    engine::SceneObject* play = FindBelow(menu._canvasObject_->transform(), "TutorialPlayButton");
    ASSERT_NE(play, nullptr);
    TapOn(*play);
    Seconds(0.5f);
    EXPECT_FALSE(ui._isTutActivated_);
    EXPECT_FALSE(ui._isSettingsActivated_);
    EXPECT_FALSE(S::TutorialCanvas_->isShown());
    EXPECT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_) << "a round waits for its first tap";
    EXPECT_TRUE(S::TapHereImage_->activeSelf());
}

// Three pages, two markers: a canvas the scene could get wrong.
class ShortOfMarkers : public GameSceneFixture {
protected:
    // The canvas is written into the scene description before the launch, so the engine builds it
    // like any other object. The menu is made after the launch, since its constructor takes the
    // finished canvas.
    void SetUp() override {
        using nlohmann::json;
        json pages = json::array();
        for (int i = 0; i < 3; ++i) {
            // The pages lie at x = 0, 500 and 1000, from which the menu should measure a spacing
            // of 500.
            pages.push_back({{"name", "Page" + std::to_string(i)},
                             {"components", {{{"kind", "RectTransform"}, {"anchoredPosition", {500 * i, 0}}, {"size", {500, 300}}}}}});
        }
        json markers = json::array();
        for (int i = 0; i < 2; ++i) {
            // The second toggle starts on and the first off. A menu that lit the dot of its first
            // page would disturb this pattern and be noticed.
            markers.push_back({{"name", "Marker" + std::to_string(i)},
                               {"components", {{{"kind", "RectTransform"}}, {{"kind", "Toggle"}, {"isOn", i == 1}}}}});
        }
        json panel = {{"name", "Panel"},
                      {"components", {{{"kind", "RectTransform"}, {"size", {500, 300}}}, {{"kind", "ScrollView"}}}},
                      {"children",
                       {{{"name", "ScrollPanel"}, {"components", {{{"kind", "RectTransform"}, {"size", {1500, 300}}}}}, {"children", pages}},
                        {{"name", "MarkerPanel"}, {"components", {{{"kind", "RectTransform"}}}}, {"children", markers}}}}};
        scene["objects"].push_back({{"name", "PagesCanvas"}, {"components", {{{"kind", "Canvas"}}}}, {"children", {panel}}});
        PlayerPastFirstLaunch();
        Launch();
        Frames(1);
        menu = std::make_unique<ScrollingMenu_>(Find("PagesCanvas"));
    }
    // One frame of the game, then the menu's own step, as its owner would take it.
    void MenuFrames(int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            menu->ProcessPlayerDragging_();
        }
    }
    float RowX() const { return menu->_scrollPanelRectTransform_->anchoredPosition().x; }
    // Owned by the test and not by a controller of the game, so MenuFrames has to step it.
    std::unique_ptr<ScrollingMenu_> menu;
};

TEST_F(ShortOfMarkers, SnapsWithoutMarkersAndAResetGlidesHomeAndStays) {
    // Two toggles cannot stand for three pages, so the markers are switched off as a whole and the
    // snapping goes on without them.
    EXPECT_FALSE(menu->_areMarkersActive_);
    EXPECT_EQ(menu->_UIElementDistance_, 500);
    // Released 1.2 pages along on its first frame: the backward rule picks page 1.
    menu->_scrollPanelRectTransform_->SetAnchoredPosition({-600, 0});
    MenuFrames(20);
    // The row was left at -600, which is 1.2 pages along, and comes to rest at -500, the place of
    // page 1.
    EXPECT_NEAR(RowX(), -500, 0.01f);
    EXPECT_EQ(menu->_minImageNum_, 1);
    // The markers there are were left alone.
    EXPECT_FALSE(Find("Marker0")->GetComponent<engine::Toggle>()->isOn());
    EXPECT_TRUE(Find("Marker1")->GetComponent<engine::Toggle>()->isOn());

    menu->ResetPanelPosition_();
    // Six frames in, the row is still under way, so a reset on an open menu glides home and does
    // not jump.
    MenuFrames(6);
    EXPECT_LT(RowX(), 0);
    EXPECT_GT(RowX(), -500);
    MenuFrames(30);
    EXPECT_NEAR(RowX(), 0, 0.01f);
    // The flag has to clear at the end of the glide, and the chosen page must be the first, or the
    // next step would pull the row back to page 1.
    EXPECT_FALSE(menu->_panelResetting_);
    EXPECT_EQ(menu->_minImageNum_, 0);
}

}  // namespace
