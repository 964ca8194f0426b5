#include "engine/render/Screen.h"

#include "engine/app/Application.h"
#include "engine/render/Window.h"

namespace engine {
namespace {
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
}  // namespace

int Screen::width() {
    Application* app = Application::Current();
    return app ? app->frontEnd().width() : kDefaultWidth;
}

int Screen::height() {
    Application* app = Application::Current();
    return app ? app->frontEnd().height() : kDefaultHeight;
}

bool Screen::fullScreen() {
    Application* app = Application::Current();
    auto* w = app ? dynamic_cast<WindowFrontEnd*>(&app->frontEnd()) : nullptr;
    return w && w->fullscreen();
}

void Screen::SetFullScreen(bool fullScreen) {
    Application* app = Application::Current();
    if (auto* w = app ? dynamic_cast<WindowFrontEnd*>(&app->frontEnd()) : nullptr) w->SetFullscreen(fullScreen);
}

}  // namespace engine
