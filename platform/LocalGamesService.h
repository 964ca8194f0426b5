#pragma once
// The games service of this build: the local profile is always signed in and the leaderboards live in a
// JSON file in the data directory, one best score per player and leaderboard. With the game's web server
// set, scores also go to the server's online leaderboard and the leaderboard screen shows that board;
// the local file still keeps every best, so a post that fails is sent again at the next sign-in.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GamesService.h"
#include "platform/HttpClient.h"
#include "platform/PlayerIdentity.h"

namespace platform {

class LocalGamesService final : public GamesService {
public:
    static constexpr const char* kFileName = "leaderboards.json";
    // The player's identifier on the server and the secret that proves it, made on first use.
    static constexpr const char* kPlayerFileName = PlayerIdentity::kFileName;

    // A damaged file is moved aside (".damaged") with a warning, so a later post does not overwrite
    // what might still be recovered by hand. `webServer` empty (or no `http`) keeps everything local.
    // `identity` is shared with the other services that speak for the player (none: one of its own).
    LocalGamesService(std::filesystem::path dataDirectory, std::string playerName, std::string webServer = {},
                      HttpClient* http = nullptr, PlayerIdentity* identity = nullptr);

    void SignIn(bool silent, std::function<void(bool signedIn)> onResult) override;
    bool IsSignedIn() const override { return signedIn_; }
    void ReportScore(std::string_view leaderboardId, std::int64_t score) override;
    void ShowLeaderboard(std::string_view leaderboardId,
                         std::function<void(const LeaderboardResult&)> onResult) override;
    void Poll() override;

    // What goes with an online post of `score`: the replay of the round that reached it as the
    // server checks it (ReplayFile's compressed form), or empty when there is none. A post without
    // one is refused by a server that checks scores, and the local board still keeps the score.
    using RoundReplaySource = std::function<std::string(std::int64_t score)>;
    void SetRoundReplays(RoundReplaySource source) { roundReplays_ = std::move(source); }

    const std::filesystem::path& File() const { return file_; }
    bool IsOnline() const { return http_ != nullptr && !webServer_.empty(); }
    // Online requests that have not been answered yet.
    std::size_t PendingRequests() const { return pending_.size(); }
    // Nothing asked of it waits for an answer.
    bool Idle() const { return pending_.empty() && answers_.empty(); }
    // A replay that begins in mid-run: the sign-in of the launch it did not play holds.
    void ResumeSignedIn() { signedIn_ = true; }

private:
    struct Pending {
        HttpRequest request;
        std::function<void(const HttpResponse&)> onDone;
    };

    void Load();
    bool Save();
    LeaderboardResult Entries(std::string_view leaderboardId) const;
    bool EnsurePlayer();
    void PostOnline(const std::string& leaderboardId, std::int64_t score);
    void PostEveryBest();
    void ShowOnline(std::string_view leaderboardId, std::function<void(const LeaderboardResult&)> onResult);

    std::filesystem::path file_;
    std::string playerName_;
    std::string webServer_;
    HttpClient* http_ = nullptr;
    std::unique_ptr<PlayerIdentity> ownIdentity_;
    PlayerIdentity* identity_ = nullptr;
    std::string playerId_;
    std::string playerSecret_;
    std::vector<Pending> pending_;
    bool signedIn_ = false;
    // leaderboard id -> player name -> best score
    std::map<std::string, std::map<std::string, std::int64_t>, std::less<>> boards_;
    // leaderboard id -> the best whose post did not reach the server, with its round's replay (base64),
    // kept in the file so the next start sends the score the server can still check.
    struct Unsent {
        std::int64_t score = 0;
        std::string replay;
    };
    std::map<std::string, Unsent, std::less<>> unsent_;
    std::vector<std::function<void()>> answers_;
    RoundReplaySource roundReplays_;
};

}  // namespace platform
