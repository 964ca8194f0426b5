#include "engine/render/Screen.h"

#include "engine/core/Runtime.h"
#include "engine/render/Window.h"

namespace engine {
namespace {
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
}  // namespace

int Screen::width() {
    Runtime* app = Runtime::Current();
    return app ? app->frontEnd().width() : kDefaultWidth;
}

int Screen::height() {
    Runtime* app = Runtime::Current();
    return app ? app->frontEnd().height() : kDefaultHeight;
}

bool Screen::fullScreen() {
    Runtime* app = Runtime::Current();
    auto* w = app ? dynamic_cast<WindowFrontEnd*>(&app->frontEnd().underlying()) : nullptr;
    return w && w->fullscreen();
}

void Screen::SetFullScreen(bool fullScreen) {
    Runtime* app = Runtime::Current();
    if (auto* w = app ? dynamic_cast<WindowFrontEnd*>(&app->frontEnd().underlying()) : nullptr) w->SetFullscreen(fullScreen);
}

}  // namespace engine
