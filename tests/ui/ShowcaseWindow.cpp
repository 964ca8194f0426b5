// The interface showcase in a real window (under Xvfb in the test suite); skipped where no
// display can be opened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Showcase.h"
#include "engine/app/StandardSystems.h"
#include "engine/assets/Resources.h"
#include "engine/render/Window.h"

using namespace engine;

TEST(ShowcaseWindow, DrawsItsWidgetsInAWindow) {
    showcase::Assets assets;
    std::string error;
    std::unique_ptr<WindowFrontEnd> window = WindowFrontEnd::Open(1280, 720, error);
    if (!window) GTEST_SKIP() << "no display: " << error;
    // No sound card under a virtual display.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    RegisterEngineComponents();
    AppConfig config;
    config.headless = false;
    config.width = 1280;
    config.height = 720;
    config.assets = assets.root;
    {
        Application app(config, std::move(window));
        InstallStandardSystems(app);
        showcase::RunAndCheck(app, UI_SHOWCASE_SHOT_DIR "/showcase-window.png");
    }
    unsetenv("SDL_AUDIODRIVER");
}
