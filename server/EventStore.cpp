#include "server/EventStore.h"

#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "server/Database.h"
#include "server/Store.h"

namespace server {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// A random token of 64 hexadecimal characters; empty if the system has no randomness to give.
std::string RandomToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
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

bool AddSums(Connection& c, std::int64_t day, const std::vector<Contribution>& parts, std::string& error) {
    const std::int64_t month = MonthStart(day);
    SqlRows rows;
    for (const Contribution& part : parts) {
        for (const auto& [span, start] : {std::pair<const char*, std::int64_t>{"day", day}, {"month", month}}) {
            if (!c.Run("INSERT INTO event_sums (span, start, metric, bucket, n) VALUES (?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT (span, start, metric, bucket) DO UPDATE SET n = event_sums.n + excluded.n",
                       {span, start, part.metric, part.bucket, part.n}, rows, error)) {
                return false;
            }
        }
    }
    return true;
}

bool AddFigures(Connection& c, std::string_view playerId, const ValidEvent& e, int sign, std::string& error) {
    const std::int64_t day = DayOf(e.at);
    std::vector<Contribution> parts;
    Contributions(e.name, nlohmann::json::parse(e.params, nullptr, false), parts);
    if (sign > 0) {
        SqlRows rows;
        if (!c.Run("INSERT INTO player_days (day, player_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING", {day, playerId},
                   rows, error)) {
            return false;
        }
        if (rows.changed == 1) parts.push_back({"players", "", 1});
    }
    for (Contribution& part : parts) part.n *= sign;
    return AddSums(c, day, parts, error);
}

bool InsertEvent(Connection& c, std::string_view playerId, const ValidEvent& e, bool& inserted, std::string& error) {
    SqlRows rows;
    if (!c.Run("INSERT INTO events (player_id, uid, at, day, name, params) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT "
               "DO NOTHING",
               {playerId, e.uid, e.at, DayOf(e.at), e.name, e.params}, rows, error)) {
        return false;
    }
    inserted = rows.changed == 1;
    return !inserted || AddFigures(c, playerId, e, +1, error);
}

}  // namespace

EventStore::Proof EventStore::CheckSecret(std::string_view playerId, std::string_view secret, std::string& error) {
    Store::Lease c(store_);
    if (!c.Ready(error)) return Proof::Failed;
    // One identity for the boards and the events.
    SqlRows rows;
    if (!c->Run("SELECT secret_hash FROM identities WHERE player_id = ?1", {playerId}, rows, error))
        return Proof::Failed;
    if (rows.Empty()) return Proof::Unknown;
    return SameHash(rows.Text(0, 0), Sha256Hex(secret)) ? Proof::Matches : Proof::WrongSecret;
}

EventStore::AddOutcome EventStore::AddEvents(std::string_view playerId, std::string_view secret,
                                             const std::vector<ValidEvent>& events, std::int64_t dropped, std::int64_t now,
                                             const EventLimits& limits) {
    AddOutcome out;
    auto fail = [&](std::string why) {
        out.kind = AddOutcome::Kind::Failed;
        out.error = std::move(why);
        return out;
    };
    Store::Lease c(store_);
    if (!c.Ready(out.error)) return out;
    std::lock_guard turn(store_.WriteTurn());
    Transaction tx(*c);
    std::string error;
    if (!tx.BeginWrite(error)) return fail(error);
    // The identity is checked inside the writers' turn, so a server that claims it at the same
    // moment cannot slip in between.
    SqlRows rows;
    const std::string hash = Sha256Hex(secret);
    if (!c->Run("SELECT secret_hash FROM identities WHERE player_id = ?1", {playerId}, rows, error)) return fail(error);
    if (!rows.Empty() && !SameHash(rows.Text(0, 0), hash)) {
        out.kind = AddOutcome::Kind::WrongSecret;
        return out;
    }
    // The first batch of a new player claims the identifier for its secret, as a first score does.
    if (rows.Empty() && !c->Run("INSERT INTO identities (player_id, secret_hash, created) VALUES (?1, ?2, ?3)",
                                {playerId, hash, UtcNow()}, rows, error)) {
        return fail(error);
    }
    // The hour's budget, counted in the store so every server of one store keeps the same count.
    const std::int64_t hour = now / 3600;
    if (!c->Run("SELECT hour, events, batches FROM event_rates WHERE player_id = ?1", {playerId}, rows, error))
        return fail(error);
    std::int64_t usedEvents = 0, usedBatches = 0;
    if (!rows.Empty() && rows.Int(0, 0) == hour) {
        usedEvents = rows.Int(0, 1);
        usedBatches = rows.Int(0, 2);
    }
    const auto count = static_cast<std::int64_t>(events.size());
    if (usedBatches + 1 > limits.batchesPerHour || usedEvents + count > limits.eventsPerHour) {
        out.kind = AddOutcome::Kind::RateLimited;
        out.retryAfterSeconds = static_cast<int>((hour + 1) * 3600 - now);
        return out;
    }
    if (!c->Run("INSERT INTO event_rates (player_id, hour, events, batches) VALUES (?1, ?2, ?3, 1) "
                "ON CONFLICT (player_id) DO UPDATE SET hour = excluded.hour, events = excluded.events, batches = "
                "CASE WHEN event_rates.hour = excluded.hour THEN event_rates.batches + 1 ELSE 1 END",
                {playerId, hour, usedEvents + count}, rows, error)) {
        return fail(error);
    }
    for (const ValidEvent& e : events) {
        bool inserted = false;
        if (!InsertEvent(*c, playerId, e, inserted, error)) return fail(error);
        ++(inserted ? out.stored : out.duplicates);
    }
    if (dropped > 0) {
        if (!c->Run("INSERT INTO event_losses (player_id, dropped) VALUES (?1, ?2) "
                    "ON CONFLICT (player_id) DO UPDATE SET dropped = event_losses.dropped + excluded.dropped",
                    {playerId, dropped}, rows, error) ||
            !AddSums(*c, DayOf(now), {{"dropped", "", dropped}}, error)) {
            return fail(error);
        }
    }
    if (!tx.Commit(error)) return fail(error);
    out.kind = AddOutcome::Kind::Stored;
    return out;
}

bool EventStore::BulkAdd(const std::vector<std::pair<std::string, ValidEvent>>& events, std::string& error) {
    Store::Lease c(store_);
    if (!c.Ready(error)) return false;
    std::lock_guard turn(store_.WriteTurn());
    Transaction tx(*c);
    if (!tx.BeginWrite(error)) return false;
    for (const auto& [player, e] : events) {
        bool inserted = false;
        if (!InsertEvent(*c, player, e, inserted, error)) return false;
    }
    return tx.Commit(error);
}

bool EventStore::Holdings(std::string_view playerId, Held& out, std::string& error) {
    out = Held{};
    Store::Lease c(store_);
    if (!c.Ready(error)) return false;
    Transaction tx(*c);
    if (!tx.BeginRead(error)) return false;
    SqlRows rows;
    if (!c->Run("SELECT created FROM identities WHERE player_id = ?1", {playerId}, rows, error)) return false;
    if (!rows.Empty()) out.firstSeen = rows.Text(0, 0);
    if (!c->Run("SELECT board, name, score FROM scores WHERE player_id = ?1 ORDER BY board", {playerId}, rows, error))
        return false;
    for (std::size_t r = 0; r < rows.Size(); ++r)
        out.scores.push_back({rows.Text(r, 0), rows.Text(r, 1), rows.Int(r, 2)});
    if (!c->Run("SELECT uid, at, name, params FROM events WHERE player_id = ?1 ORDER BY at, uid", {playerId}, rows,
                error))
        return false;
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        out.events.push_back({rows.Text(r, 0), rows.Int(r, 1), rows.Text(r, 2), rows.Text(r, 3)});
        ++out.eventCounts[out.events.back().name];
    }
    if (!c->Run("SELECT f.received, f.message, f.contact FROM feedback AS f JOIN feedback_players AS p ON "
                "p.feedback_id = f.id "
                "WHERE p.player_id = ?1 ORDER BY f.id",
                {playerId}, rows, error)) {
        return false;
    }
    for (std::size_t r = 0; r < rows.Size(); ++r)
        out.feedback.push_back({rows.Text(r, 0), rows.Text(r, 1), rows.Text(r, 2)});
    if (!c->Run("SELECT dropped FROM event_losses WHERE player_id = ?1", {playerId}, rows, error)) return false;
    if (!rows.Empty()) out.droppedReported = rows.Int(0, 0);
    return tx.Commit(error);
}

bool EventStore::Erase(std::string_view playerId, std::string& error) {
    Store::Lease c(store_);
    if (!c.Ready(error)) return false;
    std::lock_guard turn(store_.WriteTurn());
    Transaction tx(*c);
    if (!tx.BeginWrite(error)) return false;
    // The player's events leave the daily figures before they leave the store.
    SqlRows rows;
    if (!c->Run("SELECT uid, at, name, params FROM events WHERE player_id = ?1", {playerId}, rows, error)) return false;
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        if (!AddFigures(*c, playerId, {rows.Text(r, 0), rows.Int(r, 1), rows.Text(r, 2), rows.Text(r, 3)}, -1, error))
            return false;
    }
    if (!c->Run("SELECT day FROM player_days WHERE player_id = ?1", {playerId}, rows, error)) return false;
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        if (!AddSums(*c, rows.Int(r, 0), {{"players", "", -1}}, error)) return false;
    }
    // Servers that hold the boards the player is on read them again.
    if (!Store::TouchBoardsOf(*c, playerId, error)) return false;
    // The board's count of players per score loses the player's entries with them.
    constexpr const char* kLeaveCounts =
        "UPDATE score_counts SET players = players - 1 WHERE (board, score) IN (SELECT board, score FROM scores WHERE "
        "player_id = ?1)";
    for (const char* sql :
         {"DELETE FROM events WHERE player_id = ?1", "DELETE FROM player_days WHERE player_id = ?1",
          "DELETE FROM event_losses WHERE player_id = ?1", "DELETE FROM event_rates WHERE player_id = ?1",
          "DELETE FROM access_tokens WHERE player_id = ?1", kLeaveCounts, "DELETE FROM scores WHERE player_id = ?1",
          // The replays of their rounds, and their scores from before scores were checked.
          "DELETE FROM replays WHERE player_id = ?1", "DELETE FROM unchecked_scores WHERE player_id = ?1",
          "DELETE FROM feedback WHERE id IN (SELECT feedback_id FROM feedback_players WHERE player_id = ?1)",
          "DELETE FROM feedback_players WHERE player_id = ?1", "DELETE FROM identities WHERE player_id = ?1"}) {
        if (!c->Run(sql, {playerId}, rows, error)) return false;
    }
    // Figures that reached nothing are no figures.
    if (!c->Script("DELETE FROM event_sums WHERE n = 0; DELETE FROM score_counts WHERE players <= 0", error))
        return false;
    return tx.Commit(error);
}

bool EventStore::IssueToken(std::string_view playerId, std::string_view kind, std::int64_t now, std::int64_t ttlSeconds,
                            std::string& token, std::string& error) {
    Store::Lease c(store_);
    if (!c.Ready(error)) return false;
    // Spent and stale tokens go as new ones are made, so the table never holds more than a few.
    SqlRows rows;
    if (!c->Run("DELETE FROM access_tokens WHERE expires <= ?1", {now}, rows, error)) return false;
    token = RandomToken();
    if (token.empty()) {
        error = "no random numbers for a token";
        return false;
    }
    return c->Run("INSERT INTO access_tokens (token_hash, player_id, kind, expires) VALUES (?1, ?2, ?3, ?4)",
                  {Sha256Hex(token), playerId, kind, now + ttlSeconds}, rows, error);
}

std::optional<std::string> EventStore::RedeemToken(std::string_view token, std::string_view kind, std::int64_t now, bool consume) {
    Store::Lease c(store_);
    if (!c) return std::nullopt;
    // Spending deletes the row first, so of two requests with one token only one finds it.
    SqlRows rows;
    std::string error;
    const std::string hash = Sha256Hex(token);
    const bool ok =
        consume
            ? c->Run(
                  "DELETE FROM access_tokens WHERE token_hash = ?1 AND kind = ?2 AND expires > ?3 RETURNING player_id",
                  {hash, kind, now}, rows, error)
            : c->Run("SELECT player_id FROM access_tokens WHERE token_hash = ?1 AND kind = ?2 AND expires > ?3",
                     {hash, kind, now}, rows, error);
    if (!ok || rows.Empty()) return std::nullopt;
    return rows.Text(0, 0);
}

bool EventStore::TieFeedback(std::string_view playerId, std::int64_t feedbackId) {
    Store::Lease c(store_);
    if (!c) return false;
    SqlRows rows;
    std::string error;
    return c->Run("INSERT INTO feedback_players (feedback_id, player_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING",
                  {feedbackId, playerId}, rows, error);
}

void EventStore::DropTokens(std::string_view playerId) {
    Store::Lease c(store_);
    if (!c) return;
    SqlRows rows;
    std::string error;
    c->Run("DELETE FROM access_tokens WHERE player_id = ?1", {playerId}, rows, error);
}

bool EventStore::ReadFigures(std::int64_t fromDay, std::int64_t toDay, Figures& out, std::string& error) {
    out = Figures{};
    Store::Lease c(store_);
    if (!c.Ready(error)) return false;
    Transaction tx(*c);
    if (!tx.BeginRead(error)) return false;
    auto read = [&](const char* sql, std::int64_t from, std::int64_t to, bool perDay) {
        SqlRows rows;
        if (!c->Run(sql, {from, to}, rows, error)) return false;
        for (std::size_t r = 0; r < rows.Size(); ++r) {
            const std::string metric = rows.Text(r, 0);
            const std::int64_t n = rows.Int(r, 3);
            if (n == 0) continue;
            if (perDay) {
                (metric == "rounds" ? out.roundsByDay : out.playersByDay)[rows.Int(r, 2)] += n;
            } else {
                out.totals[metric][rows.Text(r, 1)] += n;
            }
        }
        return true;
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
    return ok && tx.Commit(error);
}

bool EventStore::DeleteBefore(std::int64_t firstKeptDay, std::int64_t& deleted, std::string& error) {
    deleted = 0;
    Store::Lease c(store_);
    if (!c.Ready(error)) return false;
    std::lock_guard turn(store_.WriteTurn());
    Transaction tx(*c);
    if (!tx.BeginWrite(error)) return false;
    const std::int64_t month = MonthStart(firstKeptDay);
    SqlRows rows;
    // The month that the cut falls in keeps only the days after it.
    if (!c->Run("INSERT INTO event_sums (span, start, metric, bucket, n) "
                "SELECT 'month', ?2, metric, bucket, -SUM(n) FROM event_sums WHERE span = 'day' AND start >= ?2 AND "
                "start < ?1 "
                "GROUP BY metric, bucket "
                "ON CONFLICT (span, start, metric, bucket) DO UPDATE SET n = event_sums.n + excluded.n",
                {firstKeptDay, month}, rows, error) ||
        !c->Run("DELETE FROM events WHERE day < ?1", {firstKeptDay}, rows, error)) {
        return false;
    }
    deleted = rows.changed;
    if (!c->Run("DELETE FROM player_days WHERE day < ?1", {firstKeptDay}, rows, error) ||
        !c->Run("DELETE FROM event_sums WHERE span = 'day' AND start < ?1", {firstKeptDay}, rows, error) ||
        !c->Run("DELETE FROM event_sums WHERE span = 'month' AND start < ?1", {month}, rows, error)) {
        return false;
    }
    return tx.Commit(error);
}

}  // namespace server
