#pragma once
// A headless application for tests: a virtual clock, frames of a chosen length, injected pointer,
// back-key and focus events, and the log captured.
#include <memory>
#include <string_view>

#include "engine/app/Application.h"
#include "engine/base/Log.h"

namespace engine {

class HeadlessRun {
public:
    explicit HeadlessRun(AppConfig config = {});
    ~HeadlessRun();

    Application& app() { return *app_; }
    World& world() { return app_->world(); }

    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    // Frames of `dt` until at least `seconds` have passed.
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f);

    // Events are seen by the next frame.
    void PointerDown(float x, float y);
    void PointerUp(float x, float y);
    void PointerMove(float x, float y);
    // Down in the next frame, up in the one after (both frames are stepped).
    void Tap(float x, float y);
    void Back();
    void Focus(bool hasFocus);
    void KeyDown(Key key);
    void KeyUp(Key key);
    void ButtonDown(GamepadButton button);
    void ButtonUp(GamepadButton button);
    // The mouse wheel turned by `notches` (away from the player positive).
    void Wheel(float notches);
    void Resize(int width, int height);

    int LogCount(std::string_view needle) const { return Log::CountCaptured(needle); }
    int LogCount(LogLevel level, std::string_view needle) const { return Log::CountCaptured(level, needle); }

private:
    HeadlessFrontEnd* frontEnd_;
    std::unique_ptr<Application> app_;
};

}  // namespace engine
