/*
 * Records what a run starts from, decides whether this program may play a replay, and sets up the
 * settings and files for playing it. CaptureStart fills a record at launch, and FilesNow gives the
 * matching files for a round that starts later. LoadPlayable reads a replay and passes it to
 * CheckPlayable, which compares version, machine and build; SameTuning is a separate check of the
 * tuning values. ApplySettings and RestoreFiles then put the recorded start in place. Recording
 * and copying share one list of start files, so a file added there is covered by both.
 */
#include "game/runs/RunReplay.h"

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "engine/base/Printable.h"
#include "game/data/ComfortSettings.h"
#include "game/data/PlayerSaveFile.h"
#include "platform/BuildSettings.h"
#include "platform/DataFiles.h"
#include "platform/LocalRemoteConfig.h"

#ifndef FLAPSTRIKE_VERSION
// Builds that are given no version share this text, so CheckPlayable counts them as one version.
#define FLAPSTRIKE_VERSION "unknown"
#endif
#ifndef FLAPSTRIKE_BUILD
#define FLAPSTRIKE_BUILD "unknown"
#endif

namespace runs {
namespace {

// The data files a run reads when it starts; everything else there it only writes.
std::array<std::string_view, 3> StartFiles() {
    // A run plays back with the comfort settings it was recorded with.
    return {PlayerSaveFile::kFileName, std::string_view(platform::LocalRemoteConfig::kCacheFileName),
            ComfortSettings::kFileName};
}

// Gives a setting as the text ApplySettings later hands to BuildSettings::Set. A key without a
// branch here is recorded as an empty text, so a new key needs its own line.
std::string SettingValue(const platform::BuildSettings& s, std::string_view key) {
    if (key == platform::BuildSettings::kWebServer) return s.WebServer();
    if (key == platform::BuildSettings::kAdAppKey) return s.AdAppKey();
    if (key == platform::BuildSettings::kLeaderboardId) return s.LeaderboardId();
    if (key == platform::BuildSettings::kLocalPlayerName) return s.LocalPlayerName();
    if (key == platform::BuildSettings::kAdsTestMode) return s.AdsTestMode() ? "true" : "false";
    if (key == platform::BuildSettings::kHouseVideoSeconds) {
        char buf[32];
        // Nine significant digits are enough for a float to read back as the same value: 0.1f is
        // written as 0.100000001.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(s.HouseVideoSeconds()));
        return buf;
    }
    return {};
}

// The desktop's x86-64 and the browser's WebAssembly both round every decimal operation to its own
// type as IEEE 754 says (no wider registers, no fused operations in our builds), and the game and its
// physics use one implementation of the maths functions on both (engine/base/Trig.h): their runs are
// the same bit for bit, which the browser test checks, so their replays play on either.
bool SameArithmetic(const std::string& machine) { return machine == "x86_64" || machine == "wasm32"; }

}  // namespace

std::string ProgramVersion() { return FLAPSTRIKE_VERSION; }
std::string ProgramBuild() { return FLAPSTRIKE_BUILD; }

// Chosen when the program is compiled. The names are stored in replays and compared as text, and
// SameArithmetic spells out two of them, so a changed name makes earlier replays count as another
// machine's.
std::string ProgramMachine() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64le";
#elif defined(__s390x__)
    return "s390x";
#elif defined(__wasm32__)
    return "wasm32";
#else
    return "other";
#endif
}

void CaptureStart(engine::ReplayFile& record, const std::filesystem::path& dataDir, const platform::BuildSettings& settings) {
    record.version = ProgramVersion();
    record.build = ProgramBuild();
    record.machine = ProgramMachine();
    // Both lists are emptied before they are filled, so a record that is used again keeps nothing
    // from its last start.
    record.settings.clear();
    for (const auto& [key, about] : platform::BuildSettings::Keys()) {
        record.settings.emplace_back(std::string(key), SettingValue(settings, key));
    }
    record.files.clear();
    for (std::string_view name : StartFiles()) {
        std::string bytes, error;
        // A file that is missing or cannot be read is left out without an error, so the replay has
        // no entry for it.
        if (platform::ReadTextFile(dataDir / name, bytes, error) == platform::ReadStatus::Ok) {
            record.files.emplace_back(std::string(name), std::move(bytes));
        }
    }
}

std::vector<std::pair<std::string, std::string>> FilesNow(const engine::ReplayFile& launch,
                                                          const std::filesystem::path& dataDir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string_view name : StartFiles()) {
        // Taken from the launch's record and not from the disk, where a later download may have
        // replaced it. If the launch had no cache, the result has none either.
        if (name == platform::LocalRemoteConfig::kCacheFileName) {
            for (const auto& [launched, bytes] : launch.files) {
                if (launched == name) files.emplace_back(launched, bytes);
            }
            continue;
        }
        std::string bytes, error;
        if (platform::ReadTextFile(dataDir / name, bytes, error) == platform::ReadStatus::Ok) {
            files.emplace_back(std::string(name), std::move(bytes));
        }
    }
    return files;
}

// `error` is set when the answer is false. `note` is cleared first and filled only for a replay
// that is accepted from another build.
bool CheckPlayable(const engine::ReplayFile& replay, std::string& error, std::string& note) {
    note.clear();
    if (replay.version != ProgramVersion()) {
        error = "it was recorded by Flapstrike " + engine::Printable(replay.version) + " and this is Flapstrike " + ProgramVersion() +
                "; a replay only plays on the version that recorded it";
        return false;
    }
    // Another processor family may round decimals differently (and its maths library with them), so
    // the run could take another turn.
    if (replay.machine != ProgramMachine() && !(SameArithmetic(replay.machine) && SameArithmetic(ProgramMachine()))) {
        error = "it was recorded by a build for " + (replay.machine.empty() ? std::string("an unnamed machine") : engine::Printable(replay.machine)) +
                " and this is a build for " + ProgramMachine() +
                "; their decimal arithmetic may differ, so a replay only plays on the kind of machine that recorded it";
        return false;
    }
    // Every build rounds strictly (no fused or reordered decimal arithmetic, and nothing depends on
    // where memory lies), so optimisation and sanitizers change how fast a step runs, never its result.
    if (replay.build != ProgramBuild()) {
        note = "The replay was recorded by the " + engine::Printable(replay.build) + " build and plays on the " + ProgramBuild() +
               " build; builds of one version compute alike, so it plays as recorded";
    }
    return true;
}

// When the file does not load, `note` keeps its old text, because CheckPlayable is what clears it.
bool LoadPlayable(const std::filesystem::path& file, engine::ReplayFile& out, std::string& error, std::string& note) {
    if (!engine::ReplayFile::Load(file, out, error)) return false;
    return CheckPlayable(out, error, note);
}

bool SameTuning(const engine::ReplayFile& replay, const std::filesystem::path& tuningFile, std::string& error) {
    std::string text;
    platform::RemoteValues wanted;
    if (platform::ReadTextFile(tuningFile, text, error) != platform::ReadStatus::Ok ||
        !platform::ParseRemoteValues(text, wanted, error)) {
        // The right side is put together before the assignment, so the reader's own reason, still
        // in `error`, ends up inside the new message.
        error = "the tuning to check against (" + tuningFile.string() + ") cannot be read: " + error;
        return false;
    }
    // Read as the game reads its cache when it starts: a damaged cache is no values at all.
    platform::RemoteValues ran;
    for (const auto& [name, bytes] : replay.files) {
        std::string ignored;
        if (name == platform::LocalRemoteConfig::kCacheFileName && !platform::ParseRemoteValues(bytes, ran, ignored)) ran.Clear();
    }
    // Compares the parsed values and not the text, so spacing in the JSON makes no difference.
    if (ran.All() == wanted.All()) return true;
    std::string differ;
    auto note = [&differ](const std::string& key) {
        // Stops adding names once the text has reached 200 characters, so a long list is cut
        // short; the last name may run past that length.
        if (differ.size() < 200) differ += (differ.empty() ? "" : ", ") + engine::Printable(key);
    };
    // This loop names keys that are gone or have another value, the next one keys found only in
    // `wanted`, so no key is named twice. With a=1, b=2 in the replay and b=3, c=4 in the file, a
    // and b come from here and c from the next.
    for (const auto& [key, value] : ran.All()) {
        const auto it = wanted.All().find(key);
        if (it == wanted.All().end() || it->second != value) note(key);
    }
    for (const auto& [key, value] : wanted.All()) {
        if (!ran.All().contains(key)) note(key);
    }
    error = "the round was played under other tuning values than this server's (" + differ +
            "); the game takes the server's values at its next start";
    return false;
}

// Moves the flat recorded form into the web client's nested one, keeping the order of the
// exchanges. A field added to either form has to be added here and in FromHttp.
std::vector<platform::HttpExchange> ToHttp(const std::vector<engine::RecordedExchange>& exchanges) {
    std::vector<platform::HttpExchange> out;
    out.reserve(exchanges.size());
    for (const engine::RecordedExchange& x : exchanges) {
        platform::HttpExchange h;
        h.frame = x.frame;
        h.sequence = x.sequence;
        h.method = x.method;
        h.url = x.url;
        h.response.networkError = x.networkError;
        h.response.status = x.status;
        h.response.body = x.body;
        h.response.error = x.error;
        out.push_back(std::move(h));
    }
    return out;
}

std::vector<engine::RecordedExchange> FromHttp(const std::vector<platform::HttpExchange>& exchanges) {
    std::vector<engine::RecordedExchange> out;
    out.reserve(exchanges.size());
    for (const platform::HttpExchange& h : exchanges) {
        // Filled by position, so this order must follow the members of RecordedExchange: swapping
        // two members of one type there would still compile and mix up their values here.
        out.push_back({h.frame, h.sequence, h.method, h.url, h.response.networkError, h.response.status, h.response.body,
                       h.response.error});
    }
    return out;
}

bool ApplySettings(const engine::ReplayFile& replay, platform::BuildSettings& settings, std::string& error) {
    for (const auto& [key, value] : replay.settings) {
        // Stops at the first refusal; the settings before it have already been changed.
        if (!settings.Set(key, value)) {
            error = "its setting " + engine::Printable(key) + "=" + engine::Printable(value) + " is not one this build takes";
            return false;
        }
    }
    return true;
}

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
    std::error_code ec;
    // mkdtemp replaces the six X's in place to make an unused name, so it needs a string it can
    // write to.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
    if (ec) return;
    // The path is kept only once the directory exists, so ok() tells whether there is one, and the
    // destructor has nothing to remove after a failure.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code ec;
    // The form with an error code reports a failed removal there and does not throw it out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

bool RestoreFiles(const engine::ReplayFile& replay, const std::filesystem::path& dir, std::string& error) {
    for (const auto& [name, bytes] : replay.files) {
        if (!platform::WriteFileAtomically(dir / name, std::string_view(bytes), error)) return false;
    }
    return true;
}

void CopyStartFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (std::string_view name : StartFiles()) {
        std::error_code ec;
        // The result is ignored, so a start file missing from `from` is skipped, and a copy
        // already in `to` then stays.
        std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing, ec);
    }
}

}  // namespace runs
