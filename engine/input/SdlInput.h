#pragma once
// Turns SDL's events into the engine's input events: one pointer (the left mouse button, or the
// first finger down, ignoring the mouse events SDL makes up from touches), Escape and the phone's
// back key as the back key, F11 as the fullscreen toggle, the keys and game-controller buttons the
// game reads (the left stick as four direction buttons), window focus and quit. Positions are
// screen pixels with the origin at the bottom-left.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

union SDL_Event;

namespace engine {

class SdlInputTranslator {
public:
    // The window's size in its own units (what mouse events use) and in drawable pixels.
    void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    // Appends what the event means for the game (often nothing).
    void Translate(const SDL_Event& e, std::vector<InputEvent>& out);

    // A window-unit position (origin top-left) in screen pixels (origin bottom-left).
    Vec2 ToScreen(float x, float y) const;

    // How far the stick must lean to press a direction (of full travel), and how far back it must
    // come to let go: the gap keeps a stick resting near the line from chattering.
    static constexpr float kStickPress = 0.5f;
    static constexpr float kStickRelease = 0.3f;

private:
    void Stick(float value, bool& negative, bool& positive, GamepadButton neg, GamepadButton pos,
               std::vector<InputEvent>& out);

    int windowWidth_ = 1;
    int windowHeight_ = 1;
    int pixelWidth_ = 1;
    int pixelHeight_ = 1;
    bool fingerDown_ = false;
    std::int64_t finger_ = 0;
    bool focused_ = true;
    bool stickLeft_ = false;
    bool stickRight_ = false;
    bool stickUp_ = false;
    bool stickDown_ = false;
};

// SDL's names, as its key and game-controller functions spell them ("Left", "Space", "Keypad
// Enter"; "a", "leftshoulder", "dpup"), and "stickleft", "stickright", "stickup" and "stickdown"
// for the left stick's directions, case-insensitive. Nothing when SDL has no such name; Other
// for a real key or button the game has no use for.
std::optional<Key> KeyFromName(std::string_view name);
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);
// The name that reads back as the same key or button (empty for Other).
std::string KeyName(Key key);
std::string GamepadButtonName(GamepadButton button);

}  // namespace engine
