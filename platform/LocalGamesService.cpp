#include "platform/LocalGamesService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <system_error>

#include "engine/base/Log.h"
#include "platform/DataFiles.h"

namespace platform {

LocalGamesService::LocalGamesService(std::filesystem::path dataDirectory, std::string playerName)
    : file_(std::move(dataDirectory) / kFileName), playerName_(std::move(playerName)) {
    if (playerName_.empty()) playerName_ = "Player";
    Load();
}

void LocalGamesService::Load() {
    std::string text;
    std::string error;
    switch (ReadTextFile(file_, text, error)) {
        case ReadStatus::Missing:
            return;
        case ReadStatus::Failed:
            engine::Log::Warning("Leaderboards unreadable: " + error);
            return;
        case ReadStatus::Ok:
            break;
    }
    nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    const nlohmann::json* boards = nullptr;
    if (root.is_object() && root.contains("leaderboards") && root["leaderboards"].is_object()) {
        boards = &root["leaderboards"];
    }
    bool damaged = boards == nullptr;
    if (boards) {
        for (const auto& [id, players] : boards->items()) {
            if (!players.is_array()) {
                damaged = true;
                continue;
            }
            for (const auto& entry : players) {
                if (!entry.is_object() || !entry.contains("player") || !entry["player"].is_string() ||
                    !entry.contains("score") || !entry["score"].is_number_integer() ||
                    (entry["score"].is_number_unsigned() &&
                     entry["score"].get<std::uint64_t>() >
                         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
                    damaged = true;
                    continue;
                }
                auto score = entry["score"].get<std::int64_t>();
                auto [it, added] = boards_[id].emplace(entry["player"].get<std::string>(), score);
                if (!added) it->second = std::max(it->second, score);
            }
        }
    }
    if (!damaged) return;
    boards_.clear();
    std::filesystem::path aside = file_;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    engine::Log::Warning("Leaderboards file " + file_.string() + " is damaged; starting empty" +
                         (ec ? " (could not move it aside: " + ec.message() + ")" : ", old file kept as " + aside.string()));
}

bool LocalGamesService::Save() {
    nlohmann::json boards = nlohmann::json::object();
    for (const auto& [id, players] : boards_) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [player, score] : players) list.push_back({{"player", player}, {"score", score}});
        boards[id] = std::move(list);
    }
    nlohmann::json root = {{"version", 1}, {"leaderboards", std::move(boards)}};
    std::string error;
    if (!WriteFileAtomically(file_, root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), error)) {
        engine::Log::Warning("Leaderboard score not stored: " + error);
        return false;
    }
    return true;
}

void LocalGamesService::SignIn(bool /*silent*/, std::function<void(bool)> onResult) {
    // Answered at the next Poll like a real service, so callers cannot come to rely on a same-call answer.
    answers_.push_back([this, onResult = std::move(onResult)] {
        signedIn_ = true;
        if (onResult) onResult(true);
    });
}

void LocalGamesService::ReportScore(std::string_view leaderboardId, std::int64_t score) {
    if (leaderboardId.empty()) {
        engine::Log::Warning("Score not posted: no leaderboard identifier");
        return;
    }
    if (!signedIn_) {
        engine::Log::Info("Score not posted: not signed in to the games service");
        return;
    }
    auto board = boards_.find(leaderboardId);
    if (board == boards_.end()) board = boards_.emplace(std::string(leaderboardId), std::map<std::string, std::int64_t>{}).first;
    auto [it, added] = board->second.emplace(playerName_, score);
    if (!added) {
        if (score <= it->second) return;
        std::int64_t previous = it->second;
        it->second = score;
        if (!Save()) it->second = previous;  // keep memory and file telling the same story
        return;
    }
    if (!Save()) board->second.erase(it);
}

LeaderboardResult LocalGamesService::Entries(std::string_view leaderboardId) const {
    LeaderboardResult result;
    if (!signedIn_) {
        result.error = "not signed in to the games service";
        return result;
    }
    if (leaderboardId.empty()) {
        result.error = "no leaderboard identifier";
        return result;
    }
    result.ok = true;
    auto board = boards_.find(leaderboardId);
    if (board == boards_.end()) return result;
    for (const auto& [player, score] : board->second) {
        result.entries.push_back({0, player, score, player == playerName_});
    }
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
    for (std::size_t i = 0; i < result.entries.size(); ++i) {
        bool tie = i > 0 && result.entries[i].score == result.entries[i - 1].score;
        result.entries[i].rank = tie ? result.entries[i - 1].rank : static_cast<int>(i) + 1;
    }
    return result;
}

void LocalGamesService::ShowLeaderboard(std::string_view leaderboardId,
                                        std::function<void(const LeaderboardResult&)> onResult) {
    answers_.push_back([result = Entries(leaderboardId), onResult = std::move(onResult)] {
        if (onResult) onResult(result);
    });
}

void LocalGamesService::Poll() {
    if (answers_.empty()) return;
    std::vector<std::function<void()>> due;
    due.swap(answers_);
    for (auto& answer : due) answer();
}

}  // namespace platform
