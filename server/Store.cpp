#include "server/Store.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <map>
#include <memory>

#include "server/Sqlite.h"

namespace server {
namespace {

// The schema, one step a migration. A database records how many steps it has taken, so an old
// one is brought forward in order and a new one is built by the same steps.
constexpr const char* kMigrations[] = {
    // 1: the first store.
    R"(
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
)",
    // 2: one identity per player across boards (the first board a player posted to decides whose
    // it is; rows another secret made under that identity on other boards were never theirs and
    // go); how many players hold each score, so a rank is a sum over the scores above rather than
    // a count of the players above; the order of equal scores from a counter, not a scan.
    R"(
CREATE TABLE IF NOT EXISTS identities (
  player_id   TEXT PRIMARY KEY,
  secret_hash TEXT NOT NULL,
  created     TEXT NOT NULL
);
INSERT INTO identities (player_id, secret_hash, created)
  SELECT s.player_id, s.secret_hash, strftime('%Y-%m-%dT%H:%M:%SZ', 'now') FROM scores AS s
  WHERE s.reached = (SELECT MIN(t.reached) FROM scores AS t WHERE t.player_id = s.player_id)
  ON CONFLICT DO NOTHING;
DELETE FROM scores WHERE secret_hash <> (SELECT i.secret_hash FROM identities AS i WHERE i.player_id = scores.player_id);
ALTER TABLE scores DROP COLUMN secret_hash;
CREATE TABLE score_counts (
  board   TEXT    NOT NULL,
  score   INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY (board, score)
);
INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM scores GROUP BY board, score;
CREATE TABLE counters (
  name  TEXT PRIMARY KEY,
  value INTEGER NOT NULL
);
INSERT INTO counters (name, value) SELECT 'reached', COALESCE(MAX(reached), 0) FROM scores;
)",
    // 3: scores the server has checked. Each score on a board keeps the replay of the round that
    // reached it. The scores from before checks were made are set aside, kept but off the boards.
    R"(
CREATE TABLE replays (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  board     TEXT    NOT NULL,
  player_id TEXT    NOT NULL,
  score     INTEGER NOT NULL,
  bytes     BLOB    NOT NULL,
  checked   TEXT    NOT NULL,
  UNIQUE (board, player_id)
);
CREATE TABLE unchecked_scores AS SELECT board, player_id, name, score, reached FROM scores;
DELETE FROM scores;
DELETE FROM score_counts;
)",
};

std::string ErrorOf(sqlite3* db) { return db ? sqlite3_errmsg(db) : "the database is not open"; }


bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : "unknown database error";
    sqlite3_free(message);
    return false;
}

// Lower-case hexadecimal digest.
std::string Hex(const unsigned char* bytes, unsigned int length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0xf]);
    }
    return hex;
}

}  // namespace

// One connection with its statements prepared once, used by one request at a time.
struct Store::Connection {
    sqlite3* db = nullptr;
    std::map<const char*, sqlite3_stmt*> prepared;

    ~Connection() {
        for (auto& [sql, stmt] : prepared) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    Statement Prepare(const char* sql) {
        auto [it, fresh] = prepared.emplace(sql, nullptr);
        if (fresh && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &it->second, nullptr) != SQLITE_OK) {
            prepared.erase(it);
            return Statement(static_cast<sqlite3_stmt*>(nullptr));
        }
        return Statement(it->second);
    }
};

// A connection taken from the pool for one call, given back when the call ends.
class Store::Lease {
public:
    explicit Lease(Store& store) : store_(store), connection_(store.Take()) {}
    ~Lease() { store_.Give(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() const { return connection_.get(); }
    explicit operator bool() const { return connection_ && connection_->db; }

private:
    Store& store_;
    std::unique_ptr<Connection> connection_;
};

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

Store::Store() = default;
Store::~Store() = default;

std::unique_ptr<Store::Connection> Store::Connect(std::string& error) const {
    auto c = std::make_unique<Connection>();
    if (sqlite3_open_v2(file_.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + file_.string() + ": " + ErrorOf(c->db);
        return nullptr;
    }
    // Writers queue for one another; readers never wait (write-ahead log).
    sqlite3_busy_timeout(c->db, 5000);
    // A score the server has acknowledged survives a crash or a power cut.
    if (!Exec(c->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) {
        error = file_.string() + ": " + error;
        return nullptr;
    }
    return c;
}

std::unique_ptr<Store::Connection> Store::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        if (file_.empty()) return nullptr;
    }
    std::string ignored;
    return Connect(ignored);
}

void Store::Give(std::unique_ptr<Connection> connection) {
    if (!connection) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

bool Store::Open(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    auto c = Connect(error);
    if (!c) {
        file_.clear();
        return false;
    }
    if (!Migrate(*c, error)) {
        error = file.string() + ": " + error;
        file_.clear();
        return false;
    }
    Give(std::move(c));
    return true;
}

int Store::SchemaVersion() const { return static_cast<int>(std::size(kMigrations)); }

bool Store::Migrate(Connection& c, std::string& error) {
    if (!Exec(c.db, "BEGIN IMMEDIATE", error)) return false;
    auto fail = [&] {
        std::string ignored;
        Exec(c.db, "ROLLBACK", ignored);
        return false;
    };
    if (!Exec(c.db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", error)) return fail();
    std::int64_t version = 0;
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(c.db, "SELECT version FROM schema_version", -1, &stmt, nullptr) != SQLITE_OK) {
            error = ErrorOf(c.db);
            return fail();
        }
        bool any = false;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            version = sqlite3_column_int64(stmt, 0);
            any = true;
        }
        sqlite3_finalize(stmt);
        // A store from before versions were kept has the first step's tables: it is redone harmlessly.
        if (!any && !Exec(c.db, "INSERT INTO schema_version (version) VALUES (0)", error)) return fail();
    }
    if (version > SchemaVersion()) {
        error = "the store is of schema " + std::to_string(version) + ", newer than this server's " +
                std::to_string(SchemaVersion()) + "; run a newer flapstrike-server";
        return fail();
    }
    for (auto step = version; step < SchemaVersion(); ++step) {
        if (!Exec(c.db, kMigrations[step], error)) {
            error = "schema step " + std::to_string(step + 1) + ": " + error;
            return fail();
        }
    }
    const std::string record = "UPDATE schema_version SET version = " + std::to_string(SchemaVersion());
    if (!Exec(c.db, record.c_str(), error) || !Exec(c.db, "COMMIT", error)) return fail();
    return true;
}

PostOutcome Store::PostScore(std::string_view board, std::string_view playerId, std::string_view secret,
                             std::string_view name, std::int64_t score, std::string_view replay) {
    PostOutcome out;
    Lease c(*this);
    if (!c) {
        out.error = "the store is not open";
        return out;
    }
    sqlite3* db = c->db;
    std::string error;
    // This server's writers queue here in turn; SQLite's own wait (for other processes) sleeps in
    // growing steps and would let one unlucky post wait seconds behind a stream of others.
    std::lock_guard turn(writeMutex_);
    if (!Exec(db, "BEGIN IMMEDIATE", error)) {
        out.error = error;
        return out;
    }
    auto fail = [&](std::string why) {
        std::string ignored;
        Exec(db, "ROLLBACK", ignored);
        out.kind = PostOutcome::Kind::Failed;
        out.error = std::move(why);
        return out;
    };
    auto step = [&](Statement& s, int want) { return s.Ok() && s.Step() == want; };
    const std::string hash = Sha256Hex(secret);

    // Who the identifier belongs to, on every board.
    {
        Statement owner = c->Prepare("SELECT secret_hash FROM identities WHERE player_id = ?1");
        if (!owner.Ok()) return fail(ErrorOf(db));
        owner.Bind(1, playerId);
        const int found = owner.Step();
        if (found == SQLITE_ROW) {
            if (owner.Text(0) != hash) {
                owner.Reset();
                std::string ignored;
                Exec(db, "ROLLBACK", ignored);
                out.kind = PostOutcome::Kind::WrongSecret;
                return out;
            }
        } else if (found == SQLITE_DONE) {
            owner.Reset();
            Statement claim = c->Prepare("INSERT INTO identities (player_id, secret_hash, created) VALUES (?1, ?2, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");
            if (!claim.Ok()) return fail(ErrorOf(db));
            claim.Bind(1, playerId).Bind(2, hash);
            if (claim.Step() != SQLITE_DONE) return fail(ErrorOf(db));
        } else {
            return fail(ErrorOf(db));
        }
    }

    Statement find = c->Prepare("SELECT score FROM scores WHERE board = ?1 AND player_id = ?2");
    if (!find.Ok()) return fail(ErrorOf(db));
    find.Bind(1, board).Bind(2, playerId);
    const int found = find.Step();
    if (found != SQLITE_ROW && found != SQLITE_DONE) return fail(ErrorOf(db));
    const bool known = found == SQLITE_ROW;
    const std::int64_t previous = known ? find.Int(0) : 0;
    find.Reset();
    const bool better = !known || score > previous;

    if (better) {
        // `reached` orders equal scores: whoever got there first stays ahead.
        Statement next = c->Prepare("UPDATE counters SET value = value + 1 WHERE name = 'reached' RETURNING value");
        if (!step(next, SQLITE_ROW)) return fail(ErrorOf(db));
        const std::int64_t reached = next.Int(0);
        next.Reset();
        Statement write = c->Prepare(
            known ? "UPDATE scores SET name = ?3, score = ?4, reached = ?5 WHERE board = ?1 AND player_id = ?2"
                  : "INSERT INTO scores (board, player_id, name, score, reached) VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!write.Ok()) return fail(ErrorOf(db));
        write.Bind(1, board).Bind(2, playerId).Bind(3, name).Bind(4, score).Bind(5, reached);
        if (write.Step() != SQLITE_DONE) return fail(ErrorOf(db));
        if (known) {
            Statement leave = c->Prepare("UPDATE score_counts SET players = players - 1 WHERE board = ?1 AND score = ?2");
            if (!leave.Ok()) return fail(ErrorOf(db));
            leave.Bind(1, board).Bind(2, previous);
            if (leave.Step() != SQLITE_DONE) return fail(ErrorOf(db));
            Statement empty = c->Prepare("DELETE FROM score_counts WHERE board = ?1 AND score = ?2 AND players <= 0");
            if (!empty.Ok()) return fail(ErrorOf(db));
            empty.Bind(1, board).Bind(2, previous);
            if (empty.Step() != SQLITE_DONE) return fail(ErrorOf(db));
        }
        Statement join = c->Prepare(
            "INSERT INTO score_counts (board, score, players) VALUES (?1, ?2, 1) "
            "ON CONFLICT (board, score) DO UPDATE SET players = players + 1");
        if (!join.Ok()) return fail(ErrorOf(db));
        join.Bind(1, board).Bind(2, score);
        if (join.Step() != SQLITE_DONE) return fail(ErrorOf(db));
        // The bettered score's replay goes with it; the new one gets a number of its own.
        Statement drop = c->Prepare("DELETE FROM replays WHERE board = ?1 AND player_id = ?2");
        if (!drop.Ok()) return fail(ErrorOf(db));
        drop.Bind(1, board).Bind(2, playerId);
        if (drop.Step() != SQLITE_DONE) return fail(ErrorOf(db));
        if (!replay.empty()) {
            Statement keep = c->Prepare(
                "INSERT INTO replays (board, player_id, score, bytes, checked) "
                "VALUES (?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%SZ', 'now')) RETURNING id");
            if (!keep.Ok()) return fail(ErrorOf(db));
            keep.Bind(1, board).Bind(2, playerId).Bind(3, score).BindBlob(4, replay);
            if (keep.Step() != SQLITE_ROW) return fail(ErrorOf(db));
            out.replay = keep.Int(0);
        }
    } else {
        Statement rename = c->Prepare("UPDATE scores SET name = ?3 WHERE board = ?1 AND player_id = ?2");
        if (!rename.Ok()) return fail(ErrorOf(db));
        rename.Bind(1, board).Bind(2, playerId).Bind(3, name);
        if (rename.Step() != SQLITE_DONE) return fail(ErrorOf(db));
    }
    out.kind = better ? PostOutcome::Kind::Stored : PostOutcome::Kind::Kept;
    out.best = better ? score : previous;
    if (!RankOf(*c.operator->(), board, out.best, out.rank, error)) return fail(error);
    if (!Exec(db, "COMMIT", error)) return fail(error);
    return out;
}

bool Store::RankOf(Connection& c, std::string_view board, std::int64_t score, int& rank, std::string& error) {
    Statement above = c.Prepare("SELECT COALESCE(SUM(players), 0) + 1 FROM score_counts WHERE board = ?1 AND score > ?2");
    if (!above.Ok()) {
        error = ErrorOf(c.db);
        return false;
    }
    above.Bind(1, board).Bind(2, score);
    if (above.Step() != SQLITE_ROW) {
        error = ErrorOf(c.db);
        return false;
    }
    rank = static_cast<int>(above.Int(0));
    return true;
}

bool Store::Top(std::string_view board, int limit, std::vector<RankedScore>& out, std::string& error) {
    out.clear();
    Lease c(*this);
    if (!c) {
        error = "the store is not open";
        return false;
    }
    // In the index's order, so only the rows sent are read; equal scores share the rank of the
    // first of them.
    Statement top = c->Prepare(
        "SELECT s.player_id, s.name, s.score, COALESCE(r.id, 0) FROM scores AS s "
        "LEFT JOIN replays AS r ON r.board = s.board AND r.player_id = s.player_id "
        "WHERE s.board = ?1 ORDER BY s.score DESC, s.reached ASC LIMIT ?2");
    if (!top.Ok()) {
        error = ErrorOf(c->db);
        return false;
    }
    top.Bind(1, board).Bind(2, static_cast<std::int64_t>(limit));
    int step = 0;
    while ((step = top.Step()) == SQLITE_ROW) {
        const std::int64_t score = top.Int(2);
        const int position = static_cast<int>(out.size()) + 1;
        const int rank = !out.empty() && out.back().score == score ? out.back().rank : position;
        out.push_back({rank, top.Text(0), top.Text(1), score, top.Int(3)});
    }
    if (step != SQLITE_DONE) {
        error = ErrorOf(c->db);
        return false;
    }
    return true;
}

bool Store::Player(std::string_view board, std::string_view playerId, std::optional<RankedScore>& out, std::string& error) {
    out.reset();
    Lease c(*this);
    if (!c) {
        error = "the store is not open";
        return false;
    }
    // One read transaction, so the rank belongs to the score read.
    if (!Exec(c->db, "BEGIN", error)) return false;
    auto end = [&](bool ok) {
        std::string ignored;
        Exec(c->db, ok ? "COMMIT" : "ROLLBACK", ignored);
        return ok;
    };
    Statement player = c->Prepare(
        "SELECT s.name, s.score, COALESCE(r.id, 0) FROM scores AS s "
        "LEFT JOIN replays AS r ON r.board = s.board AND r.player_id = s.player_id WHERE s.board = ?1 AND s.player_id = ?2");
    if (!player.Ok()) {
        error = ErrorOf(c->db);
        return end(false);
    }
    player.Bind(1, board).Bind(2, playerId);
    const int step = player.Step();
    if (step == SQLITE_DONE) return end(true);
    if (step != SQLITE_ROW) {
        error = ErrorOf(c->db);
        return end(false);
    }
    RankedScore entry{0, std::string(playerId), player.Text(0), player.Int(1), player.Int(2)};
    player.Reset();
    if (!RankOf(*c.operator->(), board, entry.score, entry.rank, error)) return end(false);
    out = std::move(entry);
    return end(true);
}

bool Store::Replay(std::int64_t id, std::string& bytes, bool& found, std::string& error) {
    found = false;
    Lease c(*this);
    if (!c) {
        error = "the store is not open";
        return false;
    }
    Statement read = c->Prepare("SELECT bytes FROM replays WHERE id = ?1");
    if (!read.Ok()) {
        error = ErrorOf(c->db);
        return false;
    }
    read.Bind(1, id);
    const int step = read.Step();
    if (step == SQLITE_ROW) {
        bytes = read.Blob(0);
        found = true;
        return true;
    }
    if (step != SQLITE_DONE) {
        error = ErrorOf(c->db);
        return false;
    }
    return true;
}

bool Store::AddFeedback(std::string_view message, std::string_view contact, std::string& error, std::int64_t* id) {
    Lease c(*this);
    if (!c) {
        error = "the store is not open";
        return false;
    }
    Statement insert =
        c->Prepare("INSERT INTO feedback (received, message, contact) VALUES (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), ?1, ?2)");
    if (!insert.Ok()) {
        error = ErrorOf(c->db);
        return false;
    }
    insert.Bind(1, message).Bind(2, contact);
    if (insert.Step() != SQLITE_DONE) {
        error = ErrorOf(c->db);
        return false;
    }
    if (id) *id = sqlite3_last_insert_rowid(c->db);
    return true;
}

bool Store::AllFeedback(std::vector<Feedback>& out, std::string& error) {
    out.clear();
    Lease c(*this);
    if (!c) {
        error = "the store is not open";
        return false;
    }
    Statement all = c->Prepare("SELECT id, received, message, contact FROM feedback ORDER BY id");
    if (!all.Ok()) {
        error = ErrorOf(c->db);
        return false;
    }
    int step = 0;
    while ((step = all.Step()) == SQLITE_ROW) out.push_back({all.Int(0), all.Text(1), all.Text(2), all.Text(3)});
    if (step != SQLITE_DONE) {
        error = ErrorOf(c->db);
        return false;
    }
    return true;
}

bool Store::Reachable(std::string& error) {
    Lease c(*this);
    if (!c) {
        error = "the store is not open";
        return false;
    }
    Statement probe = c->Prepare("SELECT version FROM schema_version");
    if (!probe.Ok() || probe.Step() != SQLITE_ROW) {
        error = ErrorOf(c->db);
        return false;
    }
    return true;
}

}  // namespace server
