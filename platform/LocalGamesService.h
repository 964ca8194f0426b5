#pragma once
// The games service of this build: the local profile is always signed in and the leaderboards live in a
// JSON file in the data directory, one best score per player and leaderboard.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/GamesService.h"

namespace platform {

class LocalGamesService final : public GamesService {
public:
    static constexpr const char* kFileName = "leaderboards.json";

    // A damaged file is moved aside (".damaged") with a warning, so a later post does not overwrite
    // what might still be recovered by hand.
    LocalGamesService(std::filesystem::path dataDirectory, std::string playerName);

    void SignIn(bool silent, std::function<void(bool signedIn)> onResult) override;
    bool IsSignedIn() const override { return signedIn_; }
    void ReportScore(std::string_view leaderboardId, std::int64_t score) override;
    void ShowLeaderboard(std::string_view leaderboardId,
                         std::function<void(const LeaderboardResult&)> onResult) override;
    void Poll() override;

    const std::filesystem::path& File() const { return file_; }

private:
    void Load();
    bool Save();
    LeaderboardResult Entries(std::string_view leaderboardId) const;

    std::filesystem::path file_;
    std::string playerName_;
    bool signedIn_ = false;
    // leaderboard id -> player name -> best score
    std::map<std::string, std::map<std::string, std::int64_t>, std::less<>> boards_;
    std::vector<std::function<void()>> answers_;
};

}  // namespace platform
