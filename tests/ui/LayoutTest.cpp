// Rectangles against the canvas: anchored positions become world positions (one canvas unit is
// 0.01 world units in front of the camera at 16:9 and wider; a narrower landscape window keeps the
// reference's middle 1700 units and gets a taller canvas; a portrait window is 1080 units across)
// at any window size, and rectangles take their portrait shapes while the window is upright.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiFixture.h"
#include "engine/core/Template.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

struct Placement {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchored, size;
    // Where the pivot lands in canvas space for a canvas `w` units wide and `h` high.
    Vec2 (*expected)(float w, float h);
};

const Placement kPlacements[] = {
    {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {80, 40}, [](float, float) { return Vec2(100, -50); }},
    {"top-right", {1, 1}, {1, 1}, {0.5f, 0.5f}, {-100, -60}, {200, 120}, [](float w, float h) { return Vec2(w / 2 - 100, h / 2 - 60); }},
    {"bottom-left", {0, 0}, {0, 0}, {0, 0}, {50, 40}, {10, 10}, [](float w, float h) { return Vec2(-w / 2 + 50, -h / 2 + 40); }},
    {"stretched", {0, 0}, {1, 1}, {0, 1}, {20, -30}, {-200, -100}, [](float w, float h) { return Vec2(-w / 2 + 20, h / 2 - 30); }},
};

class Layout : public UiFixture {
protected:
    void Build() {
        canvas_ = MakeCanvas("Canvas");
        for (const Placement& p : kPlacements) {
            SceneObject* o = world().CreateObject(p.name, &canvas_->transform());
            auto& r = RectTransform::Ensure(*o);
            r.SetAnchors(p.anchorMin, p.anchorMax);
            r.SetPivot(p.pivot);
            r.SetSizeDelta(p.size);
            r.SetAnchoredPosition(p.anchored);
        }
        // A child pinned to the bottom-left corner of the top-right element.
        SceneObject* corner = world().CreateObject("corner", &world().Find("top-right")->transform());
        auto& r = RectTransform::Ensure(*corner);
        r.SetAnchors({0, 0}, {0, 0});
        r.SetAnchoredPosition({10, 10});
        // And one pinned inside the top-right corner of the stretched one, which resizes with the window.
        SceneObject* inner = world().CreateObject("inner", &world().Find("stretched")->transform());
        auto& ir = RectTransform::Ensure(*inner);
        ir.SetAnchors({1, 1}, {1, 1});
        ir.SetAnchoredPosition({-10, -10});
    }
    void Check(float canvasWidth, float canvasHeight, Vec3 camera) {
        SCOPED_TRACE(testing::Message() << "canvas " << canvasWidth << " x " << canvasHeight);
        EXPECT_NEAR(canvas_->size().x, canvasWidth, 1e-3f);
        EXPECT_NEAR(canvas_->size().y, canvasHeight, 1e-3f);
        // The camera shows 10.8 units from bottom to top.
        const float unit = 10.8f / canvasHeight;
        for (const Placement& p : kPlacements) {
            const SceneObject* o = world().Find(p.name);
            const Vec2 local = p.expected(canvasWidth, canvasHeight);
            const Vec3 w = o->transform().position();
            EXPECT_NEAR(w.x, camera.x + unit * local.x, 1e-4f) << p.name;
            EXPECT_NEAR(w.y, camera.y + unit * local.y, 1e-4f) << p.name;
            EXPECT_NEAR(w.z, camera.z + Canvas::kDefaultPlaneDistance, 1e-4f) << p.name;
            const Vec2 a = RectTransform::Of(*o)->anchoredPosition();
            EXPECT_NEAR(a.x, p.anchored.x, 1e-3f) << p.name;
            EXPECT_NEAR(a.y, p.anchored.y, 1e-3f) << p.name;
        }
        const Vec2 stretched = RectTransform::Of(*world().Find("stretched"))->size();
        EXPECT_NEAR(stretched.x, canvasWidth - 200, 1e-3f);
        EXPECT_NEAR(stretched.y, canvasHeight - 100, 1e-3f);
        const Vec3 corner = world().Find("corner")->transform().position();
        const Vec2 parent = kPlacements[1].expected(canvasWidth, canvasHeight);
        EXPECT_NEAR(corner.x, camera.x + unit * (parent.x - 100 + 10), 1e-4f);
        EXPECT_NEAR(corner.y, camera.y + unit * (parent.y - 60 + 10), 1e-4f);
        const Vec3 inner = world().Find("inner")->transform().position();
        EXPECT_NEAR(inner.x, camera.x + unit * (canvasWidth / 2 - 190), 1e-4f);
        EXPECT_NEAR(inner.y, camera.y + unit * (canvasHeight / 2 - 40), 1e-4f);
    }
    Canvas* canvas_ = nullptr;
};

}  // namespace

TEST_F(Layout, AnchoredPositionsBecomeWorldPositionsAtTwoWindowSizes) {
    const Vec3 camera{3, 1, -10};
    events().SetViewSource([&](ScreenView& v) { v.cameraPosition = camera; });
    Build();
    run().Step();
    Check(1920, 1080, camera);

    // An ultra-wide window: the canvas keeps its height and widens; edge-anchored elements follow the edges.
    run().Resize(2560, 1080);
    run().Step();
    Check(2560, 1080, camera);

    // A 16:10 window is still laid out to its height.
    run().Resize(1728, 1080);
    run().Step();
    Check(1728, 1080, camera);

    // A phone held upright: 1080 units across, as tall as the shape needs.
    run().Resize(1080, 2340);
    run().Step();
    Check(1080, 2340, camera);

    // A 4:3 window: the landscape layout's 1700 units still fit, so the canvas keeps that width and grows taller.
    run().Resize(1024, 768);
    run().Step();
    Check(1700, 1275, camera);

    // The rectangle as drawn and hit: the centre element's corners on screen scale with the window.
    const RectTransform& centre = *RectTransform::Of(*world().Find("centre"));
    const float k = 1024.0f / 1700.0f;
    const Vec2 middle{512 + 100 * k, 384 - 50 * k};
    EXPECT_TRUE(centre.ContainsScreenPoint(middle + Vec2(39 * k, 19 * k)));
    EXPECT_FALSE(centre.ContainsScreenPoint(middle + Vec2(41 * k, 0)));
    EXPECT_FALSE(centre.ContainsScreenPoint(middle + Vec2(0, -21 * k)));
}

// A scene rectangle with a portrait shape: upright it takes every field the shape names and keeps
// the others; turned back it has its landscape values again, as often as the window turns.
TEST_F(Layout, PortraitShapesComeAndGoWithTheWindow) {
    Canvas* canvas = MakeCanvas("Canvas");
    SceneObject* o = world().CreateObject("Button", &canvas->transform());
    RectTransform& r = RectTransform::Ensure(*o);
    r.Load(nlohmann::json::parse(R"({"anchorMin": [1, 1], "anchorMax": [1, 1], "size": [300, 120],
        "anchoredPosition": [-400, -100],
        "portrait": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -300], "scale": 0.8}})"));
    ASSERT_TRUE(r.hasPortraitShape());
    run().Step();
    const auto landscape = [&] {
        EXPECT_EQ(r.anchorMin(), Vec2(1, 1));
        EXPECT_NEAR(r.anchoredPosition().x, -400, 1e-3f);
        EXPECT_NEAR(r.anchoredPosition().y, -100, 1e-3f);
        EXPECT_EQ(r.size(), Vec2(300, 120));
        EXPECT_FLOAT_EQ(o->transform().localScale().x, 1);
    };
    landscape();
    for (int turn = 0; turn < 2; ++turn) {
        run().Resize(720, 1280);
        run().Step();
        EXPECT_EQ(r.anchorMin(), Vec2(0.5f, 1));
        EXPECT_EQ(r.anchorMax(), Vec2(0.5f, 1));
        EXPECT_NEAR(r.anchoredPosition().x, 0, 1e-3f);
        EXPECT_NEAR(r.anchoredPosition().y, -300, 1e-3f);
        EXPECT_EQ(r.size(), Vec2(300, 120)) << "a field the shape leaves out stays";
        EXPECT_FLOAT_EQ(o->transform().localScale().x, 0.8f);
        EXPECT_FLOAT_EQ(o->transform().localScale().z, 1);
        // Another upright size keeps the shape and follows the new height.
        run().Resize(1080, 2340);
        run().Step();
        EXPECT_NEAR(o->transform().localPosition().y, 2340.0f / 2 - 300, 1e-2f);
        run().Resize(1920, 1080);
        run().Step();
        landscape();
    }
}

TEST_F(Layout, CameraCanvasMovesWithTheCameraAndWorldCanvasStays) {
    Vec3 camera{0, 0, -10};
    events().SetViewSource([&](ScreenView& v) { v.cameraPosition = camera; });
    Canvas* screen = MakeCanvas("Screen");
    Image* marker = MakeImage(screen->object(), "Marker", {200, 100}, {10, 10});
    SceneObject* worldObject = world().CreateObject("WorldCanvas");
    worldObject->AddComponent<Canvas>()->SetMode(Canvas::Mode::World);
    worldObject->transform().SetPosition({1, 2, 0});
    worldObject->transform().SetLocalScale({0.01f, 0.01f, 1});
    Image* label = MakeImage(*worldObject, "Label", {50, 0}, {10, 10});

    run().Step();
    EXPECT_NEAR(marker->transform().position().x, 2.0f, 1e-4f);
    camera.x = 9.6f;
    run().Step();
    EXPECT_NEAR(marker->transform().position().x, 11.6f, 1e-4f);
    EXPECT_NEAR(marker->transform().position().y, 1.0f, 1e-4f);
    EXPECT_NEAR(label->transform().position().x, 1.5f, 1e-4f);

    // Hit tests: the camera canvas is found at the same screen place wherever the camera is; the
    // world canvas is seen where the camera now looks at it.
    std::vector<RaycastResult> hits;
    events().RaycastAll(Screen({200, 100}), hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].graphic, marker);
    const Vec2 labelOnScreen = events().view().WorldToScreen({1.5f, 2, 0});
    events().RaycastAll(labelOnScreen, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].graphic, label);
}

TEST_F(Layout, TransformWritesAndRectangleChangesAgree) {
    Canvas* c = MakeCanvas("Canvas");
    SceneObject* panel = world().CreateObject("Panel", &c->transform());
    auto& p = RectTransform::Ensure(*panel);
    p.SetSizeDelta({400, 300});
    SceneObject* item = world().CreateObject("Item", &panel->transform());
    auto& r = RectTransform::Ensure(*item);
    r.SetAnchors({1, 0}, {1, 0});
    r.SetAnchoredPosition({-20, 30});
    EXPECT_NEAR(item->transform().localPosition().x, 180, 1e-4f);
    EXPECT_NEAR(item->transform().localPosition().y, -120, 1e-4f);

    // Moving the transform moves the anchored position, and the other way round.
    item->transform().SetLocalPosition({150, -100, 0});
    EXPECT_NEAR(r.anchoredPosition().x, -50, 1e-4f);
    EXPECT_NEAR(r.anchoredPosition().y, 50, 1e-4f);

    // The parent grows: the item stays pinned to the bottom-right corner.
    p.SetSizeDelta({600, 300});
    EXPECT_NEAR(r.anchoredPosition().x, -50, 1e-4f);
    EXPECT_NEAR(item->transform().localPosition().x, 250, 1e-4f);

    // Size whatever the anchors: a stretched rectangle takes the size asked for.
    r.SetAnchors({0, 0}, {1, 1});
    r.SetSize({100, 50});
    EXPECT_NEAR(r.size().x, 100, 1e-4f);
    EXPECT_NEAR(r.size().y, 50, 1e-4f);
    EXPECT_NEAR(r.sizeDelta().x, -500, 1e-4f);
    EXPECT_NEAR(r.anchoredPosition().x, -50, 1e-4f);

    // A new parent: the placement stays where it is in the world.
    const Vec3 before = item->transform().position();
    item->transform().SetParent(&c->transform());
    EXPECT_NEAR(item->transform().position().x, before.x, 1e-5f);
    EXPECT_NEAR(r.anchoredPosition().x, item->transform().localPosition().x, 1e-3f);
}

TEST_F(Layout, SceneFilesPlaceRectanglesAndCanvasesDumpTheirState) {
    const nlohmann::json desc = nlohmann::json::parse(R"({
      "name": "HUD", "components": [{"kind": "Canvas", "sortingOrder": 4}],
      "children": [
        {"name": "Coins", "components": [
          {"kind": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
           "anchoredPosition": [30, -20], "size": [300, 90]},
          {"kind": "Image", "color": "#ff000080"}]}
      ]})");
    SceneObject* root = scene_file::Build(world(), desc, nullptr);
    ASSERT_NE(root, nullptr);
    world().Adopt(*root);
    SceneObject* coins = world().Find("Coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->GetComponents<RectTransform>().size(), 1u);
    const Vec3 local = coins->transform().localPosition();
    EXPECT_NEAR(local.x, -960 + 30, 1e-3f);
    EXPECT_NEAR(local.y, 540 - 20, 1e-3f);
    EXPECT_NEAR(coins->GetComponent<Image>()->color().a, 128 / 255.0f, 1e-4f);
    EXPECT_EQ(Canvas::FindNearest(*coins)->sortingOrder(), 4);

    nlohmann::json dump;
    root->GetComponent<Canvas>()->SetEnabled(false);
    root->GetComponent<Canvas>()->Dump(dump);
    EXPECT_EQ(dump["shown"], false);
}

TEST_F(Layout, ImagesTakeTheirSpritesSizeAndButtonsSwapSpritesForTheirLooks) {
    auto sheet = SpriteSheet::Create(Texture::FromPixels(64, 32, std::vector<std::uint32_t>(64 * 32, 0xffffffffu)),
                                     {{"Wide", {0, 0, 48, 20}, {0.5f, 0.5f}, std::nullopt},
                                      {"Pressed", {48, 0, 16, 16}, {0.5f, 0.5f}, std::nullopt}});
    Canvas* c = MakeCanvas("Canvas");
    Button* b = MakeButton(c->object(), "GoldTitle", {0, 0}, {300, 300});
    Image* image = b->object().GetComponent<Image>();
    image->SetSprite(sheet->Find("Wide"));
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform().size(), Vec2(48, 20));
    // Stretched anchors still end at the sprite's size.
    image->rectTransform().SetAnchors({0, 0}, {1, 1});
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform().size(), Vec2(48, 20));

    b->SetTransition(Selectable::Transition::SpriteSwap);
    b->SetSwapSprites(sheet->Find("Pressed"), nullptr);
    b->OnPointerDown({});
    EXPECT_EQ(image->activeSprite(), sheet->Find("Pressed"));
    EXPECT_EQ(image->sprite(), sheet->Find("Wide"));  // the sprite itself is left alone
    b->OnPointerUp({});
    EXPECT_EQ(image->activeSprite(), sheet->Find("Wide"));
}
