// Runs in a real window (under Xvfb in the test suite); skipped where no display can be opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

TEST(Window, ATestSceneRunsDrawsAndFallsInARealWindow) {
    std::string error;
    std::unique_ptr<WindowFrontEnd> window = WindowFrontEnd::Open(1280, 720, error);
    if (!window) GTEST_SKIP() << "no display: " << error;
    WindowFrontEnd* w = window.get();
    EXPECT_EQ(w->title(), "Flapstrike");
    EXPECT_FALSE(w->headless());
    // No sound card here: the device fails and the null backend records instead.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Log::StartCapture();
    Log::ClearCaptured();
    AppConfig config;
    config.headless = false;
    {
        Application app(config, std::move(window));
        InstallPhysicsAndAudioSystems(app);
        InstallRenderSystem(app);
        EXPECT_EQ(Screen::width(), 1280);
        EXPECT_EQ(Screen::height(), 720);
        auto* audio = app.GetSystem<AudioSystem>();
        ASSERT_NE(audio, nullptr);
        audio->AwaitDevice();
        EXPECT_FALSE(audio->hasDevice());
        EXPECT_EQ(Log::CountCaptured(LogLevel::Warning, "No audio device"), 1);

        SceneObject* cam = app.world().CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->SetBackgroundColor({0, 0, 0, 1});
        auto sheet = SpriteSheet::Create(Texture::FromPixels(20, 20, std::vector<std::uint32_t>(400, 0xff00ff00)),
                                         {{"Egg", {0, 0, 20, 20}, {0.5f, 0.5f}, {}}}, 20);
        SceneObject* egg = app.world().CreateObject("Egg");
        egg->transform().SetPosition({0, 2, 0});
        egg->AddComponent<SpriteRenderer>()->SetSprite(sheet->at(0));
        auto* body = egg->AddComponent<RigidBody2D>();
        egg->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
        auto* source = egg->AddComponent<AudioSource>();
        std::string clipError;
        std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 36 + 8, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                         1,   0,   1,   0,   0x40,   0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0,
                                         'd', 'a', 't', 'a', 8,      0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        auto clip = AudioClip::FromBytes(wav, clipError);
        ASSERT_NE(clip, nullptr) << clipError;
        source->PlayOneShot(clip.get(), 0.7f);

        auto* render = app.GetSystem<RenderSystem>();
        for (int i = 0; i < 30; ++i) app.Frame(1.0f / 60);
        render->CaptureNextFrame();
        app.Frame(1.0f / 60);
        ASSERT_TRUE(render->capturedFrame().has_value());
        const FrameImage& img = *render->capturedFrame();
        EXPECT_EQ(img.width, 1280);
        EXPECT_EQ(img.height, 720);
        // After half a second of free fall the egg is about 1.2 units lower than it started.
        const float y = egg->transform().position().y;
        EXPECT_NEAR(y, 2 - 0.5f * 9.81f * 0.5f * 0.5f, 0.1f);
        EXPECT_LT(body->velocity().y, -4);
        const Vec3 s = Camera::main()->WorldToScreenPoint({0, y, 0});
        const Vec4 c = img.At(static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_GT(c.g, 0.9f);
        EXPECT_LT(c.r, 0.1f);
        EXPECT_LT(img.At(100, 100).g, 0.1f);
        EXPECT_GE(render->stats().framesDrawn, 31u);
        ASSERT_EQ(audio->plays().size(), 1u);
        EXPECT_EQ(audio->plays()[0].object, "Egg");

        // F11 toggles fullscreen.
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_F11;
        SDL_PushEvent(&key);
        app.Frame(1.0f / 60);
        EXPECT_TRUE(w->fullscreen());
        SDL_PushEvent(&key);
        app.Frame(1.0f / 60);
        EXPECT_FALSE(w->fullscreen());
        // Escape is the back key.
        key.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&key);
        app.Frame(1.0f / 60);
        EXPECT_TRUE(app.input().backPressed);
    }
    Log::StopCapture();
    unsetenv("SDL_AUDIODRIVER");
}

// Scripted input reaches a window run the same way as a headless one, after the platform's events.
// A failure notice covers the whole window: the reason in dark letters on a light card.
TEST(Window, ScriptedEventsAndTheFailureNotice) {
    std::string error;
    std::unique_ptr<WindowFrontEnd> w = WindowFrontEnd::Open(960, 540, error);
    if (!w) GTEST_SKIP() << "no display: " << error;
    std::vector<InputEvent> events;
    // Takes out whatever the platform sent while the window opened, so that it does not mix with
    // the injected events.
    w->PollEvents(events);
    w->Inject({InputEvent::Type::PointerDown, {120, 80}, false});
    w->Inject({InputEvent::Type::Back, {}, false});
    events.clear();
    w->PollEvents(events);
    ASSERT_GE(events.size(), 2u);
    // Platform events may still arrive and are placed first, so the injected two are counted from
    // the end of the list, in the order they were injected.
    EXPECT_EQ(events[events.size() - 2].type, InputEvent::Type::PointerDown);
    EXPECT_FLOAT_EQ(events[events.size() - 2].position.x, 120);
    EXPECT_EQ(events.back().type, InputEvent::Type::Back);
    events.clear();
    w->PollEvents(events);
    EXPECT_TRUE(events.empty()) << "an injected event is handed out once";

    w->ShowNotice("Flapstrike cannot go on", "The scene \"Game\" could not be loaded. Scene file is not valid JSON.");
    FrameImage img;
    ASSERT_TRUE(w->device().ReadPixels(img));
    // With this variable set, the picture is also saved to the given path so it can be looked at.
    if (const char* keep = std::getenv("FLAPSTRIKE_KEEP_NOTICE")) img.SavePng(keep);
    // Channel sums run from 0 for black to 3 for white. This point is in the bottom left corner,
    // outside the card; the next is in the middle of the width, a tenth of the way up.
    const Vec4 edge = img.At(4, 4);
    const Vec4 card = img.At(img.width / 2, img.height / 10);
    EXPECT_LT(edge.r + edge.g + edge.b, 0.8f) << "dark ground around the card";
    EXPECT_GT(card.r + card.g + card.b, 2.5f) << "a light card";
    // Letters: dark and red pixels on the card's upper half.
    int ink = 0;
    // Rows count from the bottom, so half to nine tenths of the height is the upper part of the
    // card. An eighth of the width is left out on either side to keep the dark ground out of the
    // count.
    for (int y = img.height / 2; y < img.height * 9 / 10; ++y) {
        for (int x = img.width / 8; x < img.width * 7 / 8; ++x) {
            const Vec4 c = img.At(x, y);
            // Pure red sums to 1 and dark letters to less, while the light card is above 2.5, so a
            // limit of 1.5 separates ink from card.
            ink += c.r + c.g + c.b < 1.5f ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 500) << "no text on the notice";
}

// A small scene with what the rasteriser does differently per quad: opaque and soft sprites, turned,
// mirrored, tinted and see-through ones, and one reaching past the edge of the screen.
void BuildMixedScene(World& world, const SpriteSheet& sheet) {
    SceneObject* cam = world.CreateObject("Main Camera");
    cam->SetTag(Camera::kMainCameraTag);
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->SetBackgroundColor({0.2f, 0.4f, 0.7f, 1});
    for (int i = 0; i < 24; ++i) {
        SceneObject* o = world.CreateObject("Sprite");
        o->transform().SetPosition({-8.0f + 0.75f * static_cast<float>(i), static_cast<float>(i % 5) - 2.0f, 0});
        o->transform().SetEulerAngles({0, 0, static_cast<float>((i * 41) % 360) * (i % 3 == 0 ? 0.0f : 1.0f)});
        o->transform().SetLocalScale({i % 4 == 1 ? -1.5f : 1.5f + 0.25f * static_cast<float>(i % 3), 1.5f, 1});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite(sheet.at(static_cast<std::size_t>(i % 2)));
        r->SetSortingOrder(i % 3);
        if (i % 5 == 2) r->SetColor({1, 0.5f, 0.25f, 0.6f});
    }
}

std::unique_ptr<SpriteSheet> MixedSheet() {
    // Left: an opaque chequer; right: a disc with soft edges on a transparent ground.
    std::vector<std::uint32_t> px(64 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint32_t& p = px[static_cast<std::size_t>(y * 64 + x)];
            if (x < 32) {
                p = ((x / 4 + y / 4) % 2) ? 0xffd04020u : 0xff20a040u;
            } else {
                const int dx = x - 48, dy = y - 16, d2 = dx * dx + dy * dy;
                const std::uint32_t a = d2 < 144 ? 255u : d2 < 256 ? static_cast<std::uint32_t>(255 - (d2 - 144) * 2) : 0u;
                p = a << 24 | 0x00f0e060u;
            }
        }
    }
    return SpriteSheet::Create(Texture::FromPixels(64, 32, px),
                               {{"Chequer", {0, 0, 32, 32}, {0.5f, 0.5f}, {}}, {"Disc", {32, 0, 32, 32}, {0.5f, 0.5f}, {}}}, 32);
}

// Without a GPU renderer the window's frames come from the game's own rasteriser: the very pixels
// of the offscreen picture, frame after frame, and a notice drawn over it still shows.
TEST(Window, WithoutAGpuTheWindowShowsTheOffscreenPicture) {
    setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    std::unique_ptr<WindowFrontEnd> window = WindowFrontEnd::Open(640, 360, error);
    unsetenv("SDL_RENDER_DRIVER");
    if (!window) GTEST_SKIP() << "no display: " << error;
    EXPECT_EQ(window->rendererName(), "software");
    ASSERT_TRUE(window->device().rasters());
    // The surface the frame is drawn into is the one the display shows, not a texture SDL would
    // copy into a hidden OpenGL renderer (drawn by the processor too where there is no GPU) on
    // every present.
    EXPECT_EQ(SDL_GetWindowData(SDL_RenderGetWindow(window->device().renderer()), "_SDL_WindowTextureData"), nullptr)
        << "the window's surface goes through another renderer";
    WindowFrontEnd* w = window.get();
    auto sheet = MixedSheet();
    FrameImage shown, offscreen;
    {
        AppConfig config;
        config.headless = false;
        Application app(config, std::move(window));
        InstallRenderSystem(app);
        BuildMixedScene(app.world(), *sheet);
        auto* render = app.GetSystem<RenderSystem>();
        for (int i = 0; i < 3; ++i) app.Frame(1.0f / 60);
        render->CaptureNextFrame();
        app.Frame(1.0f / 60);
        ASSERT_TRUE(render->capturedFrame().has_value());
        shown = *render->capturedFrame();
        // What reached the screen after the present is that frame too.
        FrameImage screen;
        ASSERT_TRUE(w->device().ReadPixels(screen));
        ASSERT_EQ(screen.pixels.size(), shown.pixels.size());
        int differ = 0;
        for (std::size_t i = 0; i < screen.pixels.size(); ++i) differ += (screen.pixels[i] & 0xffffffu) != (shown.pixels[i] & 0xffffffu);
        EXPECT_EQ(differ, 0) << "the presented frame is not the drawn one";
        w->ShowNotice("Flapstrike cannot go on", "A notice.");
        FrameImage notice;
        ASSERT_TRUE(w->device().ReadPixels(notice));
        EXPECT_NE(notice.pixels, shown.pixels) << "the notice did not cover the frame";
    }
    {
        AppConfig config;
        config.width = 640;
        config.height = 360;
        HeadlessRun run(config);
        auto* render = run.app().AddSystem(std::make_unique<RenderSystem>());
        BuildMixedScene(run.world(), *sheet);
        run.Step(3);
        render->CaptureNextFrame();
        run.app().RequestRender();
        run.Step();
        ASSERT_TRUE(render->capturedFrame().has_value());
        offscreen = *render->capturedFrame();
    }
    ASSERT_EQ(shown.width, offscreen.width);
    ASSERT_EQ(shown.height, offscreen.height);
    EXPECT_TRUE(shown.pixels == offscreen.pixels) << "the window's picture differs from the offscreen one";
}

// Where OpenGL could only be drawn by the processor (no graphics card, as in the test suite's
// virtual display) the game's rasteriser draws the window; a renderer asked for by name is used
// as asked. Either way the window shows black before the first frame.
TEST(Window, TheRendererFitsTheMachineUnlessOneIsNamed) {
    struct Case {
        const char* named;  // SDL_RENDER_DRIVER, or nothing
    };
    for (const Case c : {Case{nullptr}, Case{"opengl"}}) {
        if (c.named) setenv("SDL_RENDER_DRIVER", c.named, 1);
        std::string error;
        std::unique_ptr<WindowFrontEnd> window = WindowFrontEnd::Open(320, 200, error);
        if (c.named) unsetenv("SDL_RENDER_DRIVER");
        if (!window) {
            if (!c.named) GTEST_SKIP() << "no display: " << error;
            continue;  // no OpenGL here at all
        }
        const bool noCard = !Os::HasGraphicsCard();
        if (c.named) {
            EXPECT_EQ(window->rendererName(), c.named);
        } else if (noCard) {
            EXPECT_EQ(window->rendererName(), "software");
            EXPECT_TRUE(window->device().rasters());
        }
        FrameImage first;
        ASSERT_TRUE(window->device().ReadPixels(first)) << (c.named ? c.named : "chosen");
        ASSERT_FALSE(first.pixels.empty());
        EXPECT_EQ(first.pixels[first.pixels.size() / 2] & 0xffffffu, 0u) << (c.named ? c.named : "chosen");
    }
}

}  // namespace
