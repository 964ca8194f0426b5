// Runs in a real window (under Xvfb in the test suite); skipped where no display can be opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/app/Application.h"
#include "engine/app/StandardSystems.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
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

}  // namespace
