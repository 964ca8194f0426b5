#include "engine/input/Input.h"

namespace engine {
namespace {
InputState g_fallback;
InputState* g_input = &g_fallback;
bool g_multiTouch = false;
}  // namespace

void SetCurrentInput(InputState* state) { g_input = state ? state : &g_fallback; }
InputState* CurrentInput() { return g_input; }

void InputState::BeginFrame() {
    pointerDown = false;
    pointerUp = false;
    backPressed = false;
}

void InputState::Apply(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Type::PointerDown:
            pointerDown = true;
            pointerHeld = true;
            pointerPosition = e.position;
            break;
        case InputEvent::Type::PointerUp:
            pointerUp = true;
            pointerHeld = false;
            pointerPosition = e.position;
            break;
        case InputEvent::Type::PointerMove:
            pointerPosition = e.position;
            break;
        case InputEvent::Type::Back:
            backPressed = true;
            break;
        case InputEvent::Type::Quit:
            quitRequested = true;
            break;
        case InputEvent::Type::Focus:
        case InputEvent::Type::ToggleFullscreen:
            break;
    }
}

bool Input::GetPointerDown() { return g_input->pointerDown; }
bool Input::GetPointer() { return g_input->pointerHeld; }
bool Input::GetPointerUp() { return g_input->pointerUp; }
Vec2 Input::pointerPosition() { return g_input->pointerPosition; }
bool Input::GetBackDown() { return g_input->backPressed; }
void Input::SetMultiTouch(bool enabled) { g_multiTouch = enabled; }
bool Input::multiTouch() { return g_multiTouch; }

}  // namespace engine
