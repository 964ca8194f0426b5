#pragma once
// The interface showcase: a scene with a canvas, two buttons (one not interactable), a toggle, a
// slider, rich text and an animated sprite, in an asset folder of its own made for the test (the
// scene and controller from tests/ui/data, a sprite sheet drawn here, the game's fonts). Used by
// the headless test and by the window test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/render/RenderSystem.h"

namespace showcase {

namespace fs = std::filesystem;

// Solid colours of the sheet's sprites (0xAARRGGBB).
constexpr std::uint32_t kFly0 = 0xffe03030;    // red
constexpr std::uint32_t kFly1 = 0xfff0d020;    // yellow
constexpr std::uint32_t kButton = 0xff2060e0;  // blue
constexpr std::uint32_t kCheck = 0xffffffff;   // white

struct Assets {
    fs::path root;

    Assets() {
        root = fs::temp_directory_path() / ("flapstrike-showcase-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Art");
        fs::create_directories(root / "Fonts");
        fs::create_directories(root / "Scenes");
        fs::create_directories(root / "Animators");
        fs::copy_file(fs::path(UI_TEST_DATA) / "Scenes" / "Showcase.json", root / "Scenes" / "Showcase.json");
        fs::copy_file(fs::path(UI_TEST_DATA) / "Animators" / "Showcase.json", root / "Animators" / "Showcase.json");
        for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
            fs::copy_file(fs::path(FLAPSTRIKE_ASSET_DIR) / "Fonts" / f, root / "Fonts" / f);
        }
        // Four 32 x 32 sprites side by side.
        engine::FrameImage sheet;
        sheet.width = 128;
        sheet.height = 32;
        sheet.pixels.resize(128 * 32);
        const std::uint32_t colours[] = {kFly0, kFly1, kButton, kCheck};
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 128; ++x) sheet.pixels[static_cast<std::size_t>(y * 128 + x)] = colours[x / 32];
        }
        EXPECT_TRUE(sheet.SavePng(root / "Art" / "Showcase.png"));
        std::ofstream(root / "Art" / "Showcase.json") << R"({"image": "Showcase.png", "width": 128, "height": 32, "pixelsPerUnit": 32,
          "sprites": [{"name": "Fly0", "x": 0, "y": 0, "w": 32, "h": 32}, {"name": "Fly1", "x": 32, "y": 0, "w": 32, "h": 32},
                      {"name": "Button", "x": 64, "y": 0, "w": 32, "h": 32}, {"name": "Check", "x": 96, "y": 0, "w": 32, "h": 32}]})";
    }
    ~Assets() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Distance between a captured pixel and an 0xAARRGGBB colour, channel by channel.
inline float Off(const engine::Vec4& c, std::uint32_t argb) {
    auto ch = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xffu) / 255.0f; };
    return std::max({std::fabs(c.r - ch(16)), std::fabs(c.g - ch(8)), std::fabs(c.b - ch(0))});
}

}  // namespace showcase

#include <cmath>

#include "engine/app/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace showcase {

// Loads the scene, runs it, and checks what two drawn frames show; writes the second to `shot`.
inline void RunAndCheck(engine::Application& app, const fs::path& shot) {
    using engine::Vec2;
    using engine::Vec4;
    ASSERT_TRUE(app.scenes().LoadNow("Showcase"));
    auto* render = app.GetSystem<engine::RenderSystem>();
    ASSERT_NE(render, nullptr);
    const float w = static_cast<float>(app.frontEnd().width());
    const float h = static_cast<float>(app.frontEnd().height());
    const float k = h / 1080.0f;
    auto canvasPixel = [&](const engine::FrameImage& img, Vec2 p) {
        return img.At(static_cast<int>(w / 2 + p.x * k), static_cast<int>(h / 2 + p.y * k));
    };
    auto drawn = [&](int frames, const fs::path& file) {
        for (int i = 0; i < frames - 1; ++i) app.Frame(1.0f / 60);
        if (!file.empty()) render->RequestScreenshot(file);
        render->CaptureNextFrame();
        app.RequestRender();
        app.Frame(1.0f / 60);
        EXPECT_TRUE(render->capturedFrame().has_value());
        return render->capturedFrame().value_or(engine::FrameImage{});
    };
    auto birdPixel = [&](const engine::FrameImage& img) {
        const engine::SceneObject* bird = app.world().Find("Bird");
        const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(bird->transform().position());
        return img.At(static_cast<int>(s.x), static_cast<int>(s.y));
    };

    // A tenth of a second in: the bird shows its first frame.
    const engine::FrameImage first = drawn(6, {});
    EXPECT_LT(Off(birdPixel(first), kFly0), 0.1f);

    // A quarter of a second later it flies on its second frame.
    const engine::FrameImage img = drawn(15, shot);
    ASSERT_EQ(img.width, static_cast<int>(w));
    EXPECT_LT(Off(birdPixel(img), kFly1), 0.1f);
    EXPECT_TRUE(fs::exists(shot));

    // The play button shows its sprite; the shop button, not interactable, is dimmed and see-through.
    EXPECT_LT(Off(canvasPixel(img, {-165, 170}), kButton), 0.1f);
    const Vec4 shop = canvasPixel(img, {-165, 10});
    EXPECT_GT(shop.b, 0.3f);
    EXPECT_LT(shop.b, 0.6f);
    // The toggle is on: its mark shows inside its box.
    EXPECT_LT(Off(canvasPixel(img, {400, 120}), kCheck), 0.1f);
    EXPECT_LT(Off(canvasPixel(img, {355, 120}), 0xff444c5c), 0.1f);
    // The slider is filled to 70%.
    EXPECT_LT(Off(canvasPixel(img, {-160, -260}), 0xff33cc4d), 0.1f);
    EXPECT_LT(Off(canvasPixel(img, {320, -260}), 0xff808080), 0.1f);
    // The title: light letters, part of them yellow.
    int light = 0;
    int yellow = 0;
    for (float y = 540 - 180; y <= 540 - 40; y += 2) {
        for (float x = -600; x <= 600; x += 2) {
            const Vec4 c = canvasPixel(img, {x, y});
            if (c.r > 0.8f && c.g > 0.6f) ++light;
            if (c.r > 0.8f && c.g > 0.6f && c.b < 0.3f) ++yellow;
        }
    }
    EXPECT_GT(light, 400);
    EXPECT_GT(yellow, 150);
    EXPECT_GT(light, yellow + 100);  // the white part
}

}  // namespace showcase
