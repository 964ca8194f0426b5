/*
 * Keeps the best score of each player per leaderboard in a local JSON file and, when a server is
 * set up, posts this player's bests and shows the online board. ReportScore updates boards_, saves
 * and then posts, but only after a SignIn has been answered. Requests wait in pending_ with their
 * handlers and immediate answers wait in answers_; Poll runs both, so nothing is reported back
 * without it. A post that fails leaves its replay in unsent_, stored in the same file, and the
 * first sign-in of a run posts the bests again.
 */
#include "platform/LocalGamesService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <system_error>

#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "platform/DataFiles.h"

namespace platform {

namespace {

constexpr std::chrono::milliseconds kBoardTimeout{5000};
// A post with its round's replay waits for the server's check (its time-out is 30 s) and its queue.
constexpr std::chrono::milliseconds kCheckedPostTimeout{60000};
constexpr std::size_t kMaxBoardBytes = 256 * 1024;

// The server takes these characters in a leaderboard's address and no others.
bool IsOnlineBoardId(std::string_view id) {
    // PostOnline and ShowOnline put the identifier into the address unescaped, so this check has
    // to come before either builds one.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        // Written as ranges because std::isalnum depends on the locale and is undefined for
        // negative char values.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}


}  // namespace

// Loads the stored scores at once. `http` and a passed `identity` are not owned and must outlive
// this object; without an identity it creates its own in the same directory.
LocalGamesService::LocalGamesService(std::filesystem::path dataDirectory, std::string playerName, std::string webServer,
                                     HttpClient* http, PlayerIdentity* identity)
    : file_(dataDirectory / kFileName),
      playerName_(std::move(playerName)),
      webServer_(std::move(webServer)),
      http_(http),
      ownIdentity_(identity ? nullptr : std::make_unique<PlayerIdentity>(dataDirectory)),
      identity_(identity ? identity : ownIdentity_.get()) {
    // The name is the key of this player's scores in boards_. Scores stored under another name are
    // still listed, but are not posted or marked as the local player's.
    if (playerName_.empty()) playerName_ = "Player";
    while (!webServer_.empty() && webServer_.back() == '/') webServer_.pop_back();
    Load();
}

// Copies the identity into playerId_ and playerSecret_. Code that sends either must call this
// first and stop when it returns false.
bool LocalGamesService::EnsurePlayer() {
    if (!identity_->Ensure("scores")) return false;
    playerId_ = identity_->Id();
    playerSecret_ = identity_->Secret();
    return true;
}

// Starts the post and returns; the outcome is handled in Poll. The local score does not depend on
// it, as ReportScore has dealt with the file before calling this.
void LocalGamesService::PostOnline(const std::string& leaderboardId, std::int64_t score) {
    if (!IsOnline()) return;
    if (!IsOnlineBoardId(leaderboardId)) {
        engine::Log::Warning("Score not posted online: the leaderboard identifier \"" + leaderboardId +
                             "\" is not one the server takes (letters, digits, '_', '-', '.')");
        return;
    }
    if (!EnsurePlayer()) return;
    nlohmann::json body = {{"playerId", playerId_}, {"secret", playerSecret_}, {"name", playerName_}, {"score", score}};
    HttpGetOptions options;
    options.timeout = kBoardTimeout;
    options.maxBodyBytes = 4096;
    std::string replay;
    // The replay of the current round comes first. Failing that, one kept from an earlier failed
    // post is used, but only for exactly the same score: a stored replay for 900 is not sent with
    // a score of 1200.
    if (const std::string round = roundReplays_ ? roundReplays_(score) : std::string(); !round.empty()) {
        // Raw replay bytes need not be valid UTF-8, which JSON text requires. What unsent_ holds
        // is already Base64 and is not encoded again.
        replay = engine::ToBase64(round);
    } else if (const auto unsent = unsent_.find(leaderboardId); unsent != unsent_.end() && unsent->second.score == score) {
        replay = unsent->second.replay;
    }
    if (!replay.empty()) {
        body["replay"] = replay;
        // The server plays the round through before it answers.
        options.timeout = kCheckedPostTimeout;
    }
    HttpRequest request = http_->Post(webServer_ + "/leaderboards/" + leaderboardId + "/scores",
                                      body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json", options);
    // The handler runs in a later Poll, so it holds its own copies of the identifier, score and
    // replay.
    pending_.push_back({std::move(request), [this, leaderboardId, score, replay = std::move(replay)](const HttpResponse& r) {
                            // 422: the server played the round and does not take the score, and
                            // sending it again would change nothing.
                            const bool settled = r.Ok() || r.status == 422;
                            if (settled) {
                                // A settled post clears the stored replay only if that belongs to
                                // the same or a lower score. If 900 is settled while the replay
                                // for 1200 is still unsent, the latter stays.
                                if (const auto it = unsent_.find(leaderboardId); it != unsent_.end() && it->second.score <= score) {
                                    unsent_.erase(it);
                                    Save();
                                }
                            } else if (!replay.empty()) {
                                // Saved with its score, so that PostOnline can find it after a
                                // restart. A post without a replay needs no entry, because the
                                // sign-in takes the scores from boards_.
                                unsent_[leaderboardId] = {score, replay};
                                Save();
                            }
                            if (r.Ok()) return;
                            if (settled) {
                                engine::Log::Warning("Score " + std::to_string(score) + " refused by the online leaderboard " +
                                                     leaderboardId + " (" + ServerErrorOf(r) + ")");
                                return;
                            }
                            // The local file still has the score (and its round's replay); the next
                            // sign-in sends it again.
                            engine::Log::Warning("Score not posted to the online leaderboard " + leaderboardId + " (" +
                                                 ServerErrorOf(r) + "); it is sent again at the next start");
                        }});
}

// Starts one request per board on which this player has a score; the scores of other names in the
// file are skipped.
void LocalGamesService::PostEveryBest() {
    auto board = boards_.begin();
    for (; board != boards_.end(); ++board) {
        auto mine = board->second.find(playerName_);
        if (mine != board->second.end()) PostOnline(board->first, mine->second);
    }
}

// Asks the server for a board and passes the result to onResult from Poll. A bad identifier or a
// missing identity gives an error result, while a failed or unusable answer falls back to the
// local board.
void LocalGamesService::ShowOnline(std::string_view leaderboardId, std::function<void(const LeaderboardResult&)> onResult) {
    // Even failures known at once go through answers_, so the caller is not called back from
    // inside its own call.
    auto answer = [this, onResult](LeaderboardResult result) {
        answers_.push_back([result = std::move(result), onResult] {
            if (onResult) onResult(result);
        });
    };
    LeaderboardResult failed;
    if (!IsOnlineBoardId(leaderboardId)) {
        failed.error = "the leaderboard identifier is not one the server takes";
        return answer(std::move(failed));
    }
    if (!EnsurePlayer()) {
        failed.error = "no player identity for the online leaderboard";
        return answer(std::move(failed));
    }
    HttpGetOptions options;
    options.timeout = kBoardTimeout;
    options.maxBodyBytes = kMaxBoardBytes;
    HttpRequest request = http_->Get(webServer_ + "/leaderboards/" + std::string(leaderboardId) + "?player=" + playerId_, options);
    pending_.push_back({std::move(request), [this, onResult, id = std::string(leaderboardId)](const HttpResponse& r) {
                            LeaderboardResult result;
                            // Parsing without exceptions turns bad text into a discarded value,
                            // which the is_object test below rejects.
                            nlohmann::json body = r.Ok() ? nlohmann::json::parse(r.body, nullptr, false) : nlohmann::json();
                            if (!r.Ok() || !body.is_object() || !body.contains("entries") || !body["entries"].is_array()) {
                                // The player gets this device's board and one plain sentence; the
                                // details are for the log.
                                engine::Log::Info("The online leaderboard did not answer (" +
                                                  (r.Ok() ? std::string("not a leaderboard") : ServerErrorOf(r)) + ")");
                                // Entries needs a signed-in player; ShowLeaderboard checks that
                                // before it comes here.
                                LeaderboardResult local = Entries(id);
                                local.notice = "Offline: the scores on this device";
                                if (onResult) onResult(local);
                                return;
                            }
                            // Checks the fields and their types before reading them, since reading
                            // a wrong type would throw. Used for the listed entries and for the
                            // player's own.
                            auto entry = [this](const nlohmann::json& e, LeaderboardEntry& out) {
                                if (!e.is_object() || !e.contains("rank") || !e["rank"].is_number_integer() ||
                                    !e.contains("name") || !e["name"].is_string() || !e.contains("score") ||
                                    !e["score"].is_number_integer()) {
                                    return false;
                                }
                                out.rank = e["rank"].get<int>();
                                out.playerName = e["name"].get<std::string>();
                                out.score = e["score"].get<std::int64_t>();
                                // Compared by identifier, because two players may have the same
                                // name.
                                out.isLocalPlayer = e.contains("playerId") && e["playerId"] == playerId_;
                                return true;
                            };
                            result.ok = true;
                            bool listed = false;
                            for (const auto& e : body["entries"]) {
                                LeaderboardEntry out;
                                // One malformed entry is left out and the rest of the board is
                                // still shown.
                                if (!entry(e, out)) continue;
                                listed |= out.isLocalPlayer;
                                result.entries.push_back(std::move(out));
                            }
                            // A player outside the top of the board still sees their own rank, last.
                            LeaderboardEntry own;
                            // With ten entries listed and the player at rank 57, the result has
                            // eleven entries, the last with rank 57.
                            if (!listed && body.contains("player") && entry(body["player"], own)) result.entries.push_back(own);
                            if (onResult) onResult(result);
                        }});
}

// Fills boards_ and unsent_ from the file. A missing file is the normal first start and gives no
// warning. Damage in the leaderboards part rejects the whole file, while a bad entry under
// "unsent" is merely skipped.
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
                // is_number_integer also accepts unsigned values above the int64 range. Without
                // the last test 9223372036854775808 would turn into a large negative score.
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
                // A player listed twice on a board keeps the higher score: 300 and 500 give 500.
                if (!added) it->second = std::max(it->second, score);
            }
        }
    }
    // The key is optional, as Save writes it only when there are replays to keep.
    if (!damaged && root.contains("unsent") && root["unsent"].is_object()) {
        for (const auto& [id, entry] : root["unsent"].items()) {
            if (entry.is_object() && entry.contains("score") && entry["score"].is_number_integer() && entry.contains("replay") &&
                entry["replay"].is_string()) {
                unsent_[id] = {entry["score"].get<std::int64_t>(), entry["replay"].get<std::string>()};
            }
        }
    }
    if (!damaged) return;
    // Entries read before the damage was found are discarded too, so the game does not go on with
    // half a board.
    boards_.clear();
    // Moved away before the next Save, which would otherwise replace the damaged file and the
    // scores still readable in it.
    const MovedAside moved = MoveAside(file_, "damaged", kDamagedCopiesKept);
    engine::Log::Warning("Leaderboards file " + file_.string() + " is damaged; starting empty" +
                         (moved.ok ? ", old file kept as " + moved.copy.string()
                                   : " (could not move it aside: " + moved.error + ")"));
}

// Writes the complete state, boards and unsent replays, in one go. ReportScore uses the result to
// decide whether the change in memory may stand.
bool LocalGamesService::Save() {
    nlohmann::json boards = nlohmann::json::object();
    for (const auto& [id, players] : boards_) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [player, score] : players) list.push_back({{"player", player}, {"score", score}});
        boards[id] = std::move(list);
    }
    nlohmann::json root = {{"version", 1}, {"leaderboards", std::move(boards)}};
    // Indexing creates the "unsent" object with the first entry, so the key is absent when there
    // is none.
    for (const auto& [id, unsent] : unsent_) root["unsent"][id] = {{"score", unsent.score}, {"replay", unsent.replay}};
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
        // Later sign-ins in the same run still get their answer but do not post the scores again.
        const bool first = !signedIn_;
        signedIn_ = true;
        // Whatever an earlier launch could not send goes now; the server keeps the better score.
        if (first) PostEveryBest();
        if (onResult) onResult(true);
    });
}

// Keeps a score only if it beats the player's stored best or is the first on that board; an equal
// or lower one is neither saved nor posted. A failed save undoes the change in memory, but the
// score is still posted online.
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
    // emplace leaves an existing score alone, so `it` still shows the old best for the comparison.
    auto [it, added] = board->second.emplace(playerName_, score);
    if (!added) {
        if (score <= it->second) return;
        std::int64_t previous = it->second;
        it->second = score;
        if (!Save()) it->second = previous;  // keep memory and file telling the same story
        PostOnline(board->first, score);
        return;
    }
    // Only the player's entry is removed. The board stays, so board->first is still valid for the
    // post below.
    if (!Save()) board->second.erase(it);
    PostOnline(board->first, score);
}

// Builds the board from memory, highest score first. A board without scores is a success with no
// entries; not being signed in or an empty identifier is an error.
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
        // The rank 0 is a placeholder until the list is sorted.
        result.entries.push_back({0, player, score, player == playerName_});
    }
    // The map yields players in name order, and the stable sort keeps that order among equal
    // scores.
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
    for (std::size_t i = 0; i < result.entries.size(); ++i) {
        // Equal scores share a rank and the next one skips ahead: 90, 80, 80, 70 are ranked 1, 2,
        // 2, 4.
        bool tie = i > 0 && result.entries[i].score == result.entries[i - 1].score;
        result.entries[i].rank = tie ? result.entries[i - 1].rank : static_cast<int>(i) + 1;
    }
    return result;
}

void LocalGamesService::ShowLeaderboard(std::string_view leaderboardId,
                                        std::function<void(const LeaderboardResult&)> onResult) {
    if (signedIn_ && IsOnline()) return ShowOnline(leaderboardId, std::move(onResult));
    // The entries are taken now and not at the Poll, so a score reported in between does not
    // appear. Without a sign-in this delivers the error from Entries.
    answers_.push_back([result = Entries(leaderboardId), onResult = std::move(onResult)] {
        if (onResult) onResult(result);
    });
}

// Runs the handlers of finished requests first and then the waiting answers, so an answer queued
// by such a handler is still delivered in the same call.
void LocalGamesService::Poll() {
    if (!pending_.empty()) {
        // Finished requests are moved out before their handlers run. A handler may call back into
        // code that starts another request, and growing pending_ during the loop would invalidate
        // the iterator.
        std::vector<Pending> done;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (!it->request.IsDone()) {
                ++it;
                continue;
            }
            done.push_back(std::move(*it));
            it = pending_.erase(it);
        }
        for (Pending& p : done) p.onDone(p.request.Response());
    }
    if (answers_.empty()) return;
    std::vector<std::function<void()>> due;
    // Swapped out for the same reason; answers added by these callbacks wait for the next Poll.
    due.swap(answers_);
    for (auto& answer : due) answer();
}

}  // namespace platform
