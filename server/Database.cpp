#include "server/Database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <ctime>
#include <utility>

namespace server {
namespace {

// Every writer of the whole of a PostgreSQL store takes this lock for its transaction, as every
// writer of a SQLite file takes the file's: writers take turns, readers never wait. A writer of one
// key's rows shares it with the others of its kind, and takes the key's own lock (in the two-number
// space of advisory locks, apart from this one's) for its turn among that key's writers.
constexpr const char* kPostgresBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(7302180317)";
constexpr const char* kPostgresBeginWriteOf = "BEGIN; SELECT pg_advisory_xact_lock_shared(7302180317)";
constexpr const char* kPostgresKeyTurn = "SELECT pg_advisory_xact_lock(730218, hashtext(?1))";

std::string DatabaseMessage(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "unknown database error" : text;
}

// "Already exists, skipping" and the like are no news to an operator.
void IgnoreNotice(void*, const char*) {}

// ?N placeholders as PostgreSQL writes them ($N); quoted text is left as it is.
std::string DollarPlaceholders(const char* sql) {
    std::string out;
    bool quoted = false;
    for (const char* p = sql; *p; ++p) {
        if (*p == '\'') quoted = !quoted;
        out.push_back(!quoted && *p == '?' && p[1] >= '0' && p[1] <= '9' ? '$' : *p);
    }
    return out;
}

class SqliteConnection final : public Connection {
public:
    ~SqliteConnection() override {
        for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    bool Open(const std::filesystem::path& file, std::string& error) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return false;
        }
        // Writers of other processes queue for one another; readers never wait (write-ahead log).
        sqlite3_busy_timeout(db_, 5000);
        // A score the server has acknowledged survives a crash or a power cut.
        if (!Script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error)) {
            error = file.string() + ": " + error;
            return false;
        }
        return true;
    }
    Dialect Kind() const override { return Dialect::Sqlite; }
    bool Healthy() const override { return db_ != nullptr; }

    bool Script(std::string_view sql, std::string& error) override {
        const std::string text(sql);
        char* message = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = message ? message : "unknown database error";
        sqlite3_free(message);
        return false;
    }

    bool RunValues(const char* sql, const SqlValue* values, std::size_t count, SqlRows& out,
                   std::string& error) override {
        out = SqlRows{};
        auto [it, fresh] = prepared_.emplace(sql, nullptr);
        if (fresh && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &it->second, nullptr) != SQLITE_OK) {
            prepared_.erase(it);
            error = sqlite3_errmsg(db_);
            return false;
        }
        sqlite3_stmt* stmt = it->second;
        for (std::size_t i = 0; i < count; ++i) {
            const int index = static_cast<int>(i) + 1;
            if (const auto* n = std::get_if<std::int64_t>(&values[i])) {
                sqlite3_bind_int64(stmt, index, *n);
            } else {
                const std::string_view text = std::get<std::string_view>(values[i]);
                sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        int step = 0;
        const int columns = sqlite3_column_count(stmt);
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto& row = out.rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                const auto* t = sqlite3_column_text(stmt, c);
                if (t) {
                    row.emplace_back(std::string(reinterpret_cast<const char*>(t),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                } else {
                    row.emplace_back();
                }
            }
        }
        const bool ok = step == SQLITE_DONE;
        if (!ok) error = sqlite3_errmsg(db_);
        if (ok && !sqlite3_stmt_readonly(stmt)) out.changed = sqlite3_changes(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> prepared_;
};

class PostgresConnection final : public Connection {
public:
    ~PostgresConnection() override { PQfinish(pg_); }
    bool Open(const std::string& url, std::string& error) {
        pg_ = PQconnectdb(url.c_str());
        if (!pg_ || PQstatus(pg_) != CONNECTION_OK) {
            error = "cannot connect to " + WithoutPassword(url) + ": " +
                    DatabaseMessage(pg_ ? PQerrorMessage(pg_) : "out of memory");
            return false;
        }
        PQsetNoticeProcessor(pg_, IgnoreNotice, nullptr);
        return ScriptOnce("SET client_min_messages = warning", error);
    }
    Dialect Kind() const override { return Dialect::Postgres; }
    bool Healthy() const override { return pg_ && PQstatus(pg_) == CONNECTION_OK; }

    void Leased() override { leased_ = true; }

    bool Script(std::string_view sql, std::string& error) override {
        const bool first = std::exchange(leased_, false);
        return ScriptOnce(sql, error) || (first && Reconnected() && ScriptOnce(sql, error));
    }

    bool RunValues(const char* sql, const SqlValue* values, std::size_t count, SqlRows& out, std::string& error) override {
        const bool first = std::exchange(leased_, false);
        return RunOnce(sql, values, count, out, error) || (first && Reconnected() && RunOnce(sql, values, count, out, error));
    }

private:
    // A connection that broke before the first statement of a lease ran is made again.
    bool Reconnected() {
        if (PQstatus(pg_) == CONNECTION_OK) return false;
        PQreset(pg_);
        prepared_.clear();
        std::string ignored;
        return PQstatus(pg_) == CONNECTION_OK && ScriptOnce("SET client_min_messages = warning", ignored);
    }

    bool ScriptOnce(std::string_view sql, std::string& error) {
        const std::string text(sql);
        PGresult* result = PQexec(pg_, text.c_str());
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) error = DatabaseMessage(result ? PQresultErrorMessage(result) : PQerrorMessage(pg_));
        PQclear(result);
        return ok;
    }

    bool RunOnce(const char* sql, const SqlValue* values, std::size_t count, SqlRows& out, std::string& error) {
        out = SqlRows{};
        std::vector<std::string> texts(count);
        std::vector<const char*> pointers(count);
        std::vector<int> lengths(count);
        std::vector<Oid> types(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto* n = std::get_if<std::int64_t>(&values[i])) {
                texts[i] = std::to_string(*n);
                types[i] = 20;  // int8, so a number placed in a select list is not taken for text
            } else {
                texts[i] = std::get<std::string_view>(values[i]);
                types[i] = 0;  // whatever the column compared with is
            }
            pointers[i] = texts[i].c_str();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        auto [it, fresh] = prepared_.emplace(sql, std::string());
        if (fresh) {
            it->second = "s" + std::to_string(prepared_.size());
            PGresult* made = PQprepare(pg_, it->second.c_str(), DollarPlaceholders(sql).c_str(),
                                       static_cast<int>(count), types.data());
            const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
            if (!ok) error = DatabaseMessage(made ? PQresultErrorMessage(made) : PQerrorMessage(pg_));
            PQclear(made);
            if (!ok) {
                prepared_.erase(it);
                return false;
            }
        }
        PGresult* result = PQexecPrepared(pg_, it->second.c_str(), static_cast<int>(count), pointers.data(),
                                          lengths.data(), nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) {
            error = DatabaseMessage(result ? PQresultErrorMessage(result) : PQerrorMessage(pg_));
            PQclear(result);
            return false;
        }
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        out.rows.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            auto& row = out.rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    row.emplace_back();
                } else {
                    row.emplace_back(
                        std::string(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c))));
                }
            }
        }
        const char* changed = PQcmdTuples(result);
        if (changed && *changed)
            std::from_chars(changed, changed + std::char_traits<char>::length(changed), out.changed);
        PQclear(result);
        return true;
    }

    PGconn* pg_ = nullptr;
    std::map<const char*, std::string> prepared_;
    bool leased_ = false;
};

}  // namespace

std::string SqlRows::Text(std::size_t row, int column) const {
    const auto& value = rows[row][static_cast<std::size_t>(column)];
    return value ? *value : std::string();
}

std::int64_t SqlRows::Int(std::size_t row, int column) const {
    const auto& value = rows[row][static_cast<std::size_t>(column)];
    std::int64_t n = 0;
    if (value) std::from_chars(value->data(), value->data() + value->size(), n);
    return n;
}

bool Connection::BeginWrite(std::string& error) {
    return Script(Kind() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : kPostgresBeginWrite, error);
}

bool Connection::BeginWriteOf(std::string_view key, std::string& error) {
    if (Kind() == Dialect::Sqlite) return BeginWrite(error);
    SqlRows rows;
    if (Script(kPostgresBeginWriteOf, error) && Run(kPostgresKeyTurn, {key}, rows, error)) return true;
    Rollback();
    return false;
}

bool Connection::BeginRead(std::string& error) {
    return Script(Kind() == Dialect::Sqlite ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", error);
}

void Connection::Rollback() {
    std::string ignored;
    Script("ROLLBACK", ignored);
}

std::string ForDialect(std::string_view sql, Dialect dialect) {
    const bool lite = dialect == Dialect::Sqlite;
    const std::pair<std::string_view, std::string_view> words[] = {
        {"{id}", lite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY"},
        {"{now}", lite ? "strftime('%Y-%m-%dT%H:%M:%SZ', 'now')"
                       : R"(to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'))"},
    };
    std::string out(sql);
    for (std::size_t at = out.find("{postgres}"); at != std::string::npos; at = out.find("{postgres}", at)) {
        const std::size_t end = out.find("{/postgres}", at);
        if (end == std::string::npos) break;
        if (lite) {
            out.erase(at, end + 11 - at);
        } else {
            out.erase(end, 11);
            out.erase(at, 10);
        }
    }
    for (const auto& [word, text] : words) {
        for (std::size_t at = out.find(word); at != std::string::npos; at = out.find(word, at + text.size())) {
            out.replace(at, word.size(), text);
        }
    }
    return out;
}

std::unique_ptr<Connection> ConnectSqlite(const std::filesystem::path& file, std::string& error) {
    auto c = std::make_unique<SqliteConnection>();
    if (!c->Open(file, error)) return nullptr;
    return c;
}

std::unique_ptr<Connection> ConnectPostgres(const std::string& url, std::string& error) {
    auto c = std::make_unique<PostgresConnection>();
    if (!c->Open(url, error)) return nullptr;
    return c;
}

bool IsPostgresUrl(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string WithoutPassword(const std::string& url) {
    // postgresql://user:password@host/... keeps the user; ?password=... goes whole.
    std::string out = url;
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t at = out.find('@', start);
        const std::size_t slash = out.find('/', start);
        if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
            const std::size_t colon = out.find(':', start);
            if (colon != std::string::npos && colon < at) out.replace(colon, at - colon, ":***");
        }
    }
    for (std::size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
        const std::size_t value = p + 9;
        const std::size_t end = out.find_first_of("& ", value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace server
