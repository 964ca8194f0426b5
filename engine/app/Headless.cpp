/*
 * Runs an Application without a window, under a clock the caller moves by hand. The input calls
 * only queue events on the front end; Step then advances the clock and runs one frame at a time,
 * so queued input has no effect until a frame is stepped. Log capture starts before the
 * application is built and stops after it is destroyed, so messages from its start and shutdown
 * are caught too.
 */
#include "engine/app/Headless.h"

#include <cmath>

namespace engine {

HeadlessRun::HeadlessRun(AppConfig config) {
    config.headless = true;
    auto fe = std::make_unique<HeadlessFrontEnd>(config.width, config.height);
    // The raw pointer is taken before the move hands ownership to the application, and is good
    // only while app_ lives.
    frontEnd_ = fe.get();
    Log::ClearCaptured();
    Log::StartCapture();
    app_ = std::make_unique<Application>(std::move(config), std::move(fe));
}

HeadlessRun::~HeadlessRun() {
    app_.reset();
    Log::StopCapture();
}

void HeadlessRun::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        frontEnd_->Advance(dt);
        app_->Frame(dt);
    }
}

void HeadlessRun::StepSeconds(float seconds, float dt) {
    // The small subtraction keeps rounding error from adding a frame: 0.5 seconds at 1/60 may
    // divide to 30.000002, which would otherwise round up to 31.
    Step(static_cast<int>(std::ceil(seconds / dt - 1e-4f)), dt);
}

void HeadlessRun::PointerDown(float x, float y) { frontEnd_->Queue({InputEvent::Type::PointerDown, {x, y}, false}); }
void HeadlessRun::PointerUp(float x, float y) { frontEnd_->Queue({InputEvent::Type::PointerUp, {x, y}, false}); }
void HeadlessRun::PointerMove(float x, float y) { frontEnd_->Queue({InputEvent::Type::PointerMove, {x, y}, false}); }

void HeadlessRun::Tap(float x, float y) {
    PointerDown(x, y);
    Step();
    PointerUp(x, y);
    Step();
}

void HeadlessRun::Back() { frontEnd_->Queue({InputEvent::Type::Back, {}, false}); }
void HeadlessRun::Focus(bool hasFocus) { frontEnd_->Queue({InputEvent::Type::Focus, {}, hasFocus}); }
void HeadlessRun::Wheel(float notches) { frontEnd_->Queue({InputEvent::Type::Wheel, {0, notches}, false}); }

void HeadlessRun::KeyDown(Key key) {
    InputEvent e{InputEvent::Type::KeyDown, {}, false};
    e.key = key;
    frontEnd_->Queue(e);
}

void HeadlessRun::KeyUp(Key key) {
    InputEvent e{InputEvent::Type::KeyUp, {}, false};
    e.key = key;
    frontEnd_->Queue(e);
}

void HeadlessRun::ButtonDown(GamepadButton button) {
    InputEvent e{InputEvent::Type::ButtonDown, {}, false};
    e.button = button;
    frontEnd_->Queue(e);
}

void HeadlessRun::ButtonUp(GamepadButton button) {
    InputEvent e{InputEvent::Type::ButtonUp, {}, false};
    e.button = button;
    frontEnd_->Queue(e);
}

void HeadlessRun::Resize(int width, int height) { frontEnd_->Resize(width, height); }

}  // namespace engine
