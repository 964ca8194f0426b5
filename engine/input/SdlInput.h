#pragma once
// Turns SDL's events into the engine's input events: one pointer (the left mouse button, or the
// first finger down, ignoring the mouse events SDL makes up from touches), Escape and the phone's
// back key as the back key, F11 as the fullscreen toggle, window focus and quit. Positions are
// screen pixels with the origin at the bottom-left.
#include <cstdint>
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

private:
    int windowWidth_ = 1;
    int windowHeight_ = 1;
    int pixelWidth_ = 1;
    int pixelHeight_ = 1;
    bool fingerDown_ = false;
    std::int64_t finger_ = 0;
    bool focused_ = true;
};

}  // namespace engine
