#pragma once
// One pointer (the mouse, or the first touch), the mouse wheel, the back key (Escape, a phone's back button or a
// gamepad's east button), the keys and gamepad buttons the game reads, and window focus. Positions
// are screen pixels with the origin at the bottom-left.
#include <bitset>
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

// The keys the game reads, then the rest of a keyboard's letters, digits, modifiers and marks,
// which a player may choose for the round's actions; every other key arrives as Other and
// changes nothing.
enum class Key : std::uint8_t {
    Other,
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    W,
    S,
    P,
    Space,
    Return,
    KeypadEnter,
    Escape,
    Tab,
    B,
    C,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    Q,
    R,
    T,
    U,
    V,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    Backspace,
    Comma,
    Period,
    Slash,
    Semicolon,
    Quote,
    LeftBracket,
    RightBracket,
    Backslash,
    Minus,
    Equals,
    Backquote,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    Count
};

// Gamepad buttons by position (south is the bottom face button whatever its label), then the left
// stick pushed past half way in each direction, which the game treats as four more buttons.
enum class GamepadButton : std::uint8_t {
    Other,
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    StickLeft,
    StickRight,
    StickUp,
    StickDown,
    Count
};

struct InputEvent {
    enum class Type {
        PointerDown,
        PointerUp,
        PointerMove,
        Back,
        Focus,
        Quit,
        ToggleFullscreen,
        KeyDown,
        KeyUp,
        ButtonDown,
        ButtonUp,
        Wheel  // position.y: notches turned, away from the player positive
    };
    Type type = Type::PointerMove;
    Vec2 position{0, 0};
    bool flag = false;  // Focus: gained
    Key key = Key::Other;                           // KeyDown, KeyUp
    GamepadButton button = GamepadButton::Other;    // ButtonDown, ButtonUp
};

// This frame's input, rebuilt from the platform's events at the start of every frame. The
// application owns it; Input's static reads see the one of the context in use (engine/base/Context.h).
class InputState {
public:
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    static constexpr std::size_t kButtons = static_cast<std::size_t>(GamepadButton::Count);

    void BeginFrame();
    void Apply(const InputEvent& e);
    // Lets go of every key and button (focus went elsewhere: their releases will not arrive).
    void ReleaseAll();

    bool pointerDown = false;  // went down this frame
    bool pointerHeld = false;
    bool pointerUp = false;  // went up this frame
    Vec2 pointerPosition{0, 0};
    float wheel = 0;  // notches turned this frame, away from the player positive
    bool backPressed = false;
    bool quitRequested = false;
    bool multiTouch = false;  // what Input::SetMultiTouch last said; kept across frames

    std::bitset<kKeys> keyHeld;
    std::bitset<kKeys> keyPressed;   // went down this frame
    std::bitset<kKeys> keyReleased;  // went up this frame
    std::bitset<kButtons> buttonHeld;
    std::bitset<kButtons> buttonPressed;
    std::bitset<kButtons> buttonReleased;
};

class Input {
public:
    static bool GetPointerDown();
    static bool GetPointer();
    static bool GetPointerUp();
    static Vec2 pointerPosition();
    static bool GetBackDown();
    // Notches the mouse wheel turned this frame: positive away from the player (scrolling up).
    static float wheelDelta();
    // Only one pointer is ever reported; the flag is kept (by the application in use) for callers
    // that set it.
    static void SetMultiTouch(bool enabled);
    static bool multiTouch();

    // Went down this frame / is held / went up this frame.
    static bool GetKeyDown(Key key);
    static bool GetKey(Key key);
    static bool GetKeyUp(Key key);
    static bool GetButtonDown(GamepadButton button);
    static bool GetButton(GamepadButton button);
    static bool GetButtonUp(GamepadButton button);
};

}  // namespace engine
