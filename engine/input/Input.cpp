/*
 * Keeps the input state of a frame and answers the game's questions about it. BeginFrame clears
 * whatever lasts a single frame, then Apply folds in the new events in their order; held keys and
 * buttons, the pointer position and a quit request carry over. The static reads look at the state
 * of the context in use, so their answers change as soon as an event is applied to it.
 */
#include "engine/input/Input.h"

#include "engine/base/Context.h"

namespace engine {
namespace {
// Outside every application nothing is pressed.
thread_local InputState t_idleInput;

// Falls back to a default state that nothing here writes to, so the reads get a valid reference
// even when no context is current or it has no input.
const InputState& InputInUse() {
    const Context* c = Context::Current();
    return c && c->input ? *c->input : t_idleInput;
}

std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
std::size_t Index(GamepadButton b) { return static_cast<std::size_t>(b); }
}  // namespace

// Has to run before the frame's first Apply: run later, it would wipe the presses and releases
// just recorded.
void InputState::BeginFrame() {
    pointerDown = false;
    pointerUp = false;
    wheel = 0;
    backPressed = false;
    keyPressed.reset();
    keyReleased.reset();
    buttonPressed.reset();
    buttonReleased.reset();
}

// The held bits are merged into the released ones before being cleared; the other order would lose
// the releases. Merging also keeps releases already recorded this frame.
void InputState::ReleaseAll() {
    keyReleased |= keyHeld;
    keyHeld.reset();
    buttonReleased |= buttonHeld;
    buttonHeld.reset();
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
        case InputEvent::Type::Wheel:
            // Turns within one frame add up: events of 1 and 2 read as 3.
            wheel += e.position.y;
            break;
        case InputEvent::Type::Quit:
            quitRequested = true;
            break;
        case InputEvent::Type::KeyDown:
            // A key that is already held does not go down again (a lost release, a repeat).
            if (e.key == Key::Other || keyHeld[Index(e.key)]) break;
            keyHeld.set(Index(e.key));
            // A key pressed and let go within one frame ends with keyPressed and keyReleased both
            // set and keyHeld clear, so a quick tap is still seen.
            keyPressed.set(Index(e.key));
            if (e.key == Key::Escape) backPressed = true;
            break;
        case InputEvent::Type::KeyUp:
            // Without a recorded press there is nothing to release: a KeyUp arriving after
            // ReleaseAll does not report the key as released a second time.
            if (e.key == Key::Other || !keyHeld[Index(e.key)]) break;
            keyHeld.reset(Index(e.key));
            keyReleased.set(Index(e.key));
            break;
        case InputEvent::Type::ButtonDown:
            if (e.button == GamepadButton::Other || buttonHeld[Index(e.button)]) break;
            buttonHeld.set(Index(e.button));
            buttonPressed.set(Index(e.button));
            if (e.button == GamepadButton::East) backPressed = true;
            break;
        case InputEvent::Type::ButtonUp:
            if (e.button == GamepadButton::Other || !buttonHeld[Index(e.button)]) break;
            buttonHeld.reset(Index(e.button));
            buttonReleased.set(Index(e.button));
            break;
        case InputEvent::Type::Focus:
            if (!e.flag) ReleaseAll();
            break;
        case InputEvent::Type::ToggleFullscreen:
            break;
    }
}

bool Input::GetPointerDown() { return InputInUse().pointerDown; }
bool Input::GetPointer() { return InputInUse().pointerHeld; }
bool Input::GetPointerUp() { return InputInUse().pointerUp; }
Vec2 Input::pointerPosition() { return InputInUse().pointerPosition; }
bool Input::GetBackDown() { return InputInUse().backPressed; }
float Input::wheelDelta() { return InputInUse().wheel; }
// Goes round InputInUse so the shared idle state is never changed; with no context or no input the
// call does nothing.
void Input::SetMultiTouch(bool enabled) {
    if (Context* c = Context::Current(); c && c->input) c->input->multiTouch = enabled;
}
bool Input::multiTouch() { return InputInUse().multiTouch; }

// Count equals the size of the bitset, and its operator[] does not check the range, so Count must
// be refused before indexing.
bool Input::GetKeyDown(Key key) { return key != Key::Other && key != Key::Count && InputInUse().keyPressed[Index(key)]; }
bool Input::GetKey(Key key) { return key != Key::Other && key != Key::Count && InputInUse().keyHeld[Index(key)]; }
bool Input::GetKeyUp(Key key) { return key != Key::Other && key != Key::Count && InputInUse().keyReleased[Index(key)]; }

bool Input::GetButtonDown(GamepadButton b) {
    return b != GamepadButton::Other && b != GamepadButton::Count && InputInUse().buttonPressed[Index(b)];
}
bool Input::GetButton(GamepadButton b) {
    return b != GamepadButton::Other && b != GamepadButton::Count && InputInUse().buttonHeld[Index(b)];
}
bool Input::GetButtonUp(GamepadButton b) {
    return b != GamepadButton::Other && b != GamepadButton::Count && InputInUse().buttonReleased[Index(b)];
}

}  // namespace engine
