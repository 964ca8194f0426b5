/*
 * Turns SDL events into the engine's InputEvents and converts keys and gamepad buttons to and from
 * their names. Two tables pair the engine's values with SDL's and are searched in both directions;
 * whatever they lack becomes Other and yields no key or button event. The translator remembers the
 * window sizes, the finger acting as pointer, the stick directions held and the last focus
 * reported, so that it emits changes rather than repeats. SetSizes must follow every change of
 * window size, since pointer positions are scaled by the sizes it was last given.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {
namespace {

// Pairs a key with SDL's keycode, which follows the keyboard layout, not with a scancode, which
// names a physical position.
struct KeyPair {
    Key key;
    SDL_Keycode sdl;
};
// A new Key needs a row here: without one its presses are dropped and KeyName returns an empty
// string for it.
constexpr KeyPair kKeys[] = {{Key::Left, SDLK_LEFT},     {Key::Right, SDLK_RIGHT},  {Key::Up, SDLK_UP},
                             {Key::Down, SDLK_DOWN},     {Key::A, SDLK_a},          {Key::D, SDLK_d},
                             {Key::W, SDLK_w},           {Key::S, SDLK_s},          {Key::P, SDLK_p},
                             {Key::Space, SDLK_SPACE},   {Key::Return, SDLK_RETURN}, {Key::KeypadEnter, SDLK_KP_ENTER},
                             {Key::Escape, SDLK_ESCAPE}, {Key::Tab, SDLK_TAB},
                             {Key::B, SDLK_b}, {Key::C, SDLK_c}, {Key::E, SDLK_e},
                             {Key::F, SDLK_f}, {Key::G, SDLK_g}, {Key::H, SDLK_h},
                             {Key::I, SDLK_i}, {Key::J, SDLK_j}, {Key::K, SDLK_k},
                             {Key::L, SDLK_l}, {Key::M, SDLK_m}, {Key::N, SDLK_n},
                             {Key::O, SDLK_o}, {Key::Q, SDLK_q}, {Key::R, SDLK_r},
                             {Key::T, SDLK_t}, {Key::U, SDLK_u}, {Key::V, SDLK_v},
                             {Key::X, SDLK_x}, {Key::Y, SDLK_y}, {Key::Z, SDLK_z},
                             {Key::Num0, SDLK_0}, {Key::Num1, SDLK_1}, {Key::Num2, SDLK_2},
                             {Key::Num3, SDLK_3}, {Key::Num4, SDLK_4}, {Key::Num5, SDLK_5},
                             {Key::Num6, SDLK_6}, {Key::Num7, SDLK_7}, {Key::Num8, SDLK_8},
                             {Key::Num9, SDLK_9}, {Key::LeftShift, SDLK_LSHIFT}, {Key::RightShift, SDLK_RSHIFT},
                             {Key::LeftCtrl, SDLK_LCTRL}, {Key::RightCtrl, SDLK_RCTRL}, {Key::LeftAlt, SDLK_LALT},
                             {Key::RightAlt, SDLK_RALT}, {Key::Backspace, SDLK_BACKSPACE}, {Key::Comma, SDLK_COMMA},
                             {Key::Period, SDLK_PERIOD}, {Key::Slash, SDLK_SLASH}, {Key::Semicolon, SDLK_SEMICOLON},
                             {Key::Quote, SDLK_QUOTE}, {Key::LeftBracket, SDLK_LEFTBRACKET}, {Key::RightBracket, SDLK_RIGHTBRACKET},
                             {Key::Backslash, SDLK_BACKSLASH}, {Key::Minus, SDLK_MINUS}, {Key::Equals, SDLK_EQUALS},
                             {Key::Backquote, SDLK_BACKQUOTE}, {Key::Insert, SDLK_INSERT}, {Key::Delete, SDLK_DELETE},
                             {Key::Home, SDLK_HOME}, {Key::End, SDLK_END}, {Key::PageUp, SDLK_PAGEUP},
                             {Key::PageDown, SDLK_PAGEDOWN}, {Key::Keypad0, SDLK_KP_0}, {Key::Keypad1, SDLK_KP_1},
                             {Key::Keypad2, SDLK_KP_2}, {Key::Keypad3, SDLK_KP_3}, {Key::Keypad4, SDLK_KP_4},
                             {Key::Keypad5, SDLK_KP_5}, {Key::Keypad6, SDLK_KP_6}, {Key::Keypad7, SDLK_KP_7},
                             {Key::Keypad8, SDLK_KP_8}, {Key::Keypad9, SDLK_KP_9}};

struct ButtonPair {
    GamepadButton button;
    SDL_GameControllerButton sdl;
};
// The four stick directions are absent because SDL reports the stick as axis motion; Stick makes
// their events, and kStickNames holds their names.
constexpr ButtonPair kButtons[] = {
    {GamepadButton::South, SDL_CONTROLLER_BUTTON_A},
    {GamepadButton::East, SDL_CONTROLLER_BUTTON_B},
    {GamepadButton::West, SDL_CONTROLLER_BUTTON_X},
    {GamepadButton::North, SDL_CONTROLLER_BUTTON_Y},
    {GamepadButton::Back, SDL_CONTROLLER_BUTTON_BACK},
    {GamepadButton::Guide, SDL_CONTROLLER_BUTTON_GUIDE},
    {GamepadButton::Start, SDL_CONTROLLER_BUTTON_START},
    {GamepadButton::LeftStick, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {GamepadButton::RightStick, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {GamepadButton::LeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {GamepadButton::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {GamepadButton::DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {GamepadButton::DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {GamepadButton::DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {GamepadButton::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

Key FromSdlKey(SDL_Keycode k) {
    for (const KeyPair& p : kKeys) {
        if (p.sdl == k) return p.key;
    }
    return Key::Other;
}

// The left stick's four directions have no names of SDL's; these read like its button names.
struct StickName {
    GamepadButton button;
    const char* name;
};
constexpr StickName kStickNames[] = {{GamepadButton::StickLeft, "stickleft"},
                                     {GamepadButton::StickRight, "stickright"},
                                     {GamepadButton::StickUp, "stickup"},
                                     {GamepadButton::StickDown, "stickdown"}};

// Takes an int because it serves both SDL's enum and the plain integer that a controller event
// carries.
GamepadButton FromSdlButton(int b) {
    for (const ButtonPair& p : kButtons) {
        if (p.sdl == b) return p.button;
    }
    return GamepadButton::Other;
}

}  // namespace

// Two kinds of miss differ: a name SDL does not know gives nullopt, while a key SDL knows but
// kKeys lacks gives Key::Other. "F1" is such a key. The copy into a string supplies the
// terminating zero that SDL needs and a string_view may not have.
std::optional<Key> KeyFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const SDL_Keycode k = SDL_GetKeyFromName(std::string(name).c_str());
    if (k == SDLK_UNKNOWN) return std::nullopt;
    return FromSdlKey(k);
}

// The name is lowercased first, so "StickLeft" matches "stickleft" in kStickNames. The stick names
// are tried before SDL, which would call them invalid. As with keys, nullopt means an unknown name
// and Other a button SDL knows but kButtons lacks.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::string lower(name);
    // std::tolower is undefined for negative values, hence the unsigned char parameter for bytes
    // above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const StickName& s : kStickNames) {
        if (lower == s.name) return s.button;
    }
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(lower.c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
    return FromSdlButton(b);
}

// Returns a copy, because SDL may build the name in a buffer that its next call overwrites. Other
// and Count have no row and give an empty string.
std::string KeyName(Key key) {
    for (const KeyPair& p : kKeys) {
        if (p.key == key) return SDL_GetKeyName(p.sdl);
    }
    return {};
}

std::string GamepadButtonName(GamepadButton button) {
    for (const StickName& s : kStickNames) {
        if (s.button == button) return s.name;
    }
    for (const ButtonPair& p : kButtons) {
        if (p.button == button) {
            const char* n = SDL_GameControllerGetStringForButton(p.sdl);
            // Building a std::string from a null pointer is undefined, so a missing name becomes
            // an empty one.
            return n ? n : "";
        }
    }
    return {};
}

// Treats one stick axis as two buttons. A side not held goes down on reaching kStickPress, and a
// held side stays down for as long as the value is beyond kStickRelease. The two flags belong to
// the caller and carry the held sides from one axis event to the next.
void SdlInputTranslator::Stick(float value, bool& negative, bool& positive, GamepadButton neg, GamepadButton pos,
                               std::vector<InputEvent>& out) {
    // Emits only when the side flips, so the stream of axis events from a moving stick gives one
    // ButtonDown and later one ButtonUp.
    auto change = [&](bool& held, bool now, GamepadButton b) {
        if (held == now) return;
        held = now;
        InputEvent e;
        e.type = now ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
        e.button = b;
        out.push_back(e);
    };
    const bool negNow = negative ? value < -kStickRelease : value <= -kStickPress;
    const bool posNow = positive ? value > kStickRelease : value >= kStickPress;
    // A stick flicked across lets go of one side before it presses the other.
    if (!negNow) change(negative, false, neg);
    if (!posNow) change(positive, false, pos);
    // Sides let go were handled above, so these two calls can only add presses. With the positive
    // side held and the value jumping to -1, the output is ButtonUp for pos, then ButtonDown for
    // neg.
    change(negative, negNow, neg);
    change(positive, posNow, pos);
}

// Sizes are kept at 1 or more: ToScreen divides by the window size, and a pixel size of 0 would
// give std::clamp an upper bound below its lower one.
void SdlInputTranslator::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
}

// Scales window units to pixels and turns the y axis over, since SDL counts from the top. With an
// 800x600 window of 1600x1200 pixels, (100, 100) becomes x = 200 and y = 1199 - 200 = 999.
// Clamping keeps positions on the screen: x = 800 scales to 1600 and is cut to 1599.
Vec2 SdlInputTranslator::ToScreen(float x, float y) const {
    // On a high-density display one window unit covers several pixels.
    const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
    const float px = std::clamp(x * sx, 0.0f, static_cast<float>(pixelWidth_ - 1));
    const float py = std::clamp(static_cast<float>(pixelHeight_ - 1) - y * sy, 0.0f, static_cast<float>(pixelHeight_ - 1));
    return {px, py};
}

// Appends to out and never clears it. One SDL event may give no event, one, or several, and their
// order matters to InputState::Apply.
void SdlInputTranslator::Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    using T = InputEvent::Type;
    // SDL gives finger positions as fractions of the window, so they are brought to window units
    // first and then take the same path as the mouse.
    auto fingerAt = [&](float nx, float ny) {
        return ToScreen(nx * static_cast<float>(windowWidth_), ny * static_cast<float>(windowHeight_));
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also makes mouse events out of touches. The finger cases below already cover
            // those, so letting them through would report each touch twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown : T::PointerUp,
                           ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), false});
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
            // With a flipped direction SDL reports the opposite sign, so a y of -1 becomes 1 and
            // positive keeps meaning away from the player.
            const float notches = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            out.push_back({T::Wheel, {0, notches}, false});
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.push_back({T::PointerMove, ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), false});
            break;
        case SDL_FINGERDOWN:
            // Only the first finger is the pointer; others are ignored until it lifts.
            if (fingerDown_) break;
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            out.push_back({T::PointerDown, fingerAt(e.tfinger.x, e.tfinger.y), false});
            break;
        case SDL_FINGERMOTION:
            // Motion of other fingers is dropped; otherwise the pointer would jump between them.
            if (fingerDown_ && e.tfinger.fingerId == finger_) out.push_back({T::PointerMove, fingerAt(e.tfinger.x, e.tfinger.y), false});
            break;
        case SDL_FINGERUP:
            // When the first finger lifts while a second is still down, the second does not take
            // over: its motion stays ignored, and the next finger to touch becomes the pointer.
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            fingerDown_ = false;
            out.push_back({T::PointerUp, fingerAt(e.tfinger.x, e.tfinger.y), false});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Skipping repeats here keeps a held Escape or F11 from sending Back or
            // ToggleFullscreen over and over.
            if (e.key.repeat) break;
            const bool down = e.type == SDL_KEYDOWN;
            // Escape sends both Back and, further down, its KeyDown; both set the same backPressed
            // flag, so it counts as one press. SDLK_AC_BACK is not in kKeys and sends Back alone.
            if (down && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) out.push_back({T::Back, {}, false});
            if (down && e.key.keysym.sym == SDLK_F11) out.push_back({T::ToggleFullscreen, {}, false});
            if (const Key k = FromSdlKey(e.key.keysym.sym); k != Key::Other) {
                InputEvent ke;
                ke.type = down ? T::KeyDown : T::KeyUp;
                ke.key = k;
                out.push_back(ke);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const GamepadButton b = FromSdlButton(e.cbutton.button); b != GamepadButton::Other) {
                InputEvent be;
                be.type = e.type == SDL_CONTROLLERBUTTONDOWN ? T::ButtonDown : T::ButtonUp;
                be.button = b;
                out.push_back(be);
            }
            break;
        // The loop starts at 1 to skip Other and runs up to the stick directions, so those are
        // released too.
        case SDL_CONTROLLERDEVICEREMOVED:
            // Whatever the unplugged pad held is let go; a release of something not held is ignored.
            for (std::size_t b = 1; b < InputState::kButtons; ++b) {
                InputEvent up;
                up.type = T::ButtonUp;
                up.button = static_cast<GamepadButton>(b);
                out.push_back(up);
            }
            // The flags must follow the releases just sent: a direction still marked as held would
            // give no ButtonDown at its next push.
            stickLeft_ = stickRight_ = stickUp_ = stickDown_ = false;
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // SDL's axis runs from -32768 to 32767, so full deflection gives 1 one way and
            // slightly past -1 the other, which does no harm to threshold tests.
            const float v = static_cast<float>(e.caxis.value) / 32767.0f;
            // SDL's vertical axis grows downward.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                Stick(v, stickLeft_, stickRight_, GamepadButton::StickLeft, GamepadButton::StickRight, out);
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // Up is passed as the negative side, so a value of -1 presses StickUp.
                Stick(v, stickUp_, stickDown_, GamepadButton::StickUp, GamepadButton::StickDown, out);
            }
            break;
        }
        case SDL_WINDOWEVENT: {
            // Other window events leave change false and pass without output.
            bool change = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
            bool gained = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
#if defined(__EMSCRIPTEN__)
            // A page whose tab is hidden (another tab, the phone locked) has lost the player as a
            // window that lost focus has; shown again, it has them back.
            if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_SHOWN) {
                change = true;
                gained = e.window.event == SDL_WINDOWEVENT_SHOWN;
            }
#endif
            // Several SDL events can tell of the same loss or return of focus. Comparing with
            // focused_ lets only the first through, so the game gets one Focus event per change.
            if (change && gained != focused_) {
                focused_ = gained;
                out.push_back({T::Focus, {}, gained});
            }
            break;
        }
        // Moving to the background counts as losing focus. It shares focused_ with the window
        // events, so a loss already reported there is not sent again.
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND: {
            const bool gained = e.type == SDL_APP_DIDENTERFOREGROUND;
            if (gained != focused_) {
                focused_ = gained;
                out.push_back({T::Focus, {}, gained});
            }
            break;
        }
        case SDL_QUIT:
            out.push_back({T::Quit, {}, false});
            break;
        default:
            break;
    }
}

}  // namespace engine
