#include "server/Store.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <memory>

#include "server/Sqlite.h"

namespace server {
namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS scores (
  board       TEXT    NOT NULL,
  player_id   TEXT    NOT NULL,
  secret_hash TEXT    NOT NULL,
  name        TEXT    NOT NULL,
  score       INTEGER NOT NULL,
  reached     INTEGER NOT NULL,
  PRIMARY KEY (board, player_id)
);
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, reached);
CREATE TABLE IF NOT EXISTS feedback (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  received TEXT    NOT NULL,
  message  TEXT    NOT NULL,
  contact  TEXT    NOT NULL
);
)";

}  // namespace

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xf]);
    }
    return hex;
}

bool Store::Open(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(mutex_);
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // A score the server has acknowledged survives a crash or a power cut.
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) || !Exec(kSchema, error)) {
        error = file.string() + ": " + error;
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

Store::~Store() { sqlite3_close(db_); }

bool Store::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : "unknown database error";
    sqlite3_free(message);
    return false;
}

std::string Store::LastError() const { return db_ ? sqlite3_errmsg(db_) : "the database is not open"; }

PostOutcome Store::PostScore(std::string_view board, std::string_view playerId, std::string_view secret,
                             std::string_view name, std::int64_t score) {
    std::lock_guard lock(mutex_);
    PostOutcome out;
    if (!db_) {
        out.error = LastError();
        return out;
    }
    std::string error;
    if (!Exec("BEGIN IMMEDIATE", error)) {
        out.error = error;
        return out;
    }
    auto fail = [&](std::string why) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        out.kind = PostOutcome::Kind::Failed;
        out.error = std::move(why);
        return out;
    };
    const std::string hash = Sha256Hex(secret);
    Statement find(db_, "SELECT secret_hash, score FROM scores WHERE board = ?1 AND player_id = ?2");
    if (!find.Ok()) return fail(LastError());
    find.Bind(1, board).Bind(2, playerId);
    const int found = find.Step();
    if (found != SQLITE_ROW && found != SQLITE_DONE) return fail(LastError());
    const std::string storedHash = found == SQLITE_ROW ? find.Text(0) : std::string();
    const std::int64_t previous = found == SQLITE_ROW ? find.Int(1) : 0;
    find.Reset();
    // `reached` orders equal scores: whoever got there first stays ahead.
    Statement next(db_, "SELECT COALESCE(MAX(reached), 0) + 1 FROM scores");
    if (!next.Ok() || next.Step() != SQLITE_ROW) return fail(LastError());
    const std::int64_t reached = next.Int(0);
    next.Reset();
    if (found == SQLITE_DONE) {
        Statement insert(db_,
                         "INSERT INTO scores (board, player_id, secret_hash, name, score, reached) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        if (!insert.Ok()) return fail(LastError());
        insert.Bind(1, board).Bind(2, playerId).Bind(3, hash).Bind(4, name).Bind(5, score).Bind(6, reached);
        if (insert.Step() != SQLITE_DONE) return fail(LastError());
        out.kind = PostOutcome::Kind::Stored;
        out.best = score;
    } else {
        if (storedHash != hash) {
            std::string ignored;
            Exec("ROLLBACK", ignored);
            out.kind = PostOutcome::Kind::WrongSecret;
            return out;
        }
        const bool better = score > previous;
        Statement update(db_, better ? "UPDATE scores SET name = ?3, score = ?4, reached = ?5 WHERE board = ?1 AND player_id = ?2"
                                     : "UPDATE scores SET name = ?3 WHERE board = ?1 AND player_id = ?2");
        if (!update.Ok()) return fail(LastError());
        update.Bind(1, board).Bind(2, playerId).Bind(3, name);
        if (better) update.Bind(4, score).Bind(5, reached);
        if (update.Step() != SQLITE_DONE) return fail(LastError());
        out.kind = better ? PostOutcome::Kind::Stored : PostOutcome::Kind::Kept;
        out.best = better ? score : previous;
    }
    Statement rank(db_, "SELECT COUNT(*) + 1 FROM scores WHERE board = ?1 AND score > ?2");
    if (!rank.Ok()) return fail(LastError());
    rank.Bind(1, board).Bind(2, out.best);
    if (rank.Step() != SQLITE_ROW) return fail(LastError());
    out.rank = static_cast<int>(rank.Int(0));
    rank.Reset();
    if (!Exec("COMMIT", error)) return fail(error);
    return out;
}

bool Store::Top(std::string_view board, int limit, std::vector<RankedScore>& out, std::string& error) {
    std::lock_guard lock(mutex_);
    out.clear();
    Statement top(db_,
                  "SELECT RANK() OVER (ORDER BY score DESC), player_id, name, score FROM scores "
                  "WHERE board = ?1 ORDER BY score DESC, reached ASC LIMIT ?2");
    if (!db_ || !top.Ok()) {
        error = LastError();
        return false;
    }
    top.Bind(1, board).Bind(2, static_cast<std::int64_t>(limit));
    int step = 0;
    while ((step = top.Step()) == SQLITE_ROW) {
        out.push_back({static_cast<int>(top.Int(0)), top.Text(1), top.Text(2), top.Int(3)});
    }
    if (step != SQLITE_DONE) {
        error = LastError();
        return false;
    }
    return true;
}

bool Store::Player(std::string_view board, std::string_view playerId, std::optional<RankedScore>& out, std::string& error) {
    std::lock_guard lock(mutex_);
    out.reset();
    Statement player(db_,
                     "SELECT (SELECT COUNT(*) + 1 FROM scores AS better WHERE better.board = s.board AND better.score > s.score), "
                     "s.player_id, s.name, s.score FROM scores AS s WHERE s.board = ?1 AND s.player_id = ?2");
    if (!db_ || !player.Ok()) {
        error = LastError();
        return false;
    }
    player.Bind(1, board).Bind(2, playerId);
    const int step = player.Step();
    if (step == SQLITE_ROW) {
        out = RankedScore{static_cast<int>(player.Int(0)), player.Text(1), player.Text(2), player.Int(3)};
        return true;
    }
    if (step == SQLITE_DONE) return true;
    error = LastError();
    return false;
}

bool Store::AddFeedback(std::string_view message, std::string_view contact, std::string& error, std::int64_t* id) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO feedback (received, message, contact) VALUES (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), ?1, ?2)");
    if (!db_ || !insert.Ok()) {
        error = LastError();
        return false;
    }
    insert.Bind(1, message).Bind(2, contact);
    if (insert.Step() != SQLITE_DONE) {
        error = LastError();
        return false;
    }
    if (id) *id = sqlite3_last_insert_rowid(db_);
    return true;
}

bool Store::AllFeedback(std::vector<Feedback>& out, std::string& error) {
    std::lock_guard lock(mutex_);
    out.clear();
    Statement all(db_, "SELECT id, received, message, contact FROM feedback ORDER BY id");
    if (!db_ || !all.Ok()) {
        error = LastError();
        return false;
    }
    int step = 0;
    while ((step = all.Step()) == SQLITE_ROW) out.push_back({all.Int(0), all.Text(1), all.Text(2), all.Text(3)});
    if (step != SQLITE_DONE) {
        error = LastError();
        return false;
    }
    return true;
}

}  // namespace server
