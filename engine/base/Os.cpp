/*
 * Finds and creates the game's data directory, hands web addresses to the browser and answers
 * small questions about the machine. OpenAddress checks an address, records it, then passes it to
 * the installed opener or, when there is none, to LaunchBrowser. The directory, the opener and the
 * record are globals that last from call to call.
 */
#include "engine/base/Os.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/base/Log.h"

namespace engine {
namespace {
// Empty until a directory is set or first asked for; setting an empty path brings the default
// back.
std::filesystem::path g_dataDir;
std::function<void(const std::string&)> g_opener;
std::vector<std::string> g_opened;

#if defined(__EMSCRIPTEN__)
// In a page the address opens in a new tab, which keeps the game's own tab where it is.
void LaunchBrowser(const std::string& address) {
    EM_ASM({ if (typeof window !== "undefined") window.open(UTF8ToString($0), "_blank", "noopener"); }, address.c_str());
}
#else
void LaunchBrowser(const std::string& address) {
    // Double fork so the browser is never our zombie; exec without a shell so the address stays
    // one argument whatever it contains.
    const pid_t pid = fork();
    if (pid < 0) {
        Log::Warning("Could not start the browser");
        return;
    }
    if (pid == 0) {
        // The middle process exits at once, so the waitpid below returns quickly and the browser's
        // process is left to the system to reap.
        if (fork() == 0) {
            execlp("xdg-open", "xdg-open", address.c_str(), static_cast<char*>(nullptr));
            // Reached only when exec fails; _exit leaves without running the exit handlers or
            // flushing the buffers copied from the game.
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}
#endif
}  // namespace

std::filesystem::path Os::DefaultDataDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "flapstrike";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "flapstrike";
    }
    return std::filesystem::temp_directory_path() / "flapstrike";
}

const std::filesystem::path& Os::DataDirectory() {
    if (g_dataDir.empty()) g_dataDir = DefaultDataDirectory();
    std::error_code ec;
    // The error code keeps a failure from throwing; the path is returned either way.
    std::filesystem::create_directories(g_dataDir, ec);
    return g_dataDir;
}

void Os::SetDataDirectory(std::filesystem::path dir) { g_dataDir = std::move(dir); }

bool Os::IsOpenableAddress(std::string_view a) {
    // Only the address is lowered, so prefixes must be given in lower case.
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (a.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) != prefix[i]) return false;
        }
        return true;
    };
    std::size_t rest;
    if (startsWithNoCase("https://")) {
        rest = 8;
    } else if (startsWithNoCase("http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (a.size() <= rest || a.size() > 4096) return false;
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;  // spaces and control characters never belong in an address
    }
    return true;
}

bool Os::OpenAddress(std::string_view address) {
    const std::string a(address);
    if (!IsOpenableAddress(a)) {
        Log::Warning("Refused to open address: " + a.substr(0, 200));
        return false;
    }
    Log::Info("Opening " + a);
    g_opened.push_back(a);
    if (g_opener) {
        g_opener(a);
    } else {
        LaunchBrowser(a);
    }
    return true;
}

void Os::SetAddressOpener(std::function<void(const std::string&)> opener) { g_opener = std::move(opener); }
const std::vector<std::string>& Os::openedAddresses() { return g_opened; }
void Os::ClearOpenedAddresses() { g_opened.clear(); }

std::mutex& Os::SubsystemLock() {
    // Made on the first call, and the language lets just one thread make it, so it is ready
    // whichever thread asks first.
    static std::mutex lock;
    return lock;
}

bool Os::HasGraphicsCard() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    // A path that cannot be looked at counts as absent instead of throwing.
    return std::filesystem::exists("/dev/dri", ec) || std::filesystem::exists("/dev/nvidiactl", ec);
#else
    return true;
#endif
}

}  // namespace engine
