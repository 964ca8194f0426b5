#pragma once
// Games service for tests: scripted sign-in and leaderboard answers (delivered at the next Poll), and a
// record of every call.
#include <string>
#include <vector>

#include "platform/GamesService.h"

namespace platform {

class FakeGamesService final : public GamesService {
public:
    struct ScorePost {
        std::string leaderboardId;
        std::int64_t score;
        bool signedIn;  // whether the player was signed in when the game posted
        bool operator==(const ScorePost&) const = default;
    };

    void ScriptSignIn(bool success) { signInSucceeds_ = success; }
    void ScriptLeaderboard(LeaderboardResult result) { leaderboard_ = std::move(result); }
    void SetSignedIn(bool signedIn) { signedIn_ = signedIn; }

    void SignIn(bool silent, std::function<void(bool signedIn)> onResult) override;
    bool IsSignedIn() const override { return signedIn_; }
    void ReportScore(std::string_view leaderboardId, std::int64_t score) override;
    void ShowLeaderboard(std::string_view leaderboardId,
                         std::function<void(const LeaderboardResult&)> onResult) override;
    void Poll() override;

    // The `silent` flag of each sign-in, in order.
    const std::vector<bool>& SignIns() const { return signIns_; }
    const std::vector<ScorePost>& ScorePosts() const { return posts_; }
    const std::vector<std::string>& LeaderboardShows() const { return shows_; }

private:
    bool signInSucceeds_ = true;
    bool signedIn_ = false;
    LeaderboardResult leaderboard_{true, {}, {}, {}};
    std::vector<bool> signIns_;
    std::vector<ScorePost> posts_;
    std::vector<std::string> shows_;
    std::vector<std::function<void()>> answers_;
};

}  // namespace platform
