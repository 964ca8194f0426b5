#pragma once
// The real game scene started headless (or in a window) for a player past the first launch, straight
// into a running round as after Restart or on the main menu, and a bot that keeps the bird in the air
// the way a player would. Plain C++ (no benchmark library), so that the browser build's frame-cost
// program starts its rounds the same way as the desktop's benchmarks.
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/app/Application.h"
#include "engine/app/Headless.h"

namespace platform {
class LocalRemoteConfig;
class ScopedServices;
}  // namespace platform

namespace bench {

class RoundRun {
public:
    // Straight into a round (the player pressed Restart), or on the main menu.
    enum class Start { Round, Menu };
    struct Options {
        // The screen; the bot's taps scale with it.
        int width = 1920;
        int height = 1080;
        // Called before the engine's systems are installed: a system added here runs ahead of them.
        std::function<void(engine::Application&)> beforeSystems;
    };
    // remoteConfig: the content of the data folder's remote-config.json, or empty for none. Returns
    // after the fade-in, with the round started by a first tap.
    // With `window`, the round runs in it, its frames drawn and presented.
    explicit RoundRun(std::string_view remoteConfig = {}, Start start = Start::Round,
                      std::unique_ptr<engine::FrontEnd> window = nullptr);
    RoundRun(std::string_view remoteConfig, Start start, std::unique_ptr<engine::FrontEnd> window, Options options);
    ~RoundRun();
    RoundRun(const RoundRun&) = delete;
    RoundRun& operator=(const RoundRun&) = delete;

    bool loaded() const { return loaded_; }
    // Headless only.
    engine::HeadlessRun& run() { return *run_; }
    engine::Application& app() { return run_ ? run_->app() : *app_; }
    // One frame of 1/60 s, without the bot.
    void Step();
    // One frame of 1/60 s with the bot's taps: a tap on the side the bird flies toward whenever it
    // sinks below the middle of the screen.
    void Frame();

private:
    std::filesystem::path data_;
    // The tuning values come from the data folder's remote-config.json, as in the program.
    std::unique_ptr<platform::LocalRemoteConfig> remoteConfig_;
    std::unique_ptr<platform::ScopedServices> services_;
    std::unique_ptr<engine::HeadlessRun> run_;
    std::unique_ptr<engine::Application> app_;  // in a window
    // A point of a 1920x1080 screen, scaled to this one.
    void Pointer(bool down, float x, float y);
    bool loaded_ = false;
    float scaleX_ = 1, scaleY_ = 1;
    float x_ = 1500;
    bool held_ = false;
    int sinceTap_ = 0;
};

}  // namespace bench
