#pragma once
// The real game scene started headless for a player past the first launch, straight into a running
// round as after Restart or on the main menu, and a bot that keeps the bird in the air the way a
// player would.
#include <filesystem>
#include <memory>
#include <string_view>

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
    // remoteConfig: the content of the data folder's remote-config.json, or empty for none. Returns
    // after the fade-in, with the round started by a first tap.
    explicit RoundRun(std::string_view remoteConfig = {}, Start start = Start::Round);
    ~RoundRun();
    RoundRun(const RoundRun&) = delete;
    RoundRun& operator=(const RoundRun&) = delete;

    bool loaded() const { return loaded_; }
    engine::HeadlessRun& run() { return *run_; }
    // One frame of 1/60 s with the bot's taps: a tap on the side the bird flies toward whenever it
    // sinks below the middle of the screen.
    void Frame();

private:
    std::filesystem::path data_;
    // The tuning values come from the data folder's remote-config.json, as in the program.
    std::unique_ptr<platform::LocalRemoteConfig> remoteConfig_;
    std::unique_ptr<platform::ScopedServices> services_;
    std::unique_ptr<engine::HeadlessRun> run_;
    bool loaded_ = false;
    float x_ = 1500;
    bool held_ = false;
    int sinceTap_ = 0;
};

// CPU time of the calling thread, in microseconds.
double ThreadCpuMicroseconds();

}  // namespace bench
