#pragma once
// What the program needs to record a run as a replay and to play one back: the files of the data
// directory a run starts from, the build's settings, and a scratch data directory for a replay so
// the player's own save is never read or written by one.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/Replay.h"
#include "platform/HttpClient.h"

namespace platform {
class BuildSettings;
}

namespace runs {

// The program's version, build and processor family, as a replay stores them.
std::string ProgramVersion();
std::string ProgramBuild();
std::string ProgramMachine();

// Notes the data files a run starts from (the save, the cached tuning values) and the settings.
void CaptureStart(engine::ReplayFile& record, const std::filesystem::path& dataDir, const platform::BuildSettings& settings);

// The data files a round that starts now depends on: the save and the comfort settings as they are
// now, the tuning cache as the launch read it (its values hold for the whole run, whatever a later
// download writes there).
std::vector<std::pair<std::string, std::string>> FilesNow(const engine::ReplayFile& launch,
                                                          const std::filesystem::path& dataDir);

// Loads a replay that this program can play, or says why not. A replay plays on the version and the
// processor family that recorded it; another build of them (optimised or not, with sanitizers or
// not) computes every step alike, so it is accepted and `note` says so (empty when the builds match).
bool LoadPlayable(const std::filesystem::path& file, engine::ReplayFile& out, std::string& error, std::string& note);
// The same check on a loaded replay.
bool CheckPlayable(const engine::ReplayFile& replay, std::string& error, std::string& note);

// The replay's run started from the tuning values in `tuningFile` (JSON, as the server serves them;
// a replay without a tuning cache ran on the built-in values, which only an empty object matches).
// False with `error` saying how they differ, or why the file cannot be read.
bool SameTuning(const engine::ReplayFile& replay, const std::filesystem::path& tuningFile, std::string& error);

// The web exchanges between the replay and the web client.
std::vector<platform::HttpExchange> ToHttp(const std::vector<engine::RecordedExchange>& exchanges);
std::vector<engine::RecordedExchange> FromHttp(const std::vector<platform::HttpExchange>& exchanges);
// The replay's settings over `settings`; false with `error` naming one the build refuses.
bool ApplySettings(const engine::ReplayFile& replay, platform::BuildSettings& settings, std::string& error);

// A fresh directory under the system's temporary folder, removed again when this goes.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    bool ok() const { return !path_.empty(); }

private:
    std::filesystem::path path_;
};

// Writes the replay's data files into `dir`.
bool RestoreFiles(const engine::ReplayFile& replay, const std::filesystem::path& dir, std::string& error);
// Copies the files a run starts from (as CaptureStart lists them) from one data directory to another.
void CopyStartFiles(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace runs
