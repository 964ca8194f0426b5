#pragma once
// The game's command line.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

struct LaunchOptions {
    bool help = false;
    bool headless = false;
    long long frames = -1;  // -1: until quit
    std::filesystem::path dataDir;
    std::filesystem::path assets;
    bool seeded = false;
    unsigned long long seed = 0;
    LogLevel logLevel = LogLevel::Info;
    std::filesystem::path inputFile;
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;
    std::filesystem::path dumpScene;
    std::filesystem::path screenshot;
    long long screenshotFrame = -1;
    std::vector<std::pair<std::string, std::string>> settings;  // --set key=value
};

// False with `error` set when the arguments are not understood.
bool ParseCommandLine(int argc, const char* const* argv, LaunchOptions& out, std::string& error);
std::string UsageText(const std::string& program);

}  // namespace engine
