#pragma once
// The store's connection to its database, SQLite's file or a PostgreSQL server, behind one small
// interface so the schema, its migrations and every query are written once. Statements are
// constant text with numbered placeholders (?1, ?2 ...) and the values travel beside them, bound by
// the database's own client: nothing a client sends ever becomes SQL text.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

enum class Dialect { Sqlite, Postgres };

using SqlValue = std::variant<std::int64_t, std::string_view>;

// What one statement gave: its rows (every value as text, null as nothing) and how many rows it
// changed.
struct SqlRows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::int64_t changed = 0;

    bool Empty() const { return rows.empty(); }
    std::size_t Size() const { return rows.size(); }
    bool IsNull(std::size_t row, int column) const { return !rows[row][static_cast<std::size_t>(column)]; }
    std::string Text(std::size_t row, int column) const;
    std::int64_t Int(std::size_t row, int column) const;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect Kind() const = 0;
    // Several statements without values, as the schema's steps are.
    virtual bool Script(std::string_view sql, std::string& error) = 0;
    // One statement; `sql` must be a constant (its address keys the statement prepared for it).
    bool Run(const char* sql, std::initializer_list<SqlValue> values, SqlRows& out, std::string& error) {
        return RunValues(sql, values.begin(), values.size(), out, error);
    }
    virtual bool RunValues(const char* sql, const SqlValue* values, std::size_t count, SqlRows& out,
                           std::string& error) = 0;
    // False once the connection is known to be lost; the pool then drops it.
    virtual bool Healthy() const = 0;
    // The pool hands the connection out: if the database ended it while it sat idle (a restart),
    // its first statement connects again and runs rather than fail; later ones, inside what the
    // caller began, fail as they are.
    virtual void Leased() {}

    // A transaction that changes the store. Writers take turns across every server of one store
    // (SQLite's lock on its file, an advisory lock on PostgreSQL), so a read followed by a write
    // inside one sees no other writer's change in between.
    bool BeginWrite(std::string& error);
    // A transaction that changes only what belongs to `key` (a player) beside rows every such
    // writer shares by rows of their own (counts, a board's number). On PostgreSQL writers of
    // different keys run side by side, those of one key take turns, and a writer of the whole
    // store (BeginWrite) waits for all of them and they for it; on SQLite it is BeginWrite.
    bool BeginWriteOf(std::string_view key, std::string& error);
    // A transaction that only reads, seeing one moment of the store.
    bool BeginRead(std::string& error);
    bool Commit(std::string& error) { return Script("COMMIT", error); }
    void Rollback();
};

// A transaction that is rolled back unless it was committed, however the function using it ends.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) {}
    ~Transaction() {
        if (open_) c_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool BeginWrite(std::string& error) { return open_ = c_.BeginWrite(error); }
    bool BeginWriteOf(std::string_view key, std::string& error) { return open_ = c_.BeginWriteOf(key, error); }
    bool BeginRead(std::string& error) { return open_ = c_.BeginRead(error); }
    bool Commit(std::string& error) {
        open_ = false;
        if (c_.Commit(error)) return true;
        c_.Rollback();
        return false;
    }

private:
    Connection& c_;
    bool open_ = false;
};

// The schema text for a dialect: "{id}" becomes an auto-numbered key, "{now}" the time as
// YYYY-MM-DDTHH:MM:SSZ in UTC; what stands between "{postgres}" and "{/postgres}" is for PostgreSQL
// alone.
std::string ForDialect(std::string_view sql, Dialect dialect);

std::unique_ptr<Connection> ConnectSqlite(const std::filesystem::path& file, std::string& error);
// `url`: a postgresql:// address (libpq's connection string); a password is better kept in
// PGPASSWORD or ~/.pgpass than on a command line.
std::unique_ptr<Connection> ConnectPostgres(const std::string& url, std::string& error);
// The address without its password, for messages and logs.
std::string WithoutPassword(const std::string& url);
bool IsPostgresUrl(std::string_view location);

// The time now as the store writes it: YYYY-MM-DDTHH:MM:SSZ in UTC.
std::string UtcNow();

}  // namespace server
