#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/Headless.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/render/Screen.h"

using namespace engine;

namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event Of(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// The flap rule reads "right of the middle" as x > width / 2 with integer division.
TEST(SdlInput, PointerSidesOnAnOddWidthScreen) {
    AppConfig config;
    config.width = 1081;
    config.height = 608;
    HeadlessRun run(config);
    SdlInputTranslator t;
    t.SetSizes(1081, 608, 1081, 608);
    struct Case {
        int x;
        bool right;
    } cases[] = {{541, true}, {540, false}, {0, false}, {1080, true}};
    for (const Case& c : cases) {
        std::vector<InputEvent> events;
        t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, c.x, 300), events);
        ASSERT_EQ(events.size(), 1u);
        run.PointerDown(events[0].position.x, events[0].position.y);
        run.Step();
        EXPECT_TRUE(Input::GetPointerDown());
        EXPECT_EQ(Input::pointerPosition().x > static_cast<float>(Screen::width() / 2), c.right) << c.x;
        run.PointerUp(events[0].position.x, events[0].position.y);
        run.Step();
        EXPECT_TRUE(Input::GetPointerUp());
        EXPECT_FALSE(Input::GetPointer());
    }
}

TEST(SdlInput, PositionsArePixelsFromTheBottomLeft) {
    struct Case {
        int windowW, windowH, pixelW, pixelH;
        int x, y;
        Vec2 expected;
    } cases[] = {
        {1280, 720, 1280, 720, 0, 0, {0, 719}},
        {1280, 720, 1280, 720, 1279, 719, {1279, 0}},
        {1280, 720, 1280, 720, 640, 360, {640, 359}},
        {640, 360, 1280, 720, 320, 0, {640, 719}},  // a high-density display: 2 pixels per unit
        {1280, 720, 1280, 720, 5000, -20, {1279, 719}},
    };
    for (const Case& c : cases) {
        SdlInputTranslator t;
        t.SetSizes(c.windowW, c.windowH, c.pixelW, c.pixelH);
        std::vector<InputEvent> events;
        t.Translate(Motion(c.x, c.y), events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, InputEvent::Type::PointerMove);
        EXPECT_FLOAT_EQ(events[0].position.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(events[0].position.y, c.expected.y) << c.x << "," << c.y;
    }
}

TEST(SdlInput, OnePointerFromTheFirstFinger) {
    SdlInputTranslator t;
    t.SetSizes(1000, 500, 1000, 500);
    std::vector<InputEvent> e;
    t.Translate(Finger(SDL_FINGERDOWN, 7, 0.75f, 0.5f), e);
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 750, 250, SDL_TOUCH_MOUSEID), e);  // SDL's copy of the touch
    t.Translate(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), e);                   // a second finger
    t.Translate(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.1f), e);
    t.Translate(Finger(SDL_FINGERMOTION, 7, 0.8f, 0.5f), e);
    t.Translate(Finger(SDL_FINGERUP, 8, 0.2f, 0.1f), e);
    t.Translate(Finger(SDL_FINGERUP, 7, 0.8f, 0.5f), e);
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT), e);  // not the pointer button
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].type, InputEvent::Type::PointerDown);
    EXPECT_NEAR(e[0].position.x, 750, 1e-3);
    EXPECT_NEAR(e[0].position.y, 249, 1.01);
    EXPECT_EQ(e[1].type, InputEvent::Type::PointerMove);
    EXPECT_NEAR(e[1].position.x, 800, 1e-3);
    EXPECT_EQ(e[2].type, InputEvent::Type::PointerUp);
    // The next finger down is the pointer again.
    e.clear();
    t.Translate(Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), e);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].type, InputEvent::Type::PointerDown);
}

TEST(SdlInput, KeysFocusAndQuit) {
    SdlInputTranslator t;
    std::vector<InputEvent> e;
    t.Translate(Key(SDLK_ESCAPE), e);
    t.Translate(Key(SDLK_AC_BACK), e);
    t.Translate(Key(SDLK_ESCAPE, true), e);  // held down: no more backs
    t.Translate(Key(SDLK_F11), e);
    t.Translate(Key(SDLK_a), e);
    t.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST), e);
    t.Translate(Of(SDL_APP_WILLENTERBACKGROUND), e);  // the same loss, told twice
    t.Translate(Window(SDL_WINDOWEVENT_FOCUS_GAINED), e);
    t.Translate(Of(SDL_QUIT), e);
    using T = InputEvent::Type;
    const std::vector<T> want = {T::Back, T::Back, T::ToggleFullscreen, T::Focus, T::Focus, T::Quit};
    ASSERT_EQ(e.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(e[i].type, want[i]) << i;
    EXPECT_FALSE(e[3].flag);
    EXPECT_TRUE(e[4].flag);
}

}  // namespace
