#pragma once
// The desktop front end: a resizable window titled "Flapstrike" with an SDL renderer (vsync where
// the driver offers it; without a GPU driver, or with SDL_RENDER_DRIVER=software, the frames are
// drawn by the game's own rasteriser and the renderer only copies them to the screen), its events
// turned into input, F11 toggling fullscreen, and frame pacing on the real clock.
#include <memory>
#include <string>
#include <vector>

#include "engine/input/FrontEnd.h"

namespace engine {

namespace render_detail {
class RenderDevice;
}

class WindowFrontEnd : public FrontEnd {
public:
    static constexpr const char* kTitle = "Flapstrike";

    // nullptr, with `error` set, when no window can be opened (no display).
    static std::unique_ptr<WindowFrontEnd> Open(int width, int height, std::string& error);
    ~WindowFrontEnd() override;

    void PollEvents(std::vector<InputEvent>& out) override;
    // The drawable size in pixels.
    int width() const override;
    int height() const override;
    bool headless() const override { return false; }
    double Now() override;
    void WaitUntil(double t) override;
    void Present() override;
    void Inject(const InputEvent& e) override;
    void ShowNotice(std::string_view heading, std::string_view text) override;

    bool fullscreen() const;
    void SetFullscreen(bool fullscreen);
    bool vsync() const;
    std::string title() const;
    std::string rendererName() const;
    render_detail::RenderDevice& device();

private:
    struct Impl;
    explicit WindowFrontEnd(std::unique_ptr<Impl> impl);
    void RefreshSizes();
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
