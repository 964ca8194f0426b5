#pragma once
// The application: one world, its routines, clock, input, scenes and engine systems, driven one
// frame at a time in this order:
//   1. platform events become this frame's input; focus changes call the focus hooks
//   2. first-frame hooks
//   3. physics: for each 0.02 s of scaled time: physics-step hooks, the physics systems' step
//      (with its contact notices), routines waiting for a physics step
//   4. per-frame hooks
//   5. routines waiting for a frame, seconds, a condition or another routine
//   6. animation systems
//   7. after-frame hooks
//   8. render (headless only when a screenshot is asked for)
//   9. end-of-frame routines; destroyed objects removed; a requested scene load takes effect
//  10. frame pacing (headless runs never sleep)
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/base/Context.h"
#include "engine/core/Runtime.h"
#include "engine/core/World.h"
#include "engine/input/FrontEnd.h"
#include "engine/input/Input.h"
#include "engine/routine/Scheduler.h"
#include "engine/routine/Time.h"

namespace engine {

class SceneManager;

enum class RuntimePlatform { Linux, Windows, MacOS, Android, IPhone, Other };

struct AppConfig {
    bool headless = true;
    int width = 1280;
    int height = 720;
    std::filesystem::path assets;   // empty: the content folder of the resource store current before
    std::filesystem::path dataDir;  // empty: the user's data directory
    unsigned long long seed = 0;
    bool seeded = false;
};

class Application : public Runtime {
public:
    explicit Application(AppConfig config, std::unique_ptr<FrontEnd> frontEnd = nullptr);
    ~Application() override;

    // The application of the context in use (engine/base/Context.h); nullptr outside every one.
    static Application* Current();

    // One frame that took `realDelta` seconds.
    void Frame(float realDelta);
    // Frames until quit (or `maxFrames` when non-negative), paced at the target rate, then `stopped`.
    // In a browser page the page's own animation frames drive the loop: Run returns at once into the
    // browser, leaving the caller's stack in place, and `stopped` runs after the last frame.
    void Run(long long maxFrames = -1, std::function<void()> stopped = {});
    void Quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // Ends the run for a fault the game cannot carry on from (content that cannot be loaded): the
    // loop stops after this frame and the program reports `message`. The first failure is kept.
    void Fail(std::string message) override;
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    Context& context() override { return context_; }
    World& world() override { return world_; }
    FrontEnd& frontEnd() override { return *frontEnd_; }
    InputState& input() override { return input_; }
    Scheduler& scheduler() { return scheduler_; }
    Clock& clock() { return clock_; }
    SceneManager& scenes() { return *scenes_; }
    const AppConfig& config() const { return config_; }
    bool headless() const { return frontEnd_->headless(); }

    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    static RuntimePlatform platform();

    // Called before every frame's step 1 and after step 9 (tests and command-line scripts); each
    // replaces the one set before, an empty one sets none.
    void SetBeforeFrame(std::function<void(Application&)> hook) { beforeFrame_ = std::move(hook); }
    void SetAfterFrame(std::function<void(Application&)> hook) { afterFrame_ = std::move(hook); }

private:
    // Points the context at the members below; in use from then on (the last application made is).
    Context& Wired();

    // Where the loop stands between two frames.
    struct Loop {
        long long frames = 0;
        long long maxFrames = -1;
        double last = 0;  // when the previous frame began
        double next = 0;  // when the coming one is due
        std::function<void()> stopped;
    };
    // Runs the frame that is due; answers false once the loop is over.
    bool LoopFrame(Loop& loop);
    double FramePeriod() const;
#if defined(__EMSCRIPTEN__)
    static void BrowserFrame(void* app);
    std::unique_ptr<Loop> browserLoop_;
#endif

    AppConfig config_;
    Context context_;
    // The application's own resource store, rooted at `config_.assets`: what it loaded lives until
    // the objects and systems are gone and goes with the application (engine/assets/Resources.h).
    Resources::Scope resources_;
    std::unique_ptr<FrontEnd> frontEnd_;
    Clock clock_;
    Scheduler scheduler_;
    World world_;
    InputState input_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<InputEvent> events_;
    std::function<void(Application&)> beforeFrame_;
    std::function<void(Application&)> afterFrame_;
    int targetFrameRate_ = 60;
    bool quit_ = false;
    std::string failure_;
    // Last: made once everything it points at exists, and ended first, before any of it goes.
    Context::Use inUse_;
};

}  // namespace engine
