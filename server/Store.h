#pragma once
// The server's only state: the online leaderboards and the feedback messages, in one SQLite file.
// Every statement is prepared with bound values; nothing a client sends becomes SQL text. One mutex
// serialises the connection, which the request threads share.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace server {

struct RankedScore {
    int rank = 0;  // 1 for the best score; equal scores share a rank
    std::string playerId;
    std::string name;
    std::int64_t score = 0;
};

struct PostOutcome {
    enum class Kind { Stored, Kept, WrongSecret, Failed };
    Kind kind = Kind::Failed;
    std::int64_t best = 0;  // the player's best after the post
    int rank = 0;
    std::string error;  // for Failed
};

class Store {
public:
    static constexpr const char* kFileName = "flapstrike-server.sqlite3";

    // Opens or creates the database; false with `error` set when it cannot be used.
    bool Open(const std::filesystem::path& file, std::string& error);
    ~Store();

    // Keeps the better of `score` and the player's best. A player is known by an identifier and
    // proves it with a secret: the first post records a hash of the secret, later ones must match.
    PostOutcome PostScore(std::string_view board, std::string_view playerId, std::string_view secret,
                          std::string_view name, std::int64_t score);
    // Best first; equal scores in the order they were reached.
    bool Top(std::string_view board, int limit, std::vector<RankedScore>& out, std::string& error);
    // Empty when the player has no score on that board.
    bool Player(std::string_view board, std::string_view playerId, std::optional<RankedScore>& out, std::string& error);

    // `id`, when given, receives the new message's number.
    bool AddFeedback(std::string_view message, std::string_view contact, std::string& error, std::int64_t* id = nullptr);
    struct Feedback {
        std::int64_t id = 0;
        std::string receivedAt;
        std::string message;
        std::string contact;
    };
    bool AllFeedback(std::vector<Feedback>& out, std::string& error);

private:
    bool Exec(const char* sql, std::string& error);
    std::string LastError() const;

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

// Lower-case hexadecimal SHA-256 of `text`.
std::string Sha256Hex(std::string_view text);

}  // namespace server
