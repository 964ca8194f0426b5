#pragma once
// The render system draws each drawn frame: it clears the screen to the main camera's background,
// lets the sprite renderers and the registered sources fill the render queue, sorts it and draws it
// through the main camera into the window, or headless into an offscreen surface of the screen's
// size. Screenshots and in-memory captures read that frame back.
//
// Sorting layers come from `<assets>/Settings/Rendering.json` ({"sortingLayers": [...]}) when the
// system is made.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Runtime;
namespace render_detail {
class RenderDevice;
}

// A drawn frame read back: rows from the top, pixels 0xAARRGGBB.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // The pixel at screen coordinates (origin bottom-left) as 0..1 channels; transparent black
    // outside the image.
    Vec4 At(int x, int y) const;
    bool SavePng(const std::filesystem::path& file) const;
};

class RenderSystem : public System {
public:
    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Submissions for the frame under way.
    RenderQueue& queue() { return queue_; }
    // Called at every drawn frame, after the sprites were submitted and before sorting.
    using Source = std::function<void(RenderQueue&)>;
    int AddSource(Source source);
    void RemoveSource(int id);

    // The next drawn frame is written to `file` as a PNG (headless: also call app.RequestRender()).
    void RequestScreenshot(std::filesystem::path file);
    // Pictures written so far, and why the last one that failed could not be written.
    int screenshotsWritten() const { return screenshotsWritten_; }
    const std::string& screenshotError() const { return screenshotError_; }
    // The next drawn frame is kept in memory.
    void CaptureNextFrame() { captureNext_ = true; }
    const std::optional<FrameImage>& capturedFrame() const { return captured_; }

    struct Stats {
        unsigned long long framesDrawn = 0;
        std::size_t items = 0;    // submitted last frame
        std::size_t drawn = 0;    // of those, on screen
        std::size_t batches = 0;  // draw calls last frame
        double pixels = 0;        // covered by the quads our rasteriser drew last frame, overdraw counted
        bool backdropKept = false;  // last frame's backdrop copied from the one kept, not sampled again
    };
    const Stats& stats() const { return stats_; }

    void OnInput(Runtime& app) override;
    void OnRender(Runtime& app) override;
    // The images of the asset folder not loaded yet are decoded on worker threads while the
    // current scene plays; a window's renderer uploads a few of them each frame.
    void OnBackgroundLoadBegin(Runtime& app) override;
    void OnSceneLoaded(Runtime& app) override;
    // Entered in the runtime's context while installed.
    void OnInstalled(Runtime& app) override;
    void OnRemoved(Runtime& app) override;

private:
    render_detail::RenderDevice* DeviceFor(Runtime& app);

    RenderQueue queue_;
    std::vector<std::pair<int, Source>> sources_;
    int nextSource_ = 1;
    std::unique_ptr<render_detail::RenderDevice> offscreen_;
    std::filesystem::path screenshot_;
    int screenshotsWritten_ = 0;
    std::string screenshotError_;
    bool captureNext_ = false;
    std::optional<FrameImage> captured_;
    Stats stats_;
    static constexpr int kFramesBeforeDrop = 3;
    int dropPrefetchIn_ = 0;
};

// Asks for the frame under way to be drawn and written to `file` (the --screenshot option).
// Logs an error when the application has no render system.
void RequestScreenshot(Runtime& app, const std::filesystem::path& file);

}  // namespace engine
