#pragma once
// The screen the game is shown on: its size in pixels (the window's drawable size, or the headless
// size) and whether it fills the display.
namespace engine {

class Screen {
public:
    static int width();
    static int height();
    static bool fullScreen();
    // A window only; headless runs ignore it.
    static void SetFullScreen(bool fullScreen);
};

}  // namespace engine
