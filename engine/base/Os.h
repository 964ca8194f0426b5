#pragma once
// What the engine asks of the operating system: the private data directory and the browser.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Os {
public:
    // $XDG_DATA_HOME/flapstrike, else ~/.local/share/flapstrike; an override wins. Created on demand.
    static const std::filesystem::path& DataDirectory();
    static void SetDataDirectory(std::filesystem::path dir);
    static std::filesystem::path DefaultDataDirectory();

    // Opens an http or https address in the system browser (no shell involved). Anything else is
    // refused with a warning line. Returns whether the address was handed on.
    static bool OpenAddress(std::string_view address);
    static bool IsOpenableAddress(std::string_view address);
    // Replaces the browser launch (tests, headless runs record instead of launching).
    static void SetAddressOpener(std::function<void(const std::string&)> opener);
    static const std::vector<std::string>& openedAddresses();
    static void ClearOpenedAddresses();

    // SDL counts the starts and stops of its subsystems (video, sound, pads) without a lock of its
    // own; the sound device opens on a worker, so every start and stop goes under this one.
    static std::mutex& SubsystemLock();

    // Whether a graphics card's device node is there: without one, OpenGL could only be drawn by
    // the processor. Elsewhere than Linux the answer is always yes.
    static bool HasGraphicsCard();
};

}  // namespace engine
