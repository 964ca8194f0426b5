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
#include <vector>

#include "engine/app/FrontEnd.h"
#include "engine/app/System.h"
#include "engine/core/World.h"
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
    std::filesystem::path assets;   // empty: next to the executable
    std::filesystem::path dataDir;  // empty: the user's data directory
    unsigned long long seed = 0;
    bool seeded = false;
};

class Application {
public:
    explicit Application(AppConfig config, std::unique_ptr<FrontEnd> frontEnd = nullptr);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Current();

    // One frame that took `realDelta` seconds.
    void Frame(float realDelta);
    // Frames until quit (or `maxFrames` when non-negative), paced at the target rate.
    void Run(long long maxFrames = -1);
    void Quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // Ends the run for a fault the game cannot carry on from (content that cannot be loaded): the
    // loop stops after this frame and the program reports `message`. The first failure is kept.
    void Fail(std::string message);
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    World& world() { return world_; }
    Scheduler& scheduler() { return scheduler_; }
    Clock& clock() { return clock_; }
    InputState& input() { return input_; }
    SceneManager& scenes() { return *scenes_; }
    FrontEnd& frontEnd() { return *frontEnd_; }
    const AppConfig& config() const { return config_; }
    bool headless() const { return frontEnd_->headless(); }

    // Systems are called in the order they were added.
    template <class T>
    T* AddSystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        systems_.push_back(std::move(s));
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    // Asks for the next frame to be drawn even when headless (screenshots).
    void RequestRender() { renderRequested_ = true; }
    bool renderThisFrame() const { return renderThisFrame_; }

    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    static RuntimePlatform platform();

    // Called before every frame's step 1 and after step 9 (tests and command-line scripts).
    std::function<void(Application&)> beforeFrame;
    std::function<void(Application&)> afterFrame;

private:
    AppConfig config_;
    std::unique_ptr<FrontEnd> frontEnd_;
    Clock clock_;
    Scheduler scheduler_;
    World world_;
    InputState input_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<System>> systems_;
    std::vector<InputEvent> events_;
    int targetFrameRate_ = 60;
    bool quit_ = false;
    std::string failure_;
    bool renderRequested_ = false;
    bool renderThisFrame_ = false;
    Application* previous_ = nullptr;
};

}  // namespace engine
