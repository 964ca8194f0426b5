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
    long long screenshotFrame = -1;  // -1 with --replay: the replay's last frame
    std::vector<std::pair<std::string, std::string>> settings;  // --set key=value
    std::filesystem::path recordFile;  // --record: the run as a replay
    std::filesystem::path replayFile;  // --replay: a recorded run played back
    std::filesystem::path roundReplays;  // --round-replays: where each round's replay goes, as a post carries it
    bool checkReplay = false;          // --check-replay: a replay played headless for its score
    std::filesystem::path checkTuning;  // --check-tuning: the tuning values the replay must have run with
    bool bot = false;                  // the computer plays
    bool botContinues = false;         // --bot-continue: the bot takes the continues offered
    int botRounds = -1;                // headless bot: stop after this many rounds (-1: until --frames)
    std::filesystem::path botReport;   // one JSON line per round the bot played
};

inline constexpr int kMinSide = 16;
inline constexpr int kMaxSide = 16384;

// False with `error` set when the arguments are not understood or do not fit together.
bool ParseCommandLine(int argc, const char* const* argv, LaunchOptions& out, std::string& error);
// False with `error` set when a file the run is asked to write (screenshot, scene dump) cannot be
// written where it is asked for; checked before the run, so no run is wasted on it.
bool CheckOutputFiles(const LaunchOptions& options, std::string& error);

// A key of --set KEY=VALUE and what it sets, for the usage text.
struct UsageKey {
    std::string name;
    std::string about;
};
std::string UsageText(const std::string& program, const std::vector<UsageKey>& setKeys = {});

}  // namespace engine
