#include "engine/app/CommandLine.h"

#include <charconv>
#include <string_view>

namespace engine {
namespace {
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, LaunchOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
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
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), o.width) ||
                !ParseNumber(v.substr(x + 1), o.height) || o.width < 16 || o.height < 16 || o.width > 16384 ||
                o.height > 16384) {
                return error = "--size needs WIDTHxHEIGHT, e.g. 1920x1080", false;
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
            if (!ParseNumber(v, o.screenshotFrame) || o.screenshotFrame < 0) return error = "--at-frame needs a frame number", false;
        } else if (a == "--set") {
            if (!value(v)) return false;
            const auto eq = v.find('=');
            if (eq == std::string_view::npos || eq == 0) return error = "--set needs KEY=VALUE", false;
            o.settings.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
        } else {
            error = "unknown option " + std::string(a);
            return false;
        }
    }
    if (!o.screenshot.empty() && o.screenshotFrame < 0) o.screenshotFrame = 0;
    return true;
}

std::string UsageText(const std::string& program) {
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
           "                       FRAME move X Y | FRAME back | FRAME focus 0|1 (pixels, origin bottom-left)\n"
           "  --size WxH           screen size in pixels (default 1280x720)\n"
           "  --dump-scene FILE    write the live scene as JSON when the run ends\n"
           "  --screenshot FILE    write a PNG of a frame (also headless)\n"
           "  --at-frame N         the frame for --screenshot (default 0)\n"
           "  --set KEY=VALUE      override a build setting (e.g. server address)\n"
           "\nKeys: Escape goes back, F11 toggles fullscreen.\n";
}

}  // namespace engine
