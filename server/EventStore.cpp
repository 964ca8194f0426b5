#include "server/EventStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>

#include "server/Sqlite.h"
#include "server/Store.h"

namespace server {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The leaderboard's tables are made by Store; these are the analytics' own. `event_sums` holds the
// dashboard's figures by day and by calendar month (`start` is the first day's number), kept up to
// date as events arrive and leave, so a year of them reads as twelve months however many events
// stand behind it.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS identities (
  player_id   TEXT    PRIMARY KEY,
  secret_hash TEXT    NOT NULL,
  created     TEXT    NOT NULL
);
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
)";

std::string RandomToken() {
    std::string hex;
    unsigned char bytes[32];
    if (sqlite3_initialize() == SQLITE_OK) sqlite3_randomness(sizeof bytes, bytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0xf]);
    }
    return hex;
}

// The number of the first day of `day`'s calendar month (UTC).
std::int64_t MonthStart(std::int64_t day) {
    const std::time_t t = static_cast<std::time_t>(day * kSecondsPerDay);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return day - (utc.tm_mday - 1);
}

std::int64_t DayOf(std::int64_t at) { return at >= 0 ? at / kSecondsPerDay : (at - kSecondsPerDay + 1) / kSecondsPerDay; }

// Secrets are compared whatever the time it takes: both sides are hashes of equal length.
bool SameHash(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

bool EventStore::Open(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(mutex_);
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    // The dashboard's sums and the newest events stay in memory (64 MB at most).
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536;", error) || !Exec(kSchema, error)) {
        error = file.string() + ": " + error;
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

EventStore::~EventStore() { sqlite3_close(db_); }

bool EventStore::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : "unknown database error";
    sqlite3_free(message);
    return false;
}

std::string EventStore::LastError() const { return db_ ? sqlite3_errmsg(db_) : "the database is not open"; }

EventStore::Proof EventStore::CheckSecret(std::string_view playerId, std::string_view secret, std::string& error) {
    std::lock_guard lock(mutex_);
    const std::string hash = Sha256Hex(secret);
    // One identity for the boards and the events (the leaderboard store brought older boards' into it).
    for (const char* sql : {"SELECT secret_hash FROM identities WHERE player_id = ?1"}) {
        Statement find(db_, sql);
        if (!db_ || !find.Ok()) {
            error = LastError();
            return Proof::Failed;
        }
        find.Bind(1, playerId);
        const int step = find.Step();
        if (step == SQLITE_ROW) return SameHash(find.Text(0), hash) ? Proof::Matches : Proof::WrongSecret;
        if (step != SQLITE_DONE) {
            error = LastError();
            return Proof::Failed;
        }
    }
    return Proof::Unknown;
}

bool EventStore::AddFigures(std::string_view playerId, const ValidEvent& e, int sign) {
    const std::int64_t day = DayOf(e.at);
    std::vector<Contribution> parts;
    Contributions(e.name, nlohmann::json::parse(e.params, nullptr, false), parts);
    if (sign > 0) {
        Statement seen(db_, "INSERT INTO player_days (day, player_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
        if (!seen.Ok()) return false;
        seen.Bind(1, day).Bind(2, playerId);
        if (seen.Step() != SQLITE_DONE) return false;
        if (sqlite3_changes(db_) == 1) parts.push_back({"players", "", 1});
    }
    for (Contribution& c : parts) c.n *= sign;
    return AddSums(day, parts);
}

bool EventStore::AddSums(std::int64_t day, const std::vector<Contribution>& parts) {
    Statement add(db_,
                  "INSERT INTO event_sums (span, start, metric, bucket, n) VALUES (?1, ?2, ?3, ?4, ?5) "
                  "ON CONFLICT (span, start, metric, bucket) DO UPDATE SET n = event_sums.n + excluded.n");
    if (!add.Ok()) return false;
    const std::int64_t month = MonthStart(day);
    for (const Contribution& c : parts) {
        for (const auto& [span, start] : {std::pair<const char*, std::int64_t>{"day", day}, {"month", month}}) {
            add.Reset();
            add.Bind(1, std::string_view(span)).Bind(2, start).Bind(3, c.metric).Bind(4, c.bucket).Bind(5, c.n);
            if (add.Step() != SQLITE_DONE) return false;
        }
    }
    return true;
}

bool EventStore::InsertEvent(std::string_view playerId, const ValidEvent& e, bool& inserted) {
    const std::int64_t day = DayOf(e.at);
    Statement insert(db_,
                     "INSERT INTO events (player_id, uid, at, day, name, params) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                     "ON CONFLICT DO NOTHING");
    if (!insert.Ok()) return false;
    insert.Bind(1, playerId).Bind(2, e.uid).Bind(3, e.at).Bind(4, day).Bind(5, e.name).Bind(6, e.params);
    if (insert.Step() != SQLITE_DONE) return false;
    inserted = sqlite3_changes(db_) == 1;
    return !inserted || AddFigures(playerId, e, +1);
}

EventStore::AddOutcome EventStore::AddEvents(std::string_view playerId, std::string_view secret,
                                             const std::vector<ValidEvent>& events, std::int64_t dropped, std::int64_t now,
                                             const EventLimits& limits) {
    AddOutcome out;
    std::string error;
    const Proof proof = CheckSecret(playerId, secret, error);
    if (proof == Proof::Failed) {
        out.error = error;
        return out;
    }
    if (proof == Proof::WrongSecret) {
        out.kind = AddOutcome::Kind::WrongSecret;
        return out;
    }
    std::lock_guard lock(mutex_);
    if (!Exec("BEGIN IMMEDIATE", error)) {
        out.error = error;
        return out;
    }
    auto fail = [&](std::string why) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        out.kind = AddOutcome::Kind::Failed;
        out.error = std::move(why);
        return out;
    };
    if (proof == Proof::Unknown) {
        // The first batch of a new player claims the identifier for its secret, as a first score does.
        Statement claim(db_,
                        "INSERT INTO identities (player_id, secret_hash, created) VALUES (?1, ?2, strftime('%Y-%m-%dT%H:%M:%SZ', 'now')) "
                        "ON CONFLICT DO NOTHING");
        if (!claim.Ok()) return fail(LastError());
        claim.Bind(1, playerId).Bind(2, Sha256Hex(secret));
        if (claim.Step() != SQLITE_DONE) return fail(LastError());
        if (sqlite3_changes(db_) == 0) {
            // Another server claimed it a moment ago; only its secret counts.
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return AddEvents(playerId, secret, events, dropped, now, limits);
        }
    }
    // The hour's budget, counted in the store so every server of one store keeps the same count.
    const std::int64_t hour = now / 3600;
    Statement rate(db_, "SELECT hour, events, batches FROM event_rates WHERE player_id = ?1");
    if (!rate.Ok()) return fail(LastError());
    rate.Bind(1, playerId);
    std::int64_t usedEvents = 0, usedBatches = 0;
    const int step = rate.Step();
    if (step == SQLITE_ROW && rate.Int(0) == hour) {
        usedEvents = rate.Int(1);
        usedBatches = rate.Int(2);
    } else if (step != SQLITE_ROW && step != SQLITE_DONE) {
        return fail(LastError());
    }
    rate.Reset();
    if (usedBatches + 1 > limits.batchesPerHour ||
        usedEvents + static_cast<std::int64_t>(events.size()) > limits.eventsPerHour) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        out.kind = AddOutcome::Kind::RateLimited;
        out.retryAfterSeconds = static_cast<int>((hour + 1) * 3600 - now);
        return out;
    }
    Statement count(db_,
                    "INSERT INTO event_rates (player_id, hour, events, batches) VALUES (?1, ?2, ?3, 1) "
                    "ON CONFLICT (player_id) DO UPDATE SET hour = excluded.hour, events = excluded.events, batches = "
                    "CASE WHEN event_rates.hour = excluded.hour THEN event_rates.batches + 1 ELSE 1 END");
    if (!count.Ok()) return fail(LastError());
    count.Bind(1, playerId).Bind(2, hour).Bind(3, usedEvents + static_cast<std::int64_t>(events.size()));
    if (count.Step() != SQLITE_DONE) return fail(LastError());

    for (const ValidEvent& e : events) {
        bool inserted = false;
        if (!InsertEvent(playerId, e, inserted)) return fail(LastError());
        ++(inserted ? out.stored : out.duplicates);
    }
    if (dropped > 0) {
        Statement lost(db_,
                       "INSERT INTO event_losses (player_id, dropped) VALUES (?1, ?2) "
                       "ON CONFLICT (player_id) DO UPDATE SET dropped = event_losses.dropped + excluded.dropped");
        if (!lost.Ok()) return fail(LastError());
        lost.Bind(1, playerId).Bind(2, dropped);
        if (lost.Step() != SQLITE_DONE) return fail(LastError());
        if (!AddSums(DayOf(now), {{"dropped", "", dropped}})) return fail(LastError());
    }
    if (!Exec("COMMIT", error)) return fail(error);
    out.kind = AddOutcome::Kind::Stored;
    return out;
}

bool EventStore::BulkAdd(const std::vector<std::pair<std::string, ValidEvent>>& events, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    for (const auto& [player, e] : events) {
        bool inserted = false;
        if (!InsertEvent(player, e, inserted)) {
            error = LastError();
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
    }
    return Exec("COMMIT", error);
}

bool EventStore::Holdings(std::string_view playerId, Held& out, std::string& error) {
    std::lock_guard lock(mutex_);
    out = Held{};
    auto failed = [&] {
        error = LastError();
        return false;
    };
    {
        Statement s(db_, "SELECT created FROM identities WHERE player_id = ?1");
        if (!s.Ok()) return failed();
        s.Bind(1, playerId);
        if (s.Step() == SQLITE_ROW) out.firstSeen = s.Text(0);
    }
    {
        Statement s(db_, "SELECT board, name, score FROM scores WHERE player_id = ?1 ORDER BY board");
        if (!s.Ok()) return failed();
        s.Bind(1, playerId);
        int step = 0;
        while ((step = s.Step()) == SQLITE_ROW) out.scores.push_back({s.Text(0), s.Text(1), s.Int(2)});
        if (step != SQLITE_DONE) return failed();
    }
    {
        Statement s(db_, "SELECT uid, at, name, params FROM events WHERE player_id = ?1 ORDER BY at, uid");
        if (!s.Ok()) return failed();
        s.Bind(1, playerId);
        int step = 0;
        while ((step = s.Step()) == SQLITE_ROW) {
            out.events.push_back({s.Text(0), s.Int(1), s.Text(2), s.Text(3)});
            ++out.eventCounts[out.events.back().name];
        }
        if (step != SQLITE_DONE) return failed();
    }
    {
        Statement s(db_,
                    "SELECT f.received, f.message, f.contact FROM feedback AS f JOIN feedback_players AS p ON p.feedback_id = f.id "
                    "WHERE p.player_id = ?1 ORDER BY f.id");
        if (!s.Ok()) return failed();
        s.Bind(1, playerId);
        int step = 0;
        while ((step = s.Step()) == SQLITE_ROW) out.feedback.push_back({s.Text(0), s.Text(1), s.Text(2)});
        if (step != SQLITE_DONE) return failed();
    }
    {
        Statement s(db_, "SELECT dropped FROM event_losses WHERE player_id = ?1");
        if (!s.Ok()) return failed();
        s.Bind(1, playerId);
        if (s.Step() == SQLITE_ROW) out.droppedReported = s.Int(0);
    }
    return true;
}

bool EventStore::Erase(std::string_view playerId, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    auto fail = [&] {
        error = LastError();
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    };
    // The player's events leave the daily figures before they leave the store.
    {
        Statement s(db_, "SELECT uid, at, name, params FROM events WHERE player_id = ?1");
        if (!s.Ok()) return fail();
        s.Bind(1, playerId);
        std::vector<ValidEvent> events;
        int step = 0;
        while ((step = s.Step()) == SQLITE_ROW) events.push_back({s.Text(0), s.Int(1), s.Text(2), s.Text(3)});
        if (step != SQLITE_DONE) return fail();
        s.Reset();
        for (const ValidEvent& e : events) {
            if (!AddFigures(playerId, e, -1)) return fail();
        }
    }
    {
        Statement s(db_, "SELECT day FROM player_days WHERE player_id = ?1");
        if (!s.Ok()) return fail();
        s.Bind(1, playerId);
        std::vector<std::int64_t> days;
        int step = 0;
        while ((step = s.Step()) == SQLITE_ROW) days.push_back(s.Int(0));
        if (step != SQLITE_DONE) return fail();
        s.Reset();
        for (std::int64_t day : days) {
            if (!AddSums(day, {{"players", "", -1}})) return fail();
        }
    }
    for (const char* sql : {"DELETE FROM events WHERE player_id = ?1", "DELETE FROM player_days WHERE player_id = ?1",
                            "DELETE FROM event_losses WHERE player_id = ?1", "DELETE FROM event_rates WHERE player_id = ?1",
                            "DELETE FROM access_tokens WHERE player_id = ?1",
                            // The board's count of players per score loses the player's entries with them.
                            "UPDATE score_counts SET players = players - 1 "
                            "WHERE (board, score) IN (SELECT board, score FROM scores WHERE player_id = ?1)",
                            "DELETE FROM scores WHERE player_id = ?1",
                            // The replays of their rounds, and their scores from before scores were checked.
                            "DELETE FROM replays WHERE player_id = ?1", "DELETE FROM unchecked_scores WHERE player_id = ?1",
                            "DELETE FROM feedback WHERE id IN (SELECT feedback_id FROM feedback_players WHERE player_id = ?1)",
                            "DELETE FROM feedback_players WHERE player_id = ?1",
                            "DELETE FROM identities WHERE player_id = ?1"}) {
        Statement s(db_, sql);
        if (!s.Ok()) return fail();
        s.Bind(1, playerId);
        if (s.Step() != SQLITE_DONE) return fail();
    }
    // Figures that reached nothing are no figures.
    if (!Exec("DELETE FROM event_sums WHERE n = 0; DELETE FROM score_counts WHERE players <= 0", error)) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
    return Exec("COMMIT", error);
}

bool EventStore::IssueToken(std::string_view playerId, std::string_view kind, std::int64_t now, std::int64_t ttlSeconds,
                            std::string& token, std::string& error) {
    std::lock_guard lock(mutex_);
    // Spent and stale tokens go as new ones are made, so the table never holds more than a few.
    {
        Statement stale(db_, "DELETE FROM access_tokens WHERE expires <= ?1");
        if (!stale.Ok()) {
            error = LastError();
            return false;
        }
        stale.Bind(1, now);
        stale.Step();
    }
    token = RandomToken();
    Statement insert(db_, "INSERT INTO access_tokens (token_hash, player_id, kind, expires) VALUES (?1, ?2, ?3, ?4)");
    if (!insert.Ok()) {
        error = LastError();
        return false;
    }
    insert.Bind(1, Sha256Hex(token)).Bind(2, playerId).Bind(3, kind).Bind(4, now + ttlSeconds);
    if (insert.Step() != SQLITE_DONE) {
        error = LastError();
        return false;
    }
    return true;
}

std::optional<std::string> EventStore::RedeemToken(std::string_view token, std::string_view kind, std::int64_t now, bool consume) {
    std::lock_guard lock(mutex_);
    const std::string hash = Sha256Hex(token);
    // Spending deletes the row first, so of two requests with one token only one finds it.
    Statement find(db_, consume ? "DELETE FROM access_tokens WHERE token_hash = ?1 AND kind = ?2 AND expires > ?3 RETURNING player_id"
                                : "SELECT player_id FROM access_tokens WHERE token_hash = ?1 AND kind = ?2 AND expires > ?3");
    if (!find.Ok()) return std::nullopt;
    find.Bind(1, hash).Bind(2, kind).Bind(3, now);
    if (find.Step() != SQLITE_ROW) return std::nullopt;
    std::string id = find.Text(0);
    while (find.Step() == SQLITE_ROW) {
    }
    return id;
}

bool EventStore::TieFeedback(std::string_view playerId, std::int64_t feedbackId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT INTO feedback_players (feedback_id, player_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
    if (!s.Ok()) return false;
    s.Bind(1, feedbackId).Bind(2, playerId);
    return s.Step() == SQLITE_DONE;
}

void EventStore::DropTokens(std::string_view playerId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM access_tokens WHERE player_id = ?1");
    if (!s.Ok()) return;
    s.Bind(1, playerId);
    s.Step();
}

bool EventStore::ReadFigures(std::int64_t fromDay, std::int64_t toDay, Figures& out, std::string& error) {
    std::lock_guard lock(mutex_);
    out = Figures{};
    if (!db_) {
        error = LastError();
        return false;
    }
    auto read = [&](const char* sql, std::int64_t from, std::int64_t to, bool perDay) {
        Statement s(db_, sql);
        if (!s.Ok()) return false;
        s.Bind(1, from).Bind(2, to);
        int step = 0;
        while ((step = s.Step()) == SQLITE_ROW) {
            const std::string metric = s.Text(0);
            const std::int64_t n = s.Int(3);
            if (n == 0) continue;
            if (perDay) {
                (metric == "rounds" ? out.roundsByDay : out.playersByDay)[s.Int(2)] += n;
            } else {
                out.totals[metric][s.Text(1)] += n;
            }
        }
        return step == SQLITE_DONE;
    };
    // Whole calendar months come from the month sums, the days before and after them from the day sums.
    std::int64_t firstMonth = MonthStart(fromDay);
    if (firstMonth < fromDay) firstMonth = MonthStart(firstMonth + 31);
    std::int64_t afterMonths = MonthStart(toDay + 1);  // the first day not covered by whole months
    const bool months = firstMonth < afterMonths;
    if (!months) afterMonths = firstMonth = fromDay;
    constexpr const char* kDays =
        "SELECT metric, bucket, 0, SUM(n) FROM event_sums WHERE span = 'day' AND start BETWEEN ?1 AND ?2 GROUP BY metric, bucket";
    constexpr const char* kMonths =
        "SELECT metric, bucket, 0, SUM(n) FROM event_sums WHERE span = 'month' AND start >= ?1 AND start < ?2 GROUP BY metric, bucket";
    const bool ok = read("SELECT metric, bucket, start, n FROM event_sums WHERE span = 'day' AND metric IN ('rounds', 'players') "
                         "AND start BETWEEN ?1 AND ?2",
                         fromDay, toDay, true) &&
                    (!months || read(kMonths, firstMonth, afterMonths, false)) &&
                    (months ? read(kDays, fromDay, firstMonth - 1, false) && read(kDays, afterMonths, toDay, false)
                            : read(kDays, fromDay, toDay, false));
    if (!ok) error = LastError();
    return ok;
}

bool EventStore::DeleteBefore(std::int64_t firstKeptDay, std::int64_t& deleted, std::string& error) {
    std::lock_guard lock(mutex_);
    deleted = 0;
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    // The month that the cut falls in keeps only the days after it.
    {
        Statement s(db_,
                    "INSERT INTO event_sums (span, start, metric, bucket, n) "
                    "SELECT 'month', ?2, metric, bucket, -SUM(n) FROM event_sums WHERE span = 'day' AND start >= ?2 AND start < ?1 "
                    "GROUP BY metric, bucket "
                    "ON CONFLICT (span, start, metric, bucket) DO UPDATE SET n = event_sums.n + excluded.n");
        if (!s.Ok() || (s.Bind(1, firstKeptDay).Bind(2, MonthStart(firstKeptDay)), s.Step() != SQLITE_DONE)) {
            error = LastError();
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
    }
    const char* statements[] = {"DELETE FROM events WHERE day < ?1", "DELETE FROM player_days WHERE day < ?1",
                                "DELETE FROM event_sums WHERE span = 'day' AND start < ?1",
                                "DELETE FROM event_sums WHERE span = 'month' AND start < ?2"};
    for (const char* sql : statements) {
        Statement s(db_, sql);
        if (!s.Ok()) {
            error = LastError();
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
        s.Bind(1, firstKeptDay);
        if (sql == statements[3]) s.Bind(2, MonthStart(firstKeptDay));
        if (s.Step() != SQLITE_DONE) {
            error = LastError();
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
        if (sql == statements[0]) deleted = sqlite3_changes(db_);
    }
    return Exec("COMMIT", error);
}

}  // namespace server
