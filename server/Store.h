#pragma once
// The server's only state: the online leaderboards, the players' identities, the feedback messages
// and the analytics events (EventStore), in one SQLite file in the data folder or in a PostgreSQL
// database that any number of servers share. One schema and one set of migrations serve both
// (server/Database.h). Every statement is prepared with bound values; nothing a client sends
// becomes SQL text. Requests run side by side, each on a connection of its own from a pool: readers
// never wait; on SQLite writers take turns, on PostgreSQL only one player's posts do. Reads and
// posts cost the same on a board of a hundred players and of a million: the top is read in index
// order, and a rank is summed from how many players hold each higher score, not counted player by
// player.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Database.h"

namespace server {

struct RankedScore {
    int rank = 0;  // 1 for the best score; equal scores share a rank
    std::string playerId;
    std::string name;
    std::int64_t score = 0;
    std::int64_t replay = 0;  // the kept replay of the round that reached the score (0: none)
};

struct PostOutcome {
    enum class Kind { Stored, Kept, WrongSecret, Failed };
    Kind kind = Kind::Failed;
    std::int64_t best = 0;  // the player's best after the post
    int rank = 0;
    std::int64_t replay = 0;  // Stored with a replay: its number
    std::string error;  // for Failed
};

class Store {
public:
    static constexpr const char* kFileName = "flapstrike-server.sqlite3";

    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens or creates the SQLite file and brings its schema up to this server's; false with `error`
    // set when it cannot be used (also when it is of a newer server's schema).
    bool Open(const std::filesystem::path& file, std::string& error);
    // The same for a PostgreSQL database (a postgresql:// address) that other servers may share.
    bool OpenPostgres(const std::string& url, std::string& error);
    // The schema steps this server knows; a store that has taken them all is of this version.
    static int SchemaVersion();
    // Takes the schema steps up to `version` that the store has not taken (tests build the store
    // an older server left this way).
    static bool Migrate(Connection& c, int version, std::string& error);
    // The store answers a query (for health checks).
    bool Reachable(std::string& error);

    // Keeps the better of `score` and the player's best. A player is known by an identifier and
    // proves it with a secret: the first post to any board records a hash of the secret, and later
    // posts to every board must match it.
    // `replay`, the checked recording of the round as base64 (the form the game posts it in, which
    // both databases hold as text), is kept with a score that is stored and goes with the one it betters.
    PostOutcome PostScore(std::string_view board, std::string_view playerId, std::string_view secret,
                          std::string_view name, std::int64_t score, std::string_view replay = {});
    // The replay kept under `id`, as base64; `found` false when there is none (its score was bettered).
    bool Replay(std::int64_t id, std::string& replay, bool& found, std::string& error);
    // Best first; equal scores in the order they were reached.
    bool Top(std::string_view board, int limit, std::vector<RankedScore>& out, std::string& error);
    // Empty when the player has no score on that board.
    bool Player(std::string_view board, std::string_view playerId, std::optional<RankedScore>& out, std::string& error);
    // A number that moves on whenever anything on `board` changes (a post, a player's data erased)
    // through any server of the store, so what a server read of the board under one number is
    // still the board while the number stands. Read it before the board.
    bool BoardVersion(std::string_view board, std::int64_t& version, std::string& error);
    // Move the numbers on inside the transaction that changes the board, or every board the player
    // is on, so no server can read the new board under the old number.
    static bool TouchBoard(Connection& c, std::string_view board, std::string_view playerId, std::string& error);
    static bool TouchBoardsOf(Connection& c, std::string_view playerId, std::string& error);

    // `id`, when given, receives the new message's number.
    bool AddFeedback(std::string_view message, std::string_view contact, std::string& error, std::int64_t* id = nullptr);
    struct Feedback {
        std::int64_t id = 0;
        std::string receivedAt;
        std::string message;
        std::string contact;
    };
    bool AllFeedback(std::vector<Feedback>& out, std::string& error);

    // A connection taken from the pool for one call, given back when the call ends (for the other
    // parts of the store, such as the events).
    class Lease {
    public:
        explicit Lease(Store& store) : store_(store), connection_(store.Take()) {}
        ~Lease() { store_.Give(std::move(connection_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() const { return connection_.get(); }
        Connection& operator*() const { return *connection_; }
        explicit operator bool() const { return connection_ != nullptr; }
        // Whether there is a connection; `error` says why not.
        bool Ready(std::string& error) const {
            if (connection_) return true;
            error = "the store is not open";
            return false;
        }

    private:
        Store& store_;
        std::unique_ptr<Connection> connection_;
    };
    // This process's writers queue here before they take the store's own turn (see PostScore).
    std::mutex& WriteTurn() { return writeMutex_; }

private:
    bool OpenWith(std::string location, Dialect dialect, std::string& error);
    std::unique_ptr<Connection> Connect(std::string& error) const;
    std::unique_ptr<Connection> Take();
    void Give(std::unique_ptr<Connection> connection);
    // The next number of the order in which scores were reached, as the one row of `rows`.
    static bool NextReached(Connection& c, SqlRows& rows, std::string& error);
    static bool RankOf(Connection& c, std::string_view board, std::int64_t score, int& rank, std::string& error);

    std::string location_;  // the file or the address; empty until opened
    Dialect dialect_ = Dialect::Sqlite;
    std::mutex mutex_;       // guards idle_ only
    std::mutex writeMutex_;  // on SQLite, one post at a time from this process; reads never take it
    std::vector<std::unique_ptr<Connection>> idle_;
};

// Lower-case hexadecimal SHA-256 of `text`.
std::string Sha256Hex(std::string_view text);
// Whether two secrets' hashes are the same, in a time that does not tell how much of them matched.
bool SameHash(std::string_view a, std::string_view b);

}  // namespace server
