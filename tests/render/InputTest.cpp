/*
 * Builds SDL events by hand and follows them through the engine's input code.
 * SdlInputTranslator::Translate appends the resulting InputEvents to a vector, possibly none or
 * several for one SDL event; InputState::Apply, or a HeadlessRun, turns such events into held
 * state and per-frame edges that the static Input calls report. The translator remembers the
 * finger that acts as pointer and the stick directions held, so the order of events within a test
 * matters. In InputState, BeginFrame ends the previous frame's edges and comes before the events
 * of the new one.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/base/Context.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/render/Screen.h"

using namespace engine;

namespace {

// SDL_Event is a union, so this fills the member for button events and suits only the button
// types. Passing SDL_TOUCH_MOUSEID as which marks an event SDL made from a touch.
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

// Finger positions are fractions of the window, 0 to 1, not window units as for the mouse: 0.75 on
// a window 1000 wide is 750.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// repeat marks the further key-down events that arrive while a key is held. The function shares
// its name with engine::Key, which the tests therefore write in full.
SDL_Event Key(SDL_Keycode key, bool repeat = false, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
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

// For events that say everything with their type, such as quitting or going to the background.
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
    // Window and pixel sizes are equal and match the run's screen, so x passes through unscaled.
    // 1081 / 2 is 540, which makes 541 the first position on the right.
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
        // Releasing before the next case lets its press count as a new edge instead of a pointer
        // already held.
        run.PointerUp(events[0].position.x, events[0].position.y);
        run.Step();
        EXPECT_TRUE(Input::GetPointerUp());
        EXPECT_FALSE(Input::GetPointer());
    }
}

TEST(SdlInput, PositionsArePixelsFromTheBottomLeft) {
    // SDL counts y from the top, the engine from the bottom: on 720 rows, 0 becomes 719 and 360
    // becomes 359. With a 640 x 360 window on 1280 x 720 pixels, x 320 becomes 640. Positions
    // outside the window are clamped to its edge pixels, so 5000, -20 gives 1279, 719.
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
    // Finger 7 is down first and stays the pointer until it lifts; what finger 8 does meanwhile
    // produces nothing.
    t.Translate(Finger(SDL_FINGERDOWN, 7, 0.75f, 0.5f), e);
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 750, 250, SDL_TOUCH_MOUSEID), e);  // SDL's copy of the touch
    t.Translate(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), e);                   // a second finger
    t.Translate(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.1f), e);
    t.Translate(Finger(SDL_FINGERMOTION, 7, 0.8f, 0.5f), e);
    t.Translate(Finger(SDL_FINGERUP, 8, 0.2f, 0.1f), e);
    t.Translate(Finger(SDL_FINGERUP, 7, 0.8f, 0.5f), e);
    t.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT), e);  // not the pointer button
    // Eight events went in, and only the down, move and up of finger 7 come out.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].type, InputEvent::Type::PointerDown);
    EXPECT_NEAR(e[0].position.x, 750, 1e-3);
    // 0.5 of 500 rows is 250 from the top, or 249 from the bottom; the tolerance leaves room for
    // rounding by one pixel.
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

// The wheel's notches, turned back when the system flips them; a touchpad's copy of a touch is not a wheel.
TEST(SdlInput, WheelNotchesAwayFromThePlayerArePositive) {
    SdlInputTranslator t;
    std::vector<InputEvent> e;
    const auto wheel = [](int y, Uint32 direction, Uint32 which = 0) {
        SDL_Event w{};
        w.type = SDL_MOUSEWHEEL;
        w.wheel.y = y;
        w.wheel.direction = direction;
        w.wheel.which = which;
        return w;
    };
    // Turning the wheel needs no SetSizes call, as notches are not scaled to the screen.
    t.Translate(wheel(2, SDL_MOUSEWHEEL_NORMAL), e);
    t.Translate(wheel(1, SDL_MOUSEWHEEL_FLIPPED), e);
    t.Translate(wheel(0, SDL_MOUSEWHEEL_NORMAL), e);  // sideways only
    t.Translate(wheel(3, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID), e);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].type, InputEvent::Type::Wheel);
    // The notches travel in position.y, so a wheel event's position is not a place on the screen.
    EXPECT_FLOAT_EQ(e[0].position.y, 2);
    EXPECT_FLOAT_EQ(e[1].position.y, -1);
    InputState state;
    state.BeginFrame();
    // Notches within a frame add up: 2 and -1 leave 1. The next BeginFrame returns the sum to 0,
    // so an old turn is not seen twice.
    for (const InputEvent& each : e) state.Apply(each);
    EXPECT_FLOAT_EQ(state.wheel, 1);
    state.BeginFrame();
    EXPECT_FLOAT_EQ(state.wheel, 0);
}

TEST(SdlInput, KeysFocusAndQuit) {
    SdlInputTranslator t;
    std::vector<InputEvent> e;
    // One press of Escape gives two events, Back and then KeyDown for Key::Escape, while the
    // phone's back key below gives Back alone.
    t.Translate(Key(SDLK_ESCAPE), e);
    t.Translate(Key(SDLK_AC_BACK), e);
    t.Translate(Key(SDLK_ESCAPE, true), e);  // held down: no more backs
    t.Translate(Key(SDLK_F11), e);
    t.Translate(Key(SDLK_a), e);
    t.Translate(Key(SDLK_F5), e);  // a key the game has no use for: nothing
    t.Translate(Key(SDLK_a, false, SDL_KEYUP), e);
    t.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST), e);
    t.Translate(Of(SDL_APP_WILLENTERBACKGROUND), e);  // the same loss, told twice
    t.Translate(Window(SDL_WINDOWEVENT_FOCUS_GAINED), e);
    t.Translate(Of(SDL_QUIT), e);
    using T = InputEvent::Type;
    // Eleven events went in. The repeated Escape, F5 and the second loss of focus give nothing,
    // and the first Escape gives two, which makes nine.
    const std::vector<T> want = {T::Back, T::KeyDown, T::Back, T::ToggleFullscreen, T::KeyDown, T::KeyUp,
                                 T::Focus, T::Focus, T::Quit};
    ASSERT_EQ(e.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(e[i].type, want[i]) << i;
    EXPECT_EQ(e[1].key, engine::Key::Escape);
    EXPECT_EQ(e[4].key, engine::Key::A);
    EXPECT_EQ(e[5].key, engine::Key::A);
    // flag tells the two Focus events apart: false for the loss, true for the return.
    EXPECT_FALSE(e[6].flag);
    EXPECT_TRUE(e[7].flag);
}

SDL_Event Pad(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    return e;
}

// value spans the whole Sint16 range, -32768 to 32767, with 0 at rest.
SDL_Event Axis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

TEST(SdlInput, GamepadButtonsAndTheLeftStick) {
    SdlInputTranslator t;
    std::vector<InputEvent> e;
    t.Translate(Pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), e);
    t.Translate(Pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A), e);
    t.Translate(Pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER), e);
    t.Translate(Pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP), e);
    using T = InputEvent::Type;
    using B = GamepadButton;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].type, T::ButtonDown);
    EXPECT_EQ(e[0].button, B::South);
    EXPECT_EQ(e[1].type, T::ButtonUp);
    EXPECT_EQ(e[2].button, B::LeftShoulder);
    EXPECT_EQ(e[3].button, B::DpadUp);

    // The stick presses a direction past half way and lets go only well back toward the middle.
    struct Step {
        // The rows share one translator, so each expectation depends on the rows before it and
        // their order matters. Jumping from 32767 to -32768 releases StickRight before pressing
        // StickLeft, so the two are not held together. The axes are tracked apart: StickLeft stays
        // held through the LEFTY rows without further events, and the right stick gives none.
        Uint8 axis;
        Sint16 value;
        std::vector<std::pair<T, B>> want;
    } steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -10000, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, -20000, {{T::ButtonDown, B::StickLeft}}},
        {SDL_CONTROLLER_AXIS_LEFTX, -12000, {}},  // between the two lines: still held
        {SDL_CONTROLLER_AXIS_LEFTX, -30000, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {{T::ButtonUp, B::StickLeft}}},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, {{T::ButtonDown, B::StickRight}}},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, {{T::ButtonUp, B::StickRight}, {T::ButtonDown, B::StickLeft}}},
        {SDL_CONTROLLER_AXIS_LEFTY, 30000, {{T::ButtonDown, B::StickDown}}},  // SDL's y grows downward
        {SDL_CONTROLLER_AXIS_LEFTY, -30000, {{T::ButtonUp, B::StickDown}, {T::ButtonDown, B::StickUp}}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 30000, {}},
    };
    for (const Step& s : steps) {
        e.clear();
        t.Translate(Axis(s.axis, s.value), e);
        // Stops the test on a wrong count, since the loop below indexes want by the positions in
        // e.
        ASSERT_EQ(e.size(), s.want.size()) << s.value;
        for (std::size_t i = 0; i < e.size(); ++i) {
            EXPECT_EQ(e[i].type, s.want[i].first) << s.value;
            EXPECT_EQ(e[i].button, s.want[i].second) << s.value;
        }
    }
}

TEST(InputState, KeysAndButtonsHaveEdgesAndTheBackKey) {
    InputState in;
    Context context;
    context.input = &in;
    // Makes this context the current one while use lives, so the static Input calls read from in.
    Context::Use use(context);
    auto key = [](InputEvent::Type t, engine::Key k) {
        InputEvent e;
        e.type = t;
        e.key = k;
        return e;
    };
    auto pad = [](InputEvent::Type t, GamepadButton b) {
        InputEvent e;
        e.type = t;
        e.button = b;
        return e;
    };
    using T = InputEvent::Type;
    in.BeginFrame();
    in.Apply(key(T::KeyDown, engine::Key::Left));
    in.Apply(pad(T::ButtonDown, GamepadButton::South));
    EXPECT_TRUE(Input::GetKeyDown(engine::Key::Left));
    EXPECT_TRUE(Input::GetKey(engine::Key::Left));
    EXPECT_TRUE(Input::GetButtonDown(GamepadButton::South));
    // Neither the left arrow nor the south button counts as back.
    EXPECT_FALSE(Input::GetBackDown());

    in.BeginFrame();  // held, no new edge; a second down while held is not a press
    in.Apply(key(T::KeyDown, engine::Key::Left));
    EXPECT_FALSE(Input::GetKeyDown(engine::Key::Left));
    EXPECT_TRUE(Input::GetKey(engine::Key::Left));
    EXPECT_TRUE(Input::GetButton(GamepadButton::South));

    // Left is released here, but South gets no ButtonUp and stays held until the loss of focus at
    // the end.
    in.BeginFrame();
    in.Apply(key(T::KeyUp, engine::Key::Left));
    EXPECT_TRUE(Input::GetKeyUp(engine::Key::Left));
    EXPECT_FALSE(Input::GetKey(engine::Key::Left));

    // Escape and the east button are the back key, like a phone's back button.
    for (const InputEvent& back : {key(T::KeyDown, engine::Key::Escape), pad(T::ButtonDown, GamepadButton::East)}) {
        // A new frame on each pass clears the edge left by Escape, so the second pass has to get
        // its back press from the east button.
        in.BeginFrame();
        in.Apply(back);
        EXPECT_TRUE(Input::GetBackDown());
    }

    // Focus going elsewhere lets go of everything: the releases will never arrive.
    in.BeginFrame();
    // The loss is reported as a release edge as well, so code that waits for GetButtonUp is not
    // left hanging. South was held since the first frame, and Escape since the loop above.
    InputEvent lost;
    lost.type = T::Focus;
    lost.flag = false;
    in.Apply(lost);
    EXPECT_FALSE(Input::GetButton(GamepadButton::South));
    EXPECT_TRUE(Input::GetButtonUp(GamepadButton::South));
    EXPECT_FALSE(Input::GetKey(engine::Key::Escape));
}

TEST(SdlInput, NamesAreSdlsBothWays) {
    // Case does not matter, as "right" and "d" show. A key SDL knows but the engine has no value
    // for gives Other, while an unknown name such as "Lft" gives nullopt.
    struct KeyCase {
        const char* name;
        std::optional<engine::Key> key;
    } keys[] = {{"Left", engine::Key::Left},     {"right", engine::Key::Right}, {"A", engine::Key::A},
                {"d", engine::Key::D},           {"Space", engine::Key::Space}, {"Return", engine::Key::Return},
                {"Keypad Enter", engine::Key::KeypadEnter}, {"Escape", engine::Key::Escape},
                {"F5", engine::Key::Other},     {"Lft", std::nullopt},         {"", std::nullopt}};
    for (const auto& c : keys) EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
    // Buttons go by SDL's names, so "a" is South and the engine's own word "south" is unknown. The
    // stick directions come from axes, not SDL buttons, yet their names are accepted here too.
    struct ButtonCase {
        const char* name;
        std::optional<GamepadButton> button;
    } buttons[] = {{"a", GamepadButton::South},          {"B", GamepadButton::East},
                   {"leftshoulder", GamepadButton::LeftShoulder}, {"dpdown", GamepadButton::DpadDown},
                   {"start", GamepadButton::Start},      {"misc1", GamepadButton::Other},
                   {"south", std::nullopt},              {"", std::nullopt},
                   {"StickLeft", GamepadButton::StickLeft}, {"stickdown", GamepadButton::StickDown}};
    for (const auto& c : buttons) EXPECT_EQ(GamepadButtonFromName(c.name), c.button) << c.name;
    // Covers the values from 1 to kKeys - 1, so a key added in that range needs a name that
    // KeyFromName reads back to the same key.
    for (std::size_t k = 1; k < InputState::kKeys; ++k) {
        const auto key = static_cast<engine::Key>(k);
        EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
    }
    // The same round trip for buttons, stick directions included.
    for (std::size_t b = 1; b < InputState::kButtons; ++b) {
        const auto button = static_cast<GamepadButton>(b);
        EXPECT_EQ(GamepadButtonFromName(GamepadButtonName(button)), button) << GamepadButtonName(button);
    }
}

}  // namespace
