#include "server/Store.h"

#include <openssl/evp.h>

#include <memory>

namespace server {
namespace {

// The schema, one step a migration, for SQLite and PostgreSQL alike (ForDialect() fills in what
// they write differently). A database records how many steps it has taken, so an old one is
// brought forward in order and a new one is built by the same steps.
constexpr const char* kMigrations[] = {
    // 1: the first store.
    R"(
CREATE TABLE IF NOT EXISTS scores (
  board       TEXT    NOT NULL,
  player_id   TEXT    NOT NULL,
  secret_hash TEXT    NOT NULL,
  name        TEXT    NOT NULL,
  score       BIGINT  NOT NULL,
  reached     BIGINT  NOT NULL,
  PRIMARY KEY (board, player_id)
);
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, reached);
CREATE TABLE IF NOT EXISTS feedback (
  id       {id},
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
  SELECT s.player_id, s.secret_hash, {now} FROM scores AS s
  WHERE s.reached = (SELECT MIN(t.reached) FROM scores AS t WHERE t.player_id = s.player_id)
  ON CONFLICT DO NOTHING;
DELETE FROM scores WHERE secret_hash <> (SELECT i.secret_hash FROM identities AS i WHERE i.player_id = scores.player_id);
ALTER TABLE scores DROP COLUMN secret_hash;
CREATE TABLE score_counts (
  board   TEXT    NOT NULL,
  score   BIGINT  NOT NULL,
  players BIGINT  NOT NULL,
  PRIMARY KEY (board, score)
);
INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM scores GROUP BY board, score;
CREATE TABLE counters (
  name  TEXT PRIMARY KEY,
  value BIGINT  NOT NULL
);
INSERT INTO counters (name, value) SELECT 'reached', COALESCE(MAX(reached), 0) FROM scores;
)",
    // 3: the analytics (EventStore), whose tables servers made for themselves before they were
    // steps here: a store that has them keeps them. `event_sums` holds the dashboard's figures by
    // day and by calendar month (`start` is the first day's number), kept up to date as events
    // arrive and leave, so a year of them reads as twelve months however many events stand behind it.
    R"(
CREATE TABLE IF NOT EXISTS events (
  player_id TEXT    NOT NULL,
  uid       TEXT    NOT NULL,
  at        BIGINT  NOT NULL,
  day       BIGINT  NOT NULL,
  name      TEXT    NOT NULL,
  params    TEXT    NOT NULL,
  PRIMARY KEY (player_id, uid)
);
CREATE INDEX IF NOT EXISTS events_by_day ON events (day);
CREATE TABLE IF NOT EXISTS player_days (
  day       BIGINT  NOT NULL,
  player_id TEXT    NOT NULL,
  PRIMARY KEY (day, player_id)
);
CREATE INDEX IF NOT EXISTS player_days_by_player ON player_days (player_id);
DROP TABLE IF EXISTS event_days;
CREATE TABLE IF NOT EXISTS event_sums (
  span   TEXT    NOT NULL,
  start  BIGINT  NOT NULL,
  metric TEXT    NOT NULL,
  bucket TEXT    NOT NULL,
  n      BIGINT  NOT NULL,
  PRIMARY KEY (span, start, metric, bucket)
);
CREATE INDEX IF NOT EXISTS event_sums_by_metric ON event_sums (span, metric, start);
CREATE TABLE IF NOT EXISTS event_losses (
  player_id TEXT    PRIMARY KEY,
  dropped   BIGINT  NOT NULL
);
CREATE TABLE IF NOT EXISTS event_rates (
  player_id TEXT    PRIMARY KEY,
  hour      BIGINT  NOT NULL,
  events    BIGINT  NOT NULL,
  batches   BIGINT  NOT NULL
);
CREATE TABLE IF NOT EXISTS access_tokens (
  token_hash TEXT    PRIMARY KEY,
  player_id  TEXT    NOT NULL,
  kind       TEXT    NOT NULL,
  expires    BIGINT  NOT NULL
);
CREATE INDEX IF NOT EXISTS access_tokens_by_player ON access_tokens (player_id);
CREATE TABLE IF NOT EXISTS feedback_players (
  feedback_id BIGINT  PRIMARY KEY,
  player_id   TEXT    NOT NULL
);
CREATE INDEX IF NOT EXISTS feedback_players_by_player ON feedback_players (player_id);
)",
    // 4: scores the server has checked. Each score on a board keeps the replay of the round that
    // reached it. The scores from before checks were made are set aside, kept but off the boards.
    R"(
CREATE TABLE replays (
  id        {id},
  board     TEXT    NOT NULL,
  player_id TEXT    NOT NULL,
  score     BIGINT  NOT NULL,
  replay    TEXT    NOT NULL,
  checked   TEXT    NOT NULL,
  UNIQUE (board, player_id)
);
CREATE TABLE unchecked_scores AS SELECT board, player_id, name, score, reached FROM scores;
DELETE FROM scores;
DELETE FROM score_counts;
)",
    // 5: on PostgreSQL the order in which scores were reached comes from a sequence, which posts of
    // different players take numbers from side by side (a counter's row would hold each of them
    // until its commit), going on from the counter.
    R"(
{postgres}
CREATE SEQUENCE IF NOT EXISTS scores_reached;
SELECT setval('scores_reached', GREATEST((SELECT value FROM counters WHERE name = 'reached'), 1));
{/postgres}
)",
};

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

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

bool SameHash(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

Store::Store() = default;
Store::~Store() = default;

std::unique_ptr<Connection> Store::Connect(std::string& error) const {
    return dialect_ == Dialect::Sqlite ? ConnectSqlite(location_, error) : ConnectPostgres(location_, error);
}

std::unique_ptr<Connection> Store::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            c->Leased();
            return c;
        }
        if (location_.empty()) return nullptr;
    }
    std::string ignored;
    return Connect(ignored);
}

void Store::Give(std::unique_ptr<Connection> connection) {
    // A connection the database dropped (a restart, a network cut) is replaced on the next call.
    if (!connection || !connection->Healthy()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

bool Store::Open(const std::filesystem::path& file, std::string& error) {
    return OpenWith(file.string(), Dialect::Sqlite, error);
}

bool Store::OpenPostgres(const std::string& url, std::string& error) { return OpenWith(url, Dialect::Postgres, error); }

bool Store::OpenWith(std::string location, Dialect dialect, std::string& error) {
    location_ = std::move(location);
    dialect_ = dialect;
    auto c = Connect(error);
    if (!c) {
        location_.clear();
        return false;
    }
    if (!Migrate(*c, SchemaVersion(), error)) {
        error = (dialect == Dialect::Sqlite ? location_ : WithoutPassword(location_)) + ": " + error;
        location_.clear();
        return false;
    }
    Give(std::move(c));
    return true;
}

int Store::SchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

bool Store::Migrate(Connection& c, int target, std::string& error) {
    // Servers that start together on one database take the steps in turn.
    Transaction tx(c);
    if (!tx.BeginWrite(error)) return false;
    if (!c.Script("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)", error)) return false;
    SqlRows rows;
    if (!c.Run("SELECT version FROM schema_version", {}, rows, error)) return false;
    const std::int64_t version = rows.Empty() ? 0 : rows.Int(0, 0);
    // A store from before versions were kept has the first step's tables: it is redone harmlessly.
    if (rows.Empty() && !c.Run("INSERT INTO schema_version (version) VALUES (0)", {}, rows, error)) return false;
    if (version > SchemaVersion()) {
        error = "the store is of schema " + std::to_string(version) + ", newer than this server's " +
                std::to_string(SchemaVersion()) + "; run a newer flapstrike-server";
        return false;
    }
    for (auto step = version; step < target; ++step) {
        if (!c.Script(ForDialect(kMigrations[step], c.Kind()), error)) {
            error.insert(0, "schema step " + std::to_string(step + 1) + ": ");
            return false;
        }
    }
    if (version < target &&
        !c.Run("UPDATE schema_version SET version = ?1", {static_cast<std::int64_t>(target)}, rows, error)) {
        return false;
    }
    return tx.Commit(error);
}

PostOutcome Store::PostScore(std::string_view board, std::string_view playerId, std::string_view secret,
                             std::string_view name, std::int64_t score, std::string_view replay) {
    PostOutcome out;
    Lease c(*this);
    if (!c.Ready(out.error)) return out;
    // On SQLite this server's writers queue here in turn; SQLite's own wait (for other processes)
    // sleeps in growing steps and would let one unlucky post wait seconds behind a stream of others.
    // On PostgreSQL only one player's posts take turns (BeginWriteOf), through every server alike.
    std::unique_lock turn(writeMutex_, std::defer_lock);
    if (dialect_ == Dialect::Sqlite) turn.lock();
    Transaction tx(*c);
    auto fail = [&](std::string why) {
        out.kind = PostOutcome::Kind::Failed;
        out.error = std::move(why);
        return out;
    };
    std::string error;
    if (!tx.BeginWriteOf(playerId, error)) return fail(error);
    const std::string hash = Sha256Hex(secret);
    SqlRows rows;

    // Who the identifier belongs to, on every board.
    if (!c->Run("SELECT secret_hash FROM identities WHERE player_id = ?1", {playerId}, rows, error)) return fail(error);
    if (!rows.Empty() && !SameHash(rows.Text(0, 0), hash)) {
        out.kind = PostOutcome::Kind::WrongSecret;
        return out;
    }
    if (rows.Empty() && !c->Run("INSERT INTO identities (player_id, secret_hash, created) VALUES (?1, ?2, ?3)",
                                {playerId, hash, UtcNow()}, rows, error)) {
        return fail(error);
    }

    if (!c->Run("SELECT score, name FROM scores WHERE board = ?1 AND player_id = ?2", {board, playerId}, rows, error))
        return fail(error);
    const bool known = !rows.Empty();
    const std::int64_t previous = known ? rows.Int(0, 0) : 0;
    const bool better = !known || score > previous;
    const bool renamed = known && rows.Text(0, 1) != name;

    if (better) {
        // `reached` orders equal scores: whoever got there first stays ahead.
        if (!NextReached(*c, rows, error)) return fail(error);
        const std::int64_t reached = rows.Int(0, 0);
        const bool wrote =
            known ? c->Run("UPDATE scores SET name = ?3, score = ?4, reached = ?5 WHERE board = ?1 AND player_id = ?2",
                           {board, playerId, name, score, reached}, rows, error)
                  : c->Run("INSERT INTO scores (board, player_id, name, score, reached) VALUES (?1, ?2, ?3, ?4, ?5)",
                           {board, playerId, name, score, reached}, rows, error);
        if (!wrote) return fail(error);
        // The bettered score's replay goes with it; the new one gets a number of its own.
        if (!c->Run("DELETE FROM replays WHERE board = ?1 AND player_id = ?2", {board, playerId}, rows, error)) return fail(error);
        if (!replay.empty()) {
            if (!c->Run("INSERT INTO replays (board, player_id, score, replay, checked) VALUES (?1, ?2, ?3, ?4, ?5) RETURNING id",
                        {board, playerId, score, replay, UtcNow()}, rows, error)) {
                return fail(error);
            }
            if (!rows.Empty()) out.replay = rows.Int(0, 0);
        }
    } else if (renamed && !c->Run("UPDATE scores SET name = ?3 WHERE board = ?1 AND player_id = ?2", {board, playerId, name},
                                  rows, error)) {
        return fail(error);
    }
    // The rows every post shares with others (the board's number, the counts of a score) are
    // changed last: each is held by one post from its change to the commit, so the less of the
    // transaction that follows, the less the others wait. The board's number is taken first (a
    // share no other post holds, so it seldom waits), then the counts lowest score first, in every
    // post, so no two posts can wait for each other.
    if ((better || renamed) && !TouchBoard(*c, board, playerId, error)) return fail(error);
    if (better) {
        if (known && (!c->Run("UPDATE score_counts SET players = players - 1 WHERE board = ?1 AND score = ?2",
                              {board, previous}, rows, error) ||
                      !c->Run("DELETE FROM score_counts WHERE board = ?1 AND score = ?2 AND players <= 0",
                              {board, previous}, rows, error))) {
            return fail(error);
        }
        if (!c->Run("INSERT INTO score_counts (board, score, players) VALUES (?1, ?2, 1) "
                    "ON CONFLICT (board, score) DO UPDATE SET players = score_counts.players + 1",
                    {board, score}, rows, error)) {
            return fail(error);
        }
    }
    out.kind = better ? PostOutcome::Kind::Stored : PostOutcome::Kind::Kept;
    out.best = better ? score : previous;
    if (!RankOf(*c, board, out.best, out.rank, error)) return fail(error);
    if (!tx.Commit(error)) return fail(error);
    return out;
}

bool Store::NextReached(Connection& c, SqlRows& rows, std::string& error) {
    // A sequence hands out its numbers without a lock held to the commit; SQLite's writers take
    // turns anyway and count in a row.
    if (c.Kind() == Dialect::Postgres) return c.Run("SELECT nextval('scores_reached')", {}, rows, error);
    if (!c.Run("UPDATE counters SET value = value + 1 WHERE name = 'reached' RETURNING value", {}, rows, error)) return false;
    if (!rows.Empty()) return true;
    error = "the store has no 'reached' counter";
    return false;
}

bool Store::RankOf(Connection& c, std::string_view board, std::int64_t score, int& rank, std::string& error) {
    SqlRows rows;
    if (!c.Run("SELECT COALESCE(SUM(players), 0) + 1 FROM score_counts WHERE board = ?1 AND score > ?2", {board, score},
               rows, error)) {
        return false;
    }
    rank = rows.Empty() ? 1 : static_cast<int>(rows.Int(0, 0));
    return true;
}

namespace {

// Every board's number is the sum of a few rows of the counters (named "board:NAME#SHARE"), each
// made by the first change to the board by a player of its share: a change moves one row on, and
// so the sum. A post on PostgreSQL moves on whichever row no other post holds, so posts do not wait
// for one another's commits there; on SQLite writers take turns anyway and one row will do. The sum
// is read over every name that begins the board's way: another board's rows that fall among them
// ("NAME#1") only make the board read again now and then.
constexpr int kBoardShares = 64;

// The share a player's changes make and move on when none is free (the same on every server: FNV-1a).
int BoardShare(Dialect dialect, std::string_view playerId) {
    if (dialect == Dialect::Sqlite) return 0;
    std::uint32_t hash = 2166136261u;
    for (const char ch : playerId) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    return static_cast<int>(hash % kBoardShares);
}

std::string BoardCounter(std::string_view board, int share) { return "board:" + std::string(board) + "#" + std::to_string(share); }
// Every share's name lies from the first to before the second.
std::string BoardSharesFrom(std::string_view board) { return "board:" + std::string(board) + "#"; }
std::string BoardSharesTo(std::string_view board) { return "board:" + std::string(board) + "$"; }

}  // namespace

bool Store::BoardVersion(std::string_view board, std::int64_t& version, std::string& error) {
    Lease c(*this);
    if (!c.Ready(error)) return false;
    SqlRows rows;
    // SQLite's one row, or PostgreSQL's rows compared byte by byte: a database's own text order may
    // pass over punctuation and put the board's shares outside the span.
    const bool read = c->Kind() == Dialect::Sqlite
                          ? c->Run("SELECT value FROM counters WHERE name = ?1", {BoardCounter(board, 0)}, rows, error)
                          : c->Run("SELECT COALESCE(SUM(value), 0) FROM counters WHERE name COLLATE \"C\" >= ?1 AND name COLLATE \"C\" < ?2",
                                   {BoardSharesFrom(board), BoardSharesTo(board)}, rows, error);
    if (!read) return false;
    version = rows.Empty() ? 0 : rows.Int(0, 0);
    return true;
}

bool Store::TouchBoard(Connection& c, std::string_view board, std::string_view playerId, std::string& error) {
    SqlRows rows;
    if (c.Kind() == Dialect::Postgres) {
        if (!c.Run("UPDATE counters SET value = value + 1 WHERE name = (SELECT name FROM counters WHERE name COLLATE \"C\" >= ?1 "
                   "AND name COLLATE \"C\" < ?2 LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING name",
                   {BoardSharesFrom(board), BoardSharesTo(board)}, rows, error)) {
            return false;
        }
        if (!rows.Empty()) return true;
    }
    return c.Run("INSERT INTO counters (name, value) VALUES (?1, 1) ON CONFLICT (name) DO UPDATE SET value = counters.value + 1",
                 {BoardCounter(board, BoardShare(c.Kind(), playerId))}, rows, error);
}

bool Store::TouchBoardsOf(Connection& c, std::string_view playerId, std::string& error) {
    SqlRows rows;
    return c.Run("INSERT INTO counters (name, value) SELECT 'board:' || board || ?2, 1 FROM scores WHERE player_id = ?1 "
                 "ON CONFLICT (name) DO UPDATE SET value = counters.value + 1",
                 {playerId, "#" + std::to_string(BoardShare(c.Kind(), playerId))}, rows, error);
}

bool Store::Top(std::string_view board, int limit, std::vector<RankedScore>& out, std::string& error) {
    out.clear();
    Lease c(*this);
    if (!c.Ready(error)) return false;
    // In the index's order, so only the rows sent are read; equal scores share the rank of the
    // first of them.
    SqlRows rows;
    if (!c->Run("SELECT s.player_id, s.name, s.score, COALESCE(r.id, 0) FROM scores AS s "
                "LEFT JOIN replays AS r ON r.board = s.board AND r.player_id = s.player_id "
                "WHERE s.board = ?1 ORDER BY s.score DESC, s.reached ASC LIMIT ?2",
                {board, static_cast<std::int64_t>(limit)}, rows, error)) {
        return false;
    }
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        const std::int64_t score = rows.Int(r, 2);
        const int position = static_cast<int>(out.size()) + 1;
        const int rank = !out.empty() && out.back().score == score ? out.back().rank : position;
        out.push_back({rank, rows.Text(r, 0), rows.Text(r, 1), score, rows.Int(r, 3)});
    }
    return true;
}

bool Store::Player(std::string_view board, std::string_view playerId, std::optional<RankedScore>& out, std::string& error) {
    out.reset();
    Lease c(*this);
    if (!c.Ready(error)) return false;
    // One statement, so the rank belongs to the score read (and one round trip to a database server).
    SqlRows rows;
    if (!c->Run(
            "SELECT s.name, s.score, (SELECT COALESCE(SUM(n.players), 0) + 1 FROM score_counts AS n"
            " WHERE n.board = s.board AND n.score > s.score), COALESCE(r.id, 0) FROM scores AS s"
            " LEFT JOIN replays AS r ON r.board = s.board AND r.player_id = s.player_id WHERE s.board = ?1 AND s.player_id = ?2",
            {board, playerId}, rows, error)) {
        return false;
    }
    if (!rows.Empty()) {
        out = RankedScore{static_cast<int>(rows.Int(0, 2)), std::string(playerId), rows.Text(0, 0), rows.Int(0, 1), rows.Int(0, 3)};
    }
    return true;
}

bool Store::Replay(std::int64_t id, std::string& replay, bool& found, std::string& error) {
    found = false;
    Lease c(*this);
    if (!c.Ready(error)) return false;
    SqlRows rows;
    if (!c->Run("SELECT replay FROM replays WHERE id = ?1", {id}, rows, error)) return false;
    found = !rows.Empty();
    if (found) replay = rows.Text(0, 0);
    return true;
}

bool Store::AddFeedback(std::string_view message, std::string_view contact, std::string& error, std::int64_t* id) {
    Lease c(*this);
    if (!c.Ready(error)) return false;
    SqlRows rows;
    if (!c->Run("INSERT INTO feedback (received, message, contact) VALUES (?1, ?2, ?3) RETURNING id",
                {UtcNow(), message, contact}, rows, error)) {
        return false;
    }
    if (id && !rows.Empty()) *id = rows.Int(0, 0);
    return true;
}

bool Store::AllFeedback(std::vector<Feedback>& out, std::string& error) {
    out.clear();
    Lease c(*this);
    if (!c.Ready(error)) return false;
    SqlRows rows;
    if (!c->Run("SELECT id, received, message, contact FROM feedback ORDER BY id", {}, rows, error)) return false;
    for (std::size_t r = 0; r < rows.Size(); ++r)
        out.push_back({rows.Int(r, 0), rows.Text(r, 1), rows.Text(r, 2), rows.Text(r, 3)});
    return true;
}

bool Store::Reachable(std::string& error) {
    Lease c(*this);
    if (!c) {
        error = location_.empty() ? "the store is not open" : "the database cannot be reached";
        return false;
    }
    SqlRows rows;
    return c->Run("SELECT version FROM schema_version", {}, rows, error);
}

}  // namespace server
