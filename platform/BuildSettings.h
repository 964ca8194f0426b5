#pragma once
// The settings of this build: where the game's web server is, the advertising key, the leaderboard
// identifier and the test switches. They come from assets/settings.json and can be overridden from the
// command line ("key=value"); nothing here is a product value written into the code.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class BuildSettings {
public:
    static constexpr std::string_view kFileName = "settings.json";

    // Setting keys, as written in the file and on the command line.
    static constexpr std::string_view kWebServer = "webServer";            // "" means no server
    static constexpr std::string_view kWebServerCertificate = "webServerCertificate";  // "" means the system's trust
    static constexpr std::string_view kAdAppKey = "adAppKey";              // "" means no advertising
    static constexpr std::string_view kLeaderboardId = "leaderboardId";
    static constexpr std::string_view kLocalPlayerName = "localPlayerName";
    static constexpr std::string_view kAdsTestMode = "adsTestMode";        // forces the rewarded videos' test mode
    static constexpr std::string_view kHouseVideoSeconds = "houseVideoSeconds";

    // Every key with what it sets, in file order (the program's --help lists them).
    static std::vector<std::pair<std::string_view, std::string_view>> Keys();

    // Neutral values that switch every online feature off until a settings file is loaded.
    BuildSettings() = default;

    // Applies every known key of the file. A missing or unreadable file, or one that is not a JSON
    // object, changes nothing and logs a warning; a bad entry is skipped with a warning and the rest is
    // still applied. Answers whether the whole file was applied cleanly.
    bool LoadFile(const std::filesystem::path& file);

    // Command-line style override. Unknown keys and values of the wrong form are refused with a warning
    // and leave the current value as it was.
    bool Set(std::string_view key, std::string_view value);
    // "key=value" in one argument.
    bool ApplyOverride(std::string_view keyEqualsValue);

    // "https://host[:port][/base]" without a trailing slash, or "" when the build has no server.
    const std::string& WebServer() const { return webServer_; }
    // A PEM file whose certificate alone the game trusts for its web server (one that signs its
    // own); empty: the system's authorities.
    const std::string& WebServerCertificate() const { return webServerCertificate_; }
    bool HasWebServer() const { return !webServer_.empty(); }
    // The address of `path` (which starts with '/') on the web server, or "" when there is none.
    std::string ServerUrl(std::string_view path) const;

    const std::string& AdAppKey() const { return adAppKey_; }
    const std::string& LeaderboardId() const { return leaderboardId_; }
    const std::string& LocalPlayerName() const { return localPlayerName_; }
    bool AdsTestMode() const { return adsTestMode_; }
    float HouseVideoSeconds() const { return houseVideoSeconds_; }

private:
    std::string webServer_;
    std::string webServerCertificate_;
    std::string adAppKey_;
    std::string leaderboardId_;
    std::string localPlayerName_ = "Player";
    bool adsTestMode_ = false;
    float houseVideoSeconds_ = 15.0f;
};

// The web server address in its stored form, or false when it is not acceptable: anything but https is
// refused, except plain http to this machine (the loopback servers of tests and local development).
bool NormalizeWebServerAddress(std::string_view address, std::string& normalized, std::string& why);

}  // namespace platform
