#pragma once
// One pointer (the mouse, or the first touch), the back key (Escape, or a phone's back button) and
// window focus. Positions are screen pixels with the origin at the bottom-left.
#include <vector>

#include "engine/base/Math.h"

namespace engine {

struct InputEvent {
    enum class Type { PointerDown, PointerUp, PointerMove, Back, Focus, Quit, ToggleFullscreen };
    Type type = Type::PointerMove;
    Vec2 position{0, 0};
    bool flag = false;  // Focus: gained
};

// This frame's input, rebuilt from the platform's events at the start of every frame.
class InputState {
public:
    void BeginFrame();
    void Apply(const InputEvent& e);

    bool pointerDown = false;  // went down this frame
    bool pointerHeld = false;
    bool pointerUp = false;  // went up this frame
    Vec2 pointerPosition{0, 0};
    bool backPressed = false;
    bool quitRequested = false;
};

class Input {
public:
    static bool GetPointerDown();
    static bool GetPointer();
    static bool GetPointerUp();
    static Vec2 pointerPosition();
    static bool GetBackDown();
    // Only one pointer is ever reported; the flag is kept for callers that set it.
    static void SetMultiTouch(bool enabled);
    static bool multiTouch();
};

void SetCurrentInput(InputState* state);
InputState* CurrentInput();

}  // namespace engine
