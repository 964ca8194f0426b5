#pragma once
// The analytics side of the server's store: the players' identities, their events, the daily figures
// the dashboard draws, the short-lived personal-data access tokens, and the erasure of everything
// held for one player. Its tables are the leaderboard store's (their schema steps are Store's), it
// works on the store's connections, and it reads and erases that player's scores and feedback
// there too, so it holds nothing of its own that another server of the same store would need.
// Plain SQL with bound values throughout.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Events.h"

namespace server {

class Connection;
class Store;

class EventStore {
public:
    explicit EventStore(Store& store) : store_(store) {}

    enum class Proof { Matches, Unknown, WrongSecret, Failed };
    // Whether `secret` is the one this identifier was first seen with (by the events or the
    // leaderboard); Unknown when the server has never seen the identifier.
    Proof CheckSecret(std::string_view playerId, std::string_view secret, std::string& error);

    struct AddOutcome {
        enum class Kind { Stored, WrongSecret, RateLimited, Failed };
        Kind kind = Kind::Failed;
        int stored = 0;
        int duplicates = 0;  // already held: a batch sent again after a lost answer
        int retryAfterSeconds = 0;
        std::string error;
    };
    // Stores the events under the identity (claimed by this secret when new), once each by uid,
    // within the hourly limits, and adds them to the daily figures; `dropped` is what the device
    // had to throw away for room.
    AddOutcome AddEvents(std::string_view playerId, std::string_view secret, const std::vector<ValidEvent>& events,
                         std::int64_t dropped, std::int64_t now, const EventLimits& limits);

    struct Held {
        struct Score {
            std::string board;
            std::string name;
            std::int64_t score = 0;
        };
        struct Feedback {
            std::string received;
            std::string message;
            std::string contact;
        };
        std::string firstSeen;  // when the identity was first stored ("" when it never was)
        std::vector<Score> scores;
        std::vector<Feedback> feedback;
        std::vector<ValidEvent> events;  // oldest first
        std::map<std::string, std::int64_t> eventCounts;
        std::int64_t droppedReported = 0;
        bool Empty() const { return firstSeen.empty() && scores.empty() && feedback.empty() && events.empty() && droppedReported == 0; }
    };
    bool Holdings(std::string_view playerId, Held& out, std::string& error);
    // Everything held for the identifier, from every table and every board, in one transaction; its
    // events leave the daily figures too.
    bool Erase(std::string_view playerId, std::string& error);

    // A random token (64 hexadecimal characters) for `playerId`, of `kind` ("access", "session"),
    // valid for `ttlSeconds`; only its hash is stored.
    bool IssueToken(std::string_view playerId, std::string_view kind, std::int64_t now, std::int64_t ttlSeconds,
                    std::string& token, std::string& error);
    // The identifier a live token of `kind` stands for; `consume` spends it.
    std::optional<std::string> RedeemToken(std::string_view token, std::string_view kind, std::int64_t now, bool consume);
    void DropTokens(std::string_view playerId);
    // Marks a stored feedback message as the player's.
    bool TieFeedback(std::string_view playerId, std::int64_t feedbackId);

    // The summed figures of [fromDay, toDay] (days since 1970): per day for rounds and players, and
    // per metric and bucket over the whole period.
    struct Figures {
        std::map<std::int64_t, std::int64_t> roundsByDay;
        std::map<std::int64_t, std::int64_t> playersByDay;
        std::map<std::string, std::map<std::string, std::int64_t>> totals;  // metric -> bucket -> n
    };
    bool ReadFigures(std::int64_t fromDay, std::int64_t toDay, Figures& out, std::string& error);

    // Deletes the events, figures and player-days of days before `firstKeptDay`; the count of events.
    bool DeleteBefore(std::int64_t firstKeptDay, std::int64_t& deleted, std::string& error);

    // For the generator of test stores: many players' events in one transaction, no limits.
    bool BulkAdd(const std::vector<std::pair<std::string, ValidEvent>>& events, std::string& error);

private:
    Store& store_;
};

}  // namespace server
