#pragma once
// The games service: sign-in, posting scores to a leaderboard and the leaderboard itself. Answers arrive
// through callbacks called from Poll() on the main thread, never from inside the call that asked.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct LeaderboardEntry {
    int rank = 0;  // 1 for the best score; equal scores share a rank
    std::string playerName;
    std::int64_t score = 0;
    bool isLocalPlayer = false;
    bool operator==(const LeaderboardEntry&) const = default;
};

struct LeaderboardResult {
    bool ok = false;
    std::string error;                      // why not, when !ok
    std::vector<LeaderboardEntry> entries;  // best first
    // For the player, over the entries: the board shown is not the one asked for (the online board
    // could not be reached, so this device's scores stand in). Empty when there is nothing to say.
    std::string notice;
};

class GamesService {
public:
    virtual ~GamesService() = default;
    // `silent`: without a sign-in prompt. The callback gets the success flag.
    virtual void SignIn(bool silent, std::function<void(bool signedIn)> onResult) = 0;
    virtual bool IsSignedIn() const = 0;
    // The service keeps the better of this and what it has; only signed-in players post.
    virtual void ReportScore(std::string_view leaderboardId, std::int64_t score) = 0;
    // The leaderboard screen: the entries for the game to draw.
    virtual void ShowLeaderboard(std::string_view leaderboardId,
                                 std::function<void(const LeaderboardResult&)> onResult) = 0;
    virtual void Poll() = 0;
};

}  // namespace platform
