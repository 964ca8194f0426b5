/*
 * Records calls at once but defers their answers as closures that Poll() runs in call order. Each
 * closure captures the scripted result when the call is made, so changing the script afterwards
 * affects only later calls.
 */
#include "platform/fakes/FakeGamesService.h"

namespace platform {

void FakeGamesService::SignIn(bool silent, std::function<void(bool)> onResult) {
    signIns_.push_back(silent);
    answers_.push_back([this, success = signInSucceeds_, onResult = std::move(onResult)] {
        // The signed-in state changes only when Poll() runs this, so a score posted between
        // SignIn() and Poll() is recorded with the earlier state.
        signedIn_ = success;
        if (onResult) onResult(success);
    });
}

void FakeGamesService::ReportScore(std::string_view leaderboardId, std::int64_t score) {
    posts_.push_back({std::string(leaderboardId), score, signedIn_});
}

void FakeGamesService::ShowLeaderboard(std::string_view leaderboardId,
                                       std::function<void(const LeaderboardResult&)> onResult) {
    shows_.emplace_back(leaderboardId);
    answers_.push_back([result = leaderboard_, onResult = std::move(onResult)] {
        if (onResult) onResult(result);
    });
}

void FakeGamesService::Poll() {
    if (answers_.empty()) return;
    std::vector<std::function<void()>> due;
    // Calls made from a callback queue for the next Poll().
    due.swap(answers_);
    for (auto& answer : due) answer();
}

}  // namespace platform
