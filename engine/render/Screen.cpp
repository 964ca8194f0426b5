/*
 * Answers each query by looking up the runtime of the current context at the time of the call, so
 * nothing is cached here. Without one, the size reads as 1280 by 720.
 */
#include "engine/render/Screen.h"

#include "engine/base/Context.h"
#include "engine/core/Runtime.h"
#include "engine/render/Window.h"

namespace engine {
namespace {
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

Runtime* RuntimeInUse() {
    const Context* c = Context::Current();
    return c ? c->runtime : nullptr;
}
}  // namespace

int Screen::width() {
    Runtime* app = RuntimeInUse();
    return app ? app->frontEnd().width() : kDefaultWidth;
}

int Screen::height() {
    Runtime* app = RuntimeInUse();
    return app ? app->frontEnd().height() : kDefaultHeight;
}

bool Screen::fullScreen() {
    Runtime* app = RuntimeInUse();
    // The cast gives null for a front end that is not a window, which then reads as false.
    auto* w = app ? dynamic_cast<WindowFrontEnd*>(&app->frontEnd().underlying()) : nullptr;
    return w && w->fullscreen();
}

void Screen::SetFullScreen(bool fullScreen) {
    Runtime* app = RuntimeInUse();
    if (auto* w = app ? dynamic_cast<WindowFrontEnd*>(&app->frontEnd().underlying()) : nullptr) w->SetFullscreen(fullScreen);
}

}  // namespace engine
