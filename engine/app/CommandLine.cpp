/*
 * Turns the program's arguments into a LaunchOptions and refuses the ones that cannot work. Work
 * goes in two stages: a loop reads the arguments one by one into the options, then checks that
 * depend on several options run once the whole line is known, so the order on the command line
 * does not matter to them. CheckOutputFiles is a separate step that looks at the file system,
 * which parsing never does. Failures travel the same way throughout: a false result and a sentence
 * for the user in `error`. The usage text is written by hand beside the parser, so a new option
 * needs a branch in the loop and a line in the text.
 */
#include "engine/app/CommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>

namespace engine {
namespace {
// Accepts the text only when the whole of it is one number: "12" passes, while "12x" stops at the
// x and fails. std::from_chars takes no leading space or plus sign, and no minus for an unsigned
// type, so a negative --seed is refused. A number too big for T fails and leaves `out` as it was,
// but "12x" has already stored 12, so callers must not use `out` after false.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Lines the descriptions up in one column: the first pass finds the longest name, the second pads
// every name to that width plus two. With names of 4 and 9 letters the padding is 7 and 2 spaces,
// so both descriptions start 11 characters after the names do. The subtraction cannot go below 2,
// as no name is longer than `width`.
std::string SetKeysText(const std::vector<UsageKey>& keys) {
    if (keys.empty()) return "                       (this build has none)\n";
    std::size_t width = 0;
    for (const UsageKey& k : keys) width = std::max(width, k.name.size());
    std::string out;
    for (const UsageKey& k : keys) {
        out += "                         " + k.name + std::string(width + 2 - k.name.size(), ' ') + k.about + "\n";
    }
    return out;
}
}  // namespace

// Options are written into `o` as they are read, so after false it may be half filled. A repeated
// option overwrites its earlier value, except --set, which adds to a list. The form `return error
// = "...", false` assigns the message first and then returns the value after the comma.
bool ParseCommandLine(int argc, const char* const* argv, LaunchOptions& o, std::string& error) {
    bool atFrameGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument as the option's value and moves `i` past it, so the loop does
        // not read it again as an option. Whatever stands there is taken, even with leading
        // dashes: "--record --bot" records to a file named "--bot".
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        // Reading goes on after --help, so an unknown option later on the line is still an error.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // Negative counts are refused because -1 in the options stands for no limit, and the
            // replay check below reads any value from 0 up as --frames having been given.
            if (!ParseNumber(v, o.frames) || o.frames < 0) return error = "--frames needs a whole number >= 0", false;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = std::string(v);
        } else if (a == "--assets") {
            if (!value(v)) return false;
            o.assets = std::string(v);
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!ParseNumber(v, o.seed)) return error = "--seed needs a whole number", false;
            // A flag of its own, since 0 is a valid seed and also the default.
            o.seeded = true;
        } else if (a == "--log-level") {
            if (!value(v)) return false;
            if (!Log::ParseLevel(v, o.logLevel)) return error = "--log-level is one of info, warning, error, off", false;
        } else if (a == "--input") {
            if (!value(v)) return false;
            o.inputFile = std::string(v);
        } else if (a == "--size") {
            if (!value(v)) return false;
            const auto x = v.find('x');
            // The split is at the first x: "1280x720" gives 1280 and 720. "800x" leaves an empty
            // height and "800x600x2" leaves "600x2"; ParseNumber refuses both.
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), o.width) ||
                !ParseNumber(v.substr(x + 1), o.height) || o.width < kMinSide || o.height < kMinSide ||
                o.width > kMaxSide || o.height > kMaxSide) {
                return error = "--size needs WIDTHxHEIGHT with each side from " + std::to_string(kMinSide) + " to " +
                               std::to_string(kMaxSide) + " pixels, e.g. 1920x1080 (got " + std::string(v) + ")",
                       false;
            }
            o.sizeGiven = true;
        } else if (a == "--dump-scene") {
            if (!value(v)) return false;
            o.dumpScene = std::string(v);
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            o.screenshot = std::string(v);
        } else if (a == "--at-frame") {
            if (!value(v)) return false;
            if (!ParseNumber(v, o.screenshotFrame) || o.screenshotFrame < 0) return error = "--at-frame needs a frame number >= 0", false;
            atFrameGiven = true;
        } else if (a == "--set") {
            if (!value(v)) return false;
            // Only the first equals sign splits, so "a=b=c" sets a to "b=c", and "a=" sets a to an
            // empty value. The key is not compared with the known ones here.
            const auto eq = v.find('=');
            if (eq == std::string_view::npos || eq == 0) return error = "--set needs KEY=VALUE", false;
            o.settings.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
        } else if (a == "--record") {
            if (!value(v)) return false;
            o.recordFile = std::string(v);
        } else if (a == "--round-replays") {
            if (!value(v)) return false;
            o.roundReplays = std::string(v);
        } else if (a == "--replay") {
            if (!value(v)) return false;
            o.replayFile = std::string(v);
        } else if (a == "--check-replay") {
            if (!value(v)) return false;
            // Shares the field with --replay, so the replay rules below cover both; `checkReplay`
            // tells them apart.
            o.replayFile = std::string(v);
            o.checkReplay = true;
            o.headless = true;
        } else if (a == "--check-tuning") {
            if (!value(v)) return false;
            o.checkTuning = std::string(v);
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--bot-continue") {
            o.botContinues = true;
        } else if (a == "--bot-rounds") {
            if (!value(v)) return false;
            if (!ParseNumber(v, o.botRounds) || o.botRounds < 1) return error = "--bot-rounds needs a whole number >= 1", false;
        } else if (a == "--bot-report") {
            if (!value(v)) return false;
            o.botReport = std::string(v);
        } else {
            error = "unknown option " + std::string(a);
            return false;
        }
    }
    // Help wins over the checks on combinations, so "--help --at-frame 3" is accepted.
    if (o.help) return true;
    if (!o.replayFile.empty()) {
        // Everything a run depends on comes from the replay; anything else would make it another run.
        const char* clash = !o.recordFile.empty()     ? "--record"
                            : !o.roundReplays.empty() ? "--round-replays"
                            : !o.inputFile.empty()    ? "--input"
                            : o.bot                   ? "--bot"
                            : o.seeded                ? "--seed"
                            : o.sizeGiven             ? "--size"
                            : !o.settings.empty()     ? "--set"
                            : !o.dataDir.empty()      ? "--data-dir"
                            : o.frames >= 0           ? "--frames"
                                                      : nullptr;
        // The chain names the first clash it finds, so a line with several is reported one at a
        // time. Options such as --headless, --assets, --log-level, --screenshot and --dump-scene
        // are not in it and may go with a replay.
        if (clash) {
            return error = std::string(clash) + " cannot be used with " + (o.checkReplay ? "--check-replay" : "--replay") +
                           ": the replay holds the whole run",
                   false;
        }
    }
    if (!o.checkTuning.empty() && !o.checkReplay) return error = "--check-tuning goes with --check-replay", false;
    // `botRounds` above 0 means the option was given, as the loop refuses values below 1 and the
    // default is -1.
    if ((o.botRounds > 0 || !o.botReport.empty() || o.botContinues) && !o.bot) {
        return error = "--bot-rounds, --bot-report and --bot-continue go with --bot", false;
    }
    if (o.bot && !o.inputFile.empty()) return error = "--bot plays by itself: leave out --input", false;
    if (atFrameGiven && o.screenshot.empty()) return error = "--at-frame is the frame of --screenshot FILE; give both", false;
    if (!o.screenshot.empty()) {
        std::string ext = o.screenshot.extension().string();
        // Lower case lets "Shot.PNG" through. The unsigned char matters: std::tolower is undefined
        // for negative values, which a plain char can hold for bytes outside ASCII. A file named
        // just ".png" has no extension to std::filesystem and is refused.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext != ".png") {
            return error = "--screenshot writes PNG pictures: the file name must end in .png (got " + o.screenshot.string() + ")",
                   false;
        }
        // A replay's picture is of its end unless asked otherwise; the replay, not yet read, knows
        // which frame that is.
        if (o.screenshotFrame < 0 && o.replayFile.empty()) o.screenshotFrame = 0;
        // Frames are counted from 0, so a run of N frames draws frames 0 to N-1.
        if (o.frames >= 0 && o.screenshotFrame >= o.frames) {
            // With --frames 10 the last frame is 9, so --at-frame 10 ends here. A replay's -1
            // never gets this far, because --frames together with a replay was refused above.
            return error = "--at-frame " + std::to_string(o.screenshotFrame) + " is never reached: --frames " +
                           std::to_string(o.frames) + " runs frames 0 to " + std::to_string(o.frames - 1),
                   false;
        }
    }
    return true;
}

namespace {
// An empty path means the option was not given and passes. The file is neither opened nor created,
// so the answer holds only for the moment of the call.
bool CheckWritable(std::string_view option, const std::filesystem::path& file, std::string& error) {
    if (file.empty()) return true;
    std::error_code ec;
    // A bare name such as "shot.png" has no parent path, and an empty one could not be tested as a
    // directory, so the current directory stands in.
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // The error_code overloads report a failed lookup as false instead of throwing, so a file that
    // does not exist yet simply goes on to the next test.
    if (std::filesystem::is_directory(file, ec)) {
        error = std::string(option) + " " + file.string() + ": that is a directory, not a file";
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        error = std::string(option) + " " + file.string() + ": the directory " + dir.string() + " does not exist";
        return false;
    }
    // The directory must be writable even when the file already exists; an existing file must be
    // writable as well.
    if (::access(dir.c_str(), W_OK) != 0 || (std::filesystem::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)) {
        error = std::string(option) + " " + file.string() + ": cannot be written here (no permission)";
        return false;
    }
    return true;
}
}  // namespace

// Stops at the first file that fails, so `error` speaks of that one alone.
bool CheckOutputFiles(const LaunchOptions& o, std::string& error) {
    return CheckWritable("--screenshot", o.screenshot, error) && CheckWritable("--dump-scene", o.dumpScene, error) &&
           CheckWritable("--record", o.recordFile, error) && CheckWritable("--bot-report", o.botReport, error);
}

// The side limits and the default size are typed into the text, so they must be changed by hand
// along with kMinSide, kMaxSide and the defaults in LaunchOptions.
std::string UsageText(const std::string& program, const std::vector<UsageKey>& setKeys) {
    return "Usage: " + program + " [options]\n"
           "Flapstrike: flap over the wrapping sky, dodge the archers' arrows, hit back with eggs.\n\n"
           "  --help               this text\n"
           "  --headless           no window and no sound device; a virtual clock that never sleeps\n"
           "  --frames N           stop after N frames\n"
           "  --data-dir DIR       where the save file and settings live (default: $XDG_DATA_HOME/flapstrike)\n"
           "  --assets DIR         the game's content (default: the assets folder next to the program)\n"
           "  --seed N             seed the random numbers (repeatable runs)\n"
           "  --log-level LEVEL    info, warning, error or off\n"
           "  --input FILE         scripted input, one event a line: FRAME down X Y | FRAME up X Y |\n"
           "                       FRAME move X Y | FRAME back | FRAME focus 0|1 (pixels, origin bottom-left);\n"
           "                       headless or in a window\n"
           "  --size WxH           screen size in pixels, each side 16 to 16384 (default 1280x720)\n"
           "  --dump-scene FILE    write the live scene as JSON when the run ends\n"
           "  --screenshot FILE    write a PNG of a frame (also headless); FILE ends in .png\n"
           "  --at-frame N         the frame for --screenshot, counted from 0 (default 0; with --replay, the\n"
           "                       replay's last frame); below --frames\n"
           "  --record FILE        write the run as a replay (seed, size, settings, save, every input event)\n"
           "  --round-replays DIR  write the replay of each round that ends into DIR (round-1.replay and\n"
           "                       on), as the game posts it with the round's score: from that round's\n"
           "                       start where it can begin there, else from the launch\n"
           "  --replay FILE        play a recorded run back, headless or in a window; the player's save is\n"
           "                       not touched\n"
           "  --check-replay FILE  play a replay headless as a server checks a posted round, and print\n"
           "                       {\"score\": BEST, \"rounds\": N, \"frames\": N}: BEST is the best score a\n"
           "                       round of it reached (exit status 1, with the reason, for a refused one)\n"
           "  --check-tuning FILE  with --check-replay: refuse a replay whose run started from other\n"
           "                       tuning values than FILE's (JSON, as a data folder's remote-config.json)\n"
           "  --bot                the computer plays (in a window: a demo on a copy of the save)\n"
           "  --bot-rounds N       with --bot: stop after N rounds (headless without --frames, a run still\n"
           "                       short of them after half an hour of play a round fails)\n"
           "  --bot-report FILE    with --bot: one JSON line per round (time, score, kills, coins, death)\n"
           "  --bot-continue       with --bot: take the continue a round's end offers (a video, or coins)\n"
           "  --set KEY=VALUE      override a build setting; the keys:\n" +
           SetKeysText(setKeys) +
           "\nExit status: 0 after a normal run, 1 when the game could not start or finish its work (content\n"
           "that cannot be loaded, a picture or dump that could not be written), 2 for a command-line error.\n"
           "\nKeys: Escape goes back, F11 toggles fullscreen.\n";
}

}  // namespace engine
