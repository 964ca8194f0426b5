/*
 * Checks and stores the build's settings, taken from a JSON file or from key=value text. A key is
 * first looked up in one table, which tells what kind of value it takes. Command-line text is then
 * parsed to that kind, while a JSON value must already have the matching type. Both routes end in
 * an Applier, which refers to the fields of the settings object and writes one once its value has
 * passed the checks. A later value replaces an earlier one, so overrides take effect when applied
 * after the file is loaded.
 */
#include "platform/BuildSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "engine/base/Log.h"
#include "platform/DataFiles.h"
#include "platform/RewardedVideo.h"

namespace platform {
namespace {

// Selects the parser used by Set, the JSON type LoadFile accepts and the Applier method that
// stores the value.
enum class Kind { Text, Flag, Number };

struct KeyInfo {
    std::string_view key;
    Kind kind;
    std::string_view about;
};

// A new setting needs a row here and a branch in the Applier method of the same kind; with the row
// alone, its values are refused. Keys() answers in the order of these rows.
constexpr KeyInfo kKeys[] = {
    {BuildSettings::kWebServer, Kind::Text, "the game's web server, https://host[:port][/base]; empty for none"},
    {BuildSettings::kWebServerCertificate, Kind::Text,
     "a PEM file: trust only its certificate for the web server (one that signs its own); empty for the system's"},
    {BuildSettings::kAdAppKey, Kind::Text, "the advertising key; empty switches rewarded videos off"},
    {BuildSettings::kLeaderboardId, Kind::Text, "the leaderboard the best scores are posted to"},
    {BuildSettings::kLocalPlayerName, Kind::Text, "the player's name on the local leaderboard"},
    {BuildSettings::kAdsTestMode, Kind::Flag, "true or false: rewarded videos in test mode"},
    {BuildSettings::kHouseVideoSeconds, Kind::Number, "length of a rewarded video in seconds, 1 to 120"},
};

// Answers a pointer into the static table, so it stays valid, or nullptr for an unknown key. The
// match is exact, letter case included.
const KeyInfo* Find(std::string_view key) {
    for (const KeyInfo& k : kKeys) {
        if (k.key == key) return &k;
    }
    return nullptr;
}

// The result is a view into the caller's text, which must outlive it. Line ends are cut from the
// back alone; one at the front stays and is left to the checks on the value.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// Optional, because false is a valid answer and must differ from text that is no switch: " OFF "
// gives false, "2" gives nothing.
std::optional<bool> ParseFlag(std::string_view text) {
    std::string lower(Trim(text));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
    return std::nullopt;
}

std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "15" gives 15, while "15s" stops at the s and is refused, as
    // is empty text.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool HasControlCharacters(std::string_view s) {
    // Taking the bytes as unsigned lets the bytes of UTF-8 letters, 0x80 and up, pass; as negative
    // chars they would count as below 0x20.
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Expects the host without its port, an IPv6 one still in its brackets. Unused in a browser build,
// where the plain http check is compiled out.
[[maybe_unused]] bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // Any 127.x.y.z address.
    if (host.substr(0, 4) != "127.") return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    // Digits and three dots are required because the prefix alone would also admit a name such as
    // 127.example.com.
    return dots == 3;
}

}  // namespace

std::vector<std::pair<std::string_view, std::string_view>> BuildSettings::Keys() {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    for (const KeyInfo& k : kKeys) out.emplace_back(k.key, k.about);
    return out;
}

// Empty or blank input is accepted and means no server. On refusal `why` is set and `normalized`
// is left as it was.
bool NormalizeWebServerAddress(std::string_view address, std::string& normalized, std::string& why) {
    address = Trim(address);
    if (address.empty()) {
        normalized.clear();
        return true;
    }
    bool secure = address.substr(0, 8) == "https://";
    bool plain = address.substr(0, 7) == "http://";
    if (!secure && !plain) {
        why = "the address must start with https://";
        return false;
    }
    std::string_view rest = address.substr(secure ? 8 : 7);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::string_view authority = rest.substr(0, rest.find('/'));
    std::string_view host = authority;
    // An IPv6 host contains colons itself, so it ends at the bracket: "[::1]:8080" gives "[::1]",
    // while "localhost:8080" ends at the first colon.
    if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) {
        why = "the address has no host name";
        return false;
    }
    // An @ is refused in the authority, where it would set off a user name, but may appear in the
    // base path.
    if (rest.find_first_of("?# \t\\") != std::string_view::npos || HasControlCharacters(rest) ||
        authority.find('@') != std::string_view::npos) {
        why = "the address must be a plain server address without query, fragment or user name";
        return false;
    }
#if !defined(__EMSCRIPTEN__)
    // In a browser page the server is the page's own origin, and the browser decides what a page
    // may reach: a page served over plain http from the local network asks the same server.
    if (plain && !IsLoopbackHost(host)) {
        why = "plain http is only allowed to this machine; use https://";
        return false;
    }
#endif
    normalized.assign(address.substr(0, secure ? 8 : 7));
    normalized.append(rest);
    return true;
}

namespace {

// One place that knows what each key accepts; the file and the command line both end up here.
struct Applier {
    // Set and LoadFile fill these references by position. Several neighbours share a type, so a
    // changed order here would still compile but store values in the wrong settings.
    std::string& webServer;
    std::string& webServerCertificate;
    std::string& adAppKey;
    std::string& leaderboardId;
    std::string& localPlayerName;
    bool& adsTestMode;
    float& houseVideoSeconds;

    bool Text(std::string_view key, std::string_view value, std::string& why) {
        if (key == BuildSettings::kWebServer) {
            // Normalized into a local first, so a refused address leaves the current server in
            // place.
            std::string normalized;
            if (!NormalizeWebServerAddress(value, normalized, why)) return false;
            webServer = std::move(normalized);
            return true;
        }
        value = Trim(value);
        if (key == BuildSettings::kWebServerCertificate) {
            if (HasControlCharacters(value)) {
                why = "the certificate file name must not contain control characters";
                return false;
            }
            webServerCertificate.assign(value);
            return true;
        }
        if (key == BuildSettings::kAdAppKey) {
            // Empty skips the key check because it is the way to switch advertising off.
            if (!value.empty() && !IsAdAppKey(value)) {
                why = "the advertising key must be 48 lower-case hexadecimal characters";
                return false;
            }
            adAppKey.assign(value);
            return true;
        }
        if (key == BuildSettings::kLeaderboardId) {
            if (HasControlCharacters(value) || value.find(' ') != std::string_view::npos) {
                why = "the leaderboard identifier must not contain spaces or control characters";
                return false;
            }
            leaderboardId.assign(value);
            return true;
        }
        if (key == BuildSettings::kLocalPlayerName) {
            // Unlike the other text settings, this one can't be emptied; a refused name leaves the
            // current one.
            if (value.empty() || value.size() > 32 || HasControlCharacters(value)) {
                why = "the player name must be 1 to 32 printable characters";
                return false;
            }
            localPlayerName.assign(value);
            return true;
        }
        // Reached when the table lists a key as text but no branch above handles it.
        why = "not a text setting";
        return false;
    }

    bool Flag(std::string_view key, bool value, std::string& why) {
        if (key == BuildSettings::kAdsTestMode) {
            adsTestMode = value;
            return true;
        }
        why = "not a switch";
        return false;
    }

    bool Number(std::string_view key, double value, std::string& why) {
        if (key == BuildSettings::kHouseVideoSeconds) {
            // The finite check is needed for NaN, which both range comparisons would let through.
            if (!std::isfinite(value) || value < 1.0 || value > 120.0) {
                why = "the house video must last 1 to 120 seconds";
                return false;
            }
            houseVideoSeconds = static_cast<float>(value);
            return true;
        }
        why = "not a number setting";
        return false;
    }
};

}  // namespace

// Answers false for an unknown key, a value of the wrong form or one the Applier refuses; each
// case is logged and changes nothing.
bool BuildSettings::Set(std::string_view key, std::string_view value) {
    const KeyInfo* info = Find(key);
    if (!info) {
        engine::Log::Warning("Unknown setting \"" + std::string(key) + "\" ignored");
        return false;
    }
    Applier apply{webServer_, webServerCertificate_, adAppKey_, leaderboardId_, localPlayerName_, adsTestMode_, houseVideoSeconds_};
    std::string why;
    bool ok = false;
    switch (info->kind) {
        case Kind::Text:
            ok = apply.Text(key, value, why);
            break;
        case Kind::Flag:
            if (auto flag = ParseFlag(value)) ok = apply.Flag(key, *flag, why);
            else why = "expected true or false";
            break;
        case Kind::Number:
            if (auto number = ParseNumber(value)) ok = apply.Number(key, *number, why);
            else why = "expected a number";
            break;
    }
    if (!ok) {
        engine::Log::Warning("Setting \"" + std::string(key) + "\" = \"" + std::string(value) +
                             "\" refused: " + why);
    }
    return ok;
}

bool BuildSettings::ApplyOverride(std::string_view keyEqualsValue) {
    std::size_t eq = keyEqualsValue.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        engine::Log::Warning("Setting override \"" + std::string(keyEqualsValue) +
                             "\" refused: expected key=value");
        return false;
    }
    return Set(Trim(keyEqualsValue.substr(0, eq)), keyEqualsValue.substr(eq + 1));
}

bool BuildSettings::LoadFile(const std::filesystem::path& file) {
    std::string text;
    std::string error;
    // Both failures return before a field is touched, so the settings keep the values they had.
    switch (ReadTextFile(file, text, error)) {
        case ReadStatus::Missing:
            engine::Log::Warning("Settings file " + file.string() + " not found; online features are off");
            return false;
        case ReadStatus::Failed:
            engine::Log::Warning("Settings file unreadable, online features are off: " + error);
            return false;
        case ReadStatus::Ok:
            break;
    }
    // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
    // is caught by the next check.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) {
        engine::Log::Warning("Settings file " + file.string() +
                             " is not a JSON object; online features are off");
        return false;
    }
    Applier apply{webServer_, webServerCertificate_, adAppKey_, leaderboardId_, localPlayerName_, adsTestMode_, houseVideoSeconds_};
    bool clean = true;
    // Entries are applied one at a time and a bad one doesn't undo the others, so a false result
    // can still mean that settings changed.
    for (const auto& [key, value] : root.items()) {
        const KeyInfo* info = Find(key);
        std::string why;
        bool ok = false;
        if (!info) {
            why = "unknown setting";
        } else if (info->kind == Kind::Text && value.is_string()) {
            // JSON types are not converted: the string "true" is refused for a switch here, though
            // Set accepts that text. Whole numbers and decimals both count as numbers.
            ok = apply.Text(key, value.get_ref<const std::string&>(), why);
        } else if (info->kind == Kind::Flag && value.is_boolean()) {
            ok = apply.Flag(key, value.get<bool>(), why);
        } else if (info->kind == Kind::Number && value.is_number()) {
            ok = apply.Number(key, value.get<double>(), why);
        } else {
            why = info->kind == Kind::Text ? "expected a string"
                  : info->kind == Kind::Flag ? "expected true or false"
                                             : "expected a number";
        }
        if (!ok) {
            engine::Log::Warning("Settings file " + file.string() + ": \"" + key + "\" skipped: " + why);
            clean = false;
        }
    }
    return clean;
}

std::string BuildSettings::ServerUrl(std::string_view path) const {
    if (webServer_.empty()) return {};
    std::string url = webServer_;
    if (path.empty() || path.front() != '/') url.push_back('/');
    url.append(path);
    return url;
}

}  // namespace platform
