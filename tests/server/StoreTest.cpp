// The leaderboard store on its own, on SQLite and on PostgreSQL alike: ranks against a count made
// the slow way, every schema step bringing an older store forward, one identity across boards, and
// many requests at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "server/EventStore.h"
#include "server/Store.h"
#include "tests/server/PostgresCluster.h"

namespace {

namespace fs = std::filesystem;

std::string Id(int n, std::size_t width = 32) {
    char text[65];
    std::snprintf(text, sizeof text, "%0*x", static_cast<int>(width), n);
    return text;
}

// Each test on a store of its own: a SQLite file in a scratch folder, or a fresh database of the
// test program's PostgreSQL server.
class StoreTest : public ::testing::TestWithParam<server::Dialect> {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() / ("flapstrike-store-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (GetParam() == server::Dialect::Postgres) {
            std::string why;
            PostgresCluster* cluster = PostgresCluster::Shared(why);
            if (!cluster) GTEST_SKIP() << "no PostgreSQL for this test: " << why;
            url_ = cluster->NewDatabase();
            ASSERT_FALSE(url_.empty());
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / server::Store::kFileName; }
    bool Open(server::Store& store, std::string& error) const {
        return url_.empty() ? store.Open(File(), error) : store.OpenPostgres(url_, error);
    }
    // A connection of the test's own, for what a server of another version would have left.
    std::unique_ptr<server::Connection> Raw() const {
        std::string error;
        auto c = url_.empty() ? server::ConnectSqlite(File(), error) : server::ConnectPostgres(url_, error);
        EXPECT_TRUE(c) << error;
        return c;
    }

    fs::path dir_;
    std::string url_;
};

TEST_P(StoreTest, RanksAndTheTopAgreeWithACountOfEveryBetterPlayer) {
    server::Store store;
    std::string error;
    ASSERT_TRUE(Open(store, error)) << error;
    std::mt19937 random(7);
    std::map<std::string, std::int64_t> best;  // player -> best, as the board should hold it
    std::vector<std::string> order;            // players in the order their best was first reached
    for (int post = 0; post < 600; ++post) {
        const int player = static_cast<int>(random() % 150);
        const std::int64_t score = random() % 40;  // few distinct scores: many ties
        const std::string id = Id(player);
        const auto outcome = store.PostScore("best", id, Id(player, 64), "P" + std::to_string(player), score);
        ASSERT_NE(outcome.kind, server::PostOutcome::Kind::Failed) << outcome.error;
        if (!best.count(id) || score > best[id]) {
            best[id] = score;
            order.erase(std::remove(order.begin(), order.end(), id), order.end());
            order.push_back(id);
        }
        ASSERT_EQ(outcome.best, best[id]);
        int better = 0;
        for (const auto& [other, s] : best) better += s > best[id];
        ASSERT_EQ(outcome.rank, better + 1) << "post " << post;
    }
    std::vector<std::string> expected = order;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return best[a] > best[b]; });
    std::vector<server::RankedScore> top;
    ASSERT_TRUE(store.Top("best", 100, top, error)) << error;
    ASSERT_EQ(top.size(), 100u);
    for (std::size_t i = 0; i < top.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(top[i].playerId, expected[i]);
        EXPECT_EQ(top[i].score, best[expected[i]]);
        int better = 0;
        for (const auto& [other, s] : best) better += s > top[i].score;
        EXPECT_EQ(top[i].rank, better + 1);
        std::optional<server::RankedScore> one;
        ASSERT_TRUE(store.Player("best", top[i].playerId, one, error)) << error;
        ASSERT_TRUE(one);
        EXPECT_EQ(one->rank, top[i].rank);
    }
}

TEST_P(StoreTest, AStoreOfTheFirstSchemaIsBroughtForwardWithItsUncheckedScoresSetAside) {
    // The first schema, as servers before versions were kept left it: player 1 on two boards, and
    // someone else who claimed player 1's identifier on a third board with another secret.
    std::string error;
    {
        auto raw = Raw();
        ASSERT_TRUE(raw);
        ASSERT_TRUE(server::Store::Migrate(*raw, 1, error)) << error;
        const std::string h1 = server::Sha256Hex(Id(1, 64));
        const std::string h2 = server::Sha256Hex(Id(2, 64));
        const std::string other = server::Sha256Hex(Id(9, 64));
        const std::string sql =
            "DROP TABLE schema_version;"
            "INSERT INTO scores VALUES ('a', '" +
            Id(1) + "', '" + h1 +
            "', 'Ada', 50, 1);"
            "INSERT INTO scores VALUES ('a', '" +
            Id(2) + "', '" + h2 +
            "', 'Bo', 50, 2);"
            "INSERT INTO scores VALUES ('b', '" +
            Id(1) + "', '" + h1 +
            "', 'Ada', 70, 3);"
            "INSERT INTO scores VALUES ('c', '" +
            Id(1) + "', '" + other +
            "', 'Mallory', 900, 4);"
            "INSERT INTO feedback (received, message, contact) VALUES ('2026-12-01T00:00:00Z', 'kept', '');";
        ASSERT_TRUE(raw->Script(sql, error)) << error;
    }
    {
        server::Store store;
        ASSERT_TRUE(Open(store, error)) << error;
        // Scores from before they were checked leave the boards, which show only checked ones.
        std::vector<server::RankedScore> top;
        for (const char* board : {"a", "b", "c"}) {
            ASSERT_TRUE(store.Top(board, 10, top, error)) << error;
            EXPECT_TRUE(top.empty()) << board;
        }
        // The identity is player 1's on every board, the third included.
        EXPECT_EQ(store.PostScore("c", Id(1), Id(9, 64), "Mallory", 1000, "cmVwbGF5").kind, server::PostOutcome::Kind::WrongSecret);
        const auto own = store.PostScore("c", Id(1), Id(1, 64), "Ada", 5, "cmVwbGF5");
        EXPECT_EQ(own.kind, server::PostOutcome::Kind::Stored);
        EXPECT_EQ(own.rank, 1);
        // Order among equal scores goes on from where the old store left it.
        EXPECT_EQ(store.PostScore("a", Id(3), Id(3, 64), "Cy", 50, "cmVwbGF5").rank, 1);
        EXPECT_EQ(store.PostScore("a", Id(2), Id(2, 64), "Bo", 50, "cmVwbGF5").rank, 1);
        ASSERT_TRUE(store.Top("a", 10, top, error));
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0].name, "Cy");
        EXPECT_EQ(top[1].rank, 1);
        std::vector<server::Store::Feedback> feedback;
        ASSERT_TRUE(store.AllFeedback(feedback, error));
        ASSERT_EQ(feedback.size(), 1u);
        // New messages are numbered after the old.
        std::int64_t id = 0;
        ASSERT_TRUE(store.AddFeedback("new", "", error, &id)) << error;
        EXPECT_GT(id, feedback[0].id);
    }
    // They are kept aside, the rightful three and not the claimed one.
    auto raw = Raw();
    server::SqlRows rows;
    ASSERT_TRUE(raw->Run("SELECT board, name, score FROM unchecked_scores ORDER BY reached", {}, rows, error)) << error;
    std::vector<std::string> aside;
    for (std::size_t r = 0; r < rows.Size(); ++r) aside.push_back(rows.Text(r, 0) + ":" + rows.Text(r, 1) + ":" + rows.Text(r, 2));
    EXPECT_EQ(aside, (std::vector<std::string>{"a:Ada:50", "a:Bo:50", "b:Ada:70"}));
    // Opening again takes no step twice.
    server::Store again;
    ASSERT_TRUE(Open(again, error)) << error;
    std::vector<server::RankedScore> top;
    ASSERT_TRUE(again.Top("a", 10, top, error));
    ASSERT_EQ(top.size(), 2u);
}

TEST_P(StoreTest, EachScoreKeepsTheReplayOfItsRoundUntilItIsBettered) {
    server::Store store;
    std::string error;
    ASSERT_TRUE(Open(store, error)) << error;
    server::EventStore events(store);
    const auto stored = store.PostScore("best", Id(1), Id(1, 64), "Ada", 40, "b25l");
    ASSERT_EQ(stored.kind, server::PostOutcome::Kind::Stored);
    ASSERT_GT(stored.replay, 0);
    std::string replay;
    bool found = false;
    ASSERT_TRUE(store.Replay(stored.replay, replay, found, error)) << error;
    ASSERT_TRUE(found);
    EXPECT_EQ(replay, "b25l");
    // A lower score changes nothing; a better one brings its own replay, and the old one goes.
    EXPECT_EQ(store.PostScore("best", Id(1), Id(1, 64), "Ada", 30, "bG93").replay, 0);
    const auto better = store.PostScore("best", Id(1), Id(1, 64), "Ada", 50, "dHdv");
    ASSERT_GT(better.replay, stored.replay);
    ASSERT_TRUE(store.Replay(stored.replay, replay, found, error));
    EXPECT_FALSE(found);
    std::vector<server::RankedScore> top;
    ASSERT_TRUE(store.Top("best", 10, top, error));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].replay, better.replay);
    std::optional<server::RankedScore> mine;
    ASSERT_TRUE(store.Player("best", Id(1), mine, error));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->replay, better.replay);
    // An erased player's replays go with the rest of what the server held on them.
    ASSERT_TRUE(events.Erase(Id(1), error)) << error;
    ASSERT_TRUE(store.Replay(better.replay, replay, found, error));
    EXPECT_FALSE(found);
}

TEST_P(StoreTest, TheAnalyticsTablesAServerMadeForItselfAreKeptByTheirSchemaStep) {
    // A store of the second schema beside the events table as servers made it for themselves.
    std::string error;
    {
        auto raw = Raw();
        ASSERT_TRUE(raw);
        ASSERT_TRUE(server::Store::Migrate(*raw, 2, error)) << error;
        ASSERT_TRUE(
            raw->Script("CREATE TABLE events (player_id TEXT NOT NULL, uid TEXT NOT NULL, at BIGINT NOT NULL,"
                        " day BIGINT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, PRIMARY KEY (player_id, uid));"
                        "CREATE TABLE event_days (day BIGINT NOT NULL);"
                        "INSERT INTO events VALUES ('" +
                            Id(1) + "', 'u1', 86400, 1, 'GameStart', '{}');",
                        error))
            << error;
    }
    server::Store store;
    ASSERT_TRUE(Open(store, error)) << error;
    server::EventStore events(store);
    server::EventStore::Held held;
    ASSERT_TRUE(events.Holdings(Id(1), held, error)) << error;
    ASSERT_EQ(held.events.size(), 1u);
    EXPECT_EQ(held.events[0].uid, "u1");
    // The tables the step makes are there and work.
    const server::ValidEvent e{"u2", 2 * 86400, "GameStart", "{}"};
    EXPECT_EQ(events.AddEvents(Id(1), Id(1, 64), {e}, 3, 2 * 86400, server::EventLimits{}).kind,
              server::EventStore::AddOutcome::Kind::Stored);
    ASSERT_TRUE(events.Holdings(Id(1), held, error)) << error;
    EXPECT_EQ(held.events.size(), 2u);
    EXPECT_EQ(held.droppedReported, 3);
    std::string token;
    ASSERT_TRUE(events.IssueToken(Id(1), "access", 100, 60, token, error)) << error;
    EXPECT_EQ(events.RedeemToken(token, "access", 120, true), Id(1));
    EXPECT_EQ(events.RedeemToken(token, "access", 120, true), std::nullopt);
    std::int64_t deleted = 0;
    ASSERT_TRUE(events.DeleteBefore(2, deleted, error)) << error;
    EXPECT_EQ(deleted, 1);
    auto raw = Raw();
    server::SqlRows rows;
    ASSERT_TRUE(raw->Run("SELECT version FROM schema_version", {}, rows, error)) << error;
    EXPECT_EQ(rows.Int(0, 0), server::Store::SchemaVersion());
}

TEST_P(StoreTest, AnErasedPlayerLeavesTheBoardAndTheRanksOfThoseBelow) {
    server::Store store;
    server::EventStore events(store);
    std::string error;
    ASSERT_TRUE(Open(store, error)) << error;
    for (int p = 1; p <= 3; ++p) store.PostScore("best", Id(p), Id(p, 64), "P", 100 * p);
    store.PostScore("other", Id(3), Id(3, 64), "P", 5);
    ASSERT_TRUE(events.Erase(Id(3), error)) << error;
    std::optional<server::RankedScore> one;
    ASSERT_TRUE(store.Player("best", Id(2), one, error)) << error;
    ASSERT_TRUE(one);
    EXPECT_EQ(one->rank, 1);
    EXPECT_EQ(store.PostScore("other", Id(1), Id(1, 64), "P", 1).rank, 1);
    // The identifier is free again.
    EXPECT_EQ(store.PostScore("best", Id(3), Id(9, 64), "Q", 1).kind, server::PostOutcome::Kind::Stored);
}

// Servers answer reads of a board from what they kept while its change number stands, so the
// number must move with every change to the board, on a store kept from before the numbers too,
// and with nothing else.
TEST_P(StoreTest, ABoardsChangeNumberMovesWithEveryChangeToTheBoardAndNothingElse) {
    std::string error;
    {
        // A store of the schema before the numbers, with a score on it.
        auto raw = Raw();
        ASSERT_TRUE(raw);
        ASSERT_TRUE(server::Store::Migrate(*raw, 4, error)) << error;
        ASSERT_TRUE(raw->Script("INSERT INTO scores VALUES ('best', '" + Id(7) + "', 'Old', 10, 1)", error)) << error;
    }
    server::Store store;
    server::EventStore events(store);
    ASSERT_TRUE(Open(store, error)) << error;
    auto number = [&](const char* board) {
        std::int64_t version = -1;
        EXPECT_TRUE(store.BoardVersion(board, version, error)) << error;
        return version;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a new player", [&] { store.PostScore("best", Id(1), Id(1, 64), "Ada", 100); }},
        {"a better score", [&] { store.PostScore("best", Id(1), Id(1, 64), "Ada", 200); }},
        {"a new name with a lower score", [&] { store.PostScore("best", Id(1), Id(1, 64), "Ada L", 50); }},
        {"another player", [&] { store.PostScore("best", Id(2), Id(2, 64), "Bo", 100); }},
        {"the score kept from before", [&] { store.PostScore("best", Id(7), Id(7, 64), "Old", 300); }},
        {"an erasure", [&] { ASSERT_TRUE(events.Erase(Id(1), error)) << error; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const std::int64_t before = number("best");
        const std::int64_t elsewhere = number("other");
        change();
        EXPECT_GT(number("best"), before);
        EXPECT_EQ(number("other"), elsewhere);
    }
    // A lower score under the same name changes nothing, and moves nothing on.
    const std::int64_t settled = number("best");
    EXPECT_EQ(store.PostScore("best", Id(2), Id(2, 64), "Bo", 5).kind, server::PostOutcome::Kind::Kept);
    EXPECT_EQ(number("best"), settled);
}

// A database's own text order may pass over punctuation ("board:a#1" then sorts after "board:a$"),
// as many a language's does: the board's number must move on there all the same.
TEST(StoreOnPostgres, ABoardsChangeNumberMovesOnWhateverTheDatabasesTextOrder) {
    std::string why;
    PostgresCluster* cluster = PostgresCluster::Shared(why);
    if (!cluster) GTEST_SKIP() << "no PostgreSQL for this test: " << why;
    std::string error;
    auto admin = server::ConnectPostgres(cluster->Url("postgres"), error);
    ASSERT_TRUE(admin) << error;
    if (!admin->Script("CREATE DATABASE punctuation_blind TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US-u-ka-shifted'",
                       error)) {
        GTEST_SKIP() << "this PostgreSQL has no such text order: " << error;
    }
    server::Store store;
    ASSERT_TRUE(store.OpenPostgres(cluster->Url("punctuation_blind"), error)) << error;
    std::int64_t before = 0, after = 0;
    for (int p = 1; p <= 4; ++p) {
        ASSERT_TRUE(store.BoardVersion("best", before, error)) << error;
        ASSERT_EQ(store.PostScore("best", Id(p), Id(p, 64), "P", 10 * p).kind, server::PostOutcome::Kind::Stored);
        ASSERT_TRUE(store.BoardVersion("best", after, error)) << error;
        EXPECT_GT(after, before) << "post " << p;
    }
}

TEST_P(StoreTest, AStoreOfANewerSchemaIsRefusedRatherThanChanged) {
    std::string error;
    {
        server::Store store;
        ASSERT_TRUE(Open(store, error)) << error;
    }
    ASSERT_TRUE(Raw()->Script("UPDATE schema_version SET version = 99", error)) << error;
    server::Store store;
    EXPECT_FALSE(Open(store, error));
    EXPECT_NE(error.find("newer than this server's"), std::string::npos) << error;
}

TEST_P(StoreTest, PostsAndReadsSideBySideLoseNothingAndCountNothingTwice) {
    server::Store store;
    std::string error;
    ASSERT_TRUE(Open(store, error)) << error;
    constexpr int kWriters = 6;
    constexpr int kPostsEach = 40;
    std::atomic<int> failures{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kPostsEach; ++i) {
                const int player = w * kPostsEach + i;
                const auto out = store.PostScore("busy", Id(player), Id(player, 64), "P", player);
                if (out.kind != server::PostOutcome::Kind::Stored) ++failures;
            }
        });
    }
    std::thread reader([&] {
        std::vector<server::RankedScore> top;
        std::string why;
        while (writing) {
            if (!store.Top("busy", 100, top, why)) ++failures;
            for (std::size_t i = 1; i < top.size(); ++i) {
                if (top[i].score > top[i - 1].score) ++failures;
            }
        }
    });
    for (auto& t : threads) t.join();
    writing = false;
    reader.join();
    EXPECT_EQ(failures, 0);
    // Every player in, each once, with the rank a count gives.
    for (int player : {0, 77, kWriters * kPostsEach - 1}) {
        std::optional<server::RankedScore> one;
        ASSERT_TRUE(store.Player("busy", Id(player), one, error)) << error;
        ASSERT_TRUE(one);
        EXPECT_EQ(one->rank, kWriters * kPostsEach - player);
    }
}

TEST_P(StoreTest, PostsOfManyPlayersAtOnceKeepOneIdentityEachAndCountsThatAddUp) {
    server::Store store;
    std::string error;
    ASSERT_TRUE(Open(store, error)) << error;
    constexpr int kThreads = 8;
    constexpr int kPostsEach = 60;
    constexpr int kPlayers = 30;
    constexpr int kContested = 8;
    const char* const boards[] = {"one", "two", "three"};
    // Each post as it was sent: the board's best of a player is the highest of theirs, whatever the
    // order they were taken in.
    struct Sent {
        int player;
        int board;
        std::int64_t score;
    };
    std::vector<std::vector<Sent>> sent(kThreads);
    std::atomic<int> failed{0};
    // Per contested identifier, how many posts each of its two claimants had taken.
    std::vector<std::array<std::atomic<int>, 2>> taken(kContested);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 11);
            for (int i = 0; i < kPostsEach; ++i) {
                if (i % 10 == 0) {
                    // Two secrets claim each fresh identifier at once, each on a board of its own.
                    const int id = (i / 10 + t) % kContested;
                    const int claimant = t % 2;
                    const auto out = store.PostScore(boards[claimant], Id(1000 + id), Id(500 + claimant, 64), "C", 7);
                    if (out.kind == server::PostOutcome::Kind::Failed) ++failed;
                    if (out.kind == server::PostOutcome::Kind::Stored || out.kind == server::PostOutcome::Kind::Kept) ++taken[id][claimant];
                    continue;
                }
                const Sent post{static_cast<int>(random() % kPlayers), static_cast<int>(random() % 3), static_cast<std::int64_t>(random() % 12)};
                const auto out = store.PostScore(boards[post.board], Id(post.player), Id(post.player, 64), "P", post.score);
                if (out.kind == server::PostOutcome::Kind::Failed) {
                    ++failed;
                    ADD_FAILURE() << out.error;
                }
                sent[t].push_back(post);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed, 0);
    std::map<std::pair<int, int>, std::int64_t> best;  // (board, player) -> best
    for (const auto& mine : sent) {
        for (const Sent& p : mine) best[{p.board, p.player}] = std::max(best[{p.board, p.player}], p.score);
    }
    for (int b = 0; b < 3; ++b) {
        for (int player = 0; player < kPlayers; ++player) {
            if (!best.count({b, player})) continue;
            SCOPED_TRACE(std::string(boards[b]) + " player " + std::to_string(player));
            const std::int64_t mine = best[{b, player}];
            int better = 0;
            for (const auto& [key, score] : best) better += key.first == b && score > mine;
            std::optional<server::RankedScore> one;
            ASSERT_TRUE(store.Player(boards[b], Id(player), one, error)) << error;
            ASSERT_TRUE(one);
            EXPECT_EQ(one->score, mine);
            // The contested identifiers' scores of 7 count on boards one and two.
            if (b == 2) {
                EXPECT_EQ(one->rank, better + 1);
            }
        }
    }
    // Each contested identifier is one claimant's, on every board: the other's posts were refused.
    for (int id = 0; id < kContested; ++id) {
        SCOPED_TRACE("contested " + std::to_string(id));
        EXPECT_TRUE((taken[id][0] > 0) != (taken[id][1] > 0)) << taken[id][0] << " and " << taken[id][1];
        for (int claimant = 0; claimant < 2; ++claimant) {
            std::optional<server::RankedScore> one;
            ASSERT_TRUE(store.Player(boards[claimant], Id(1000 + id), one, error)) << error;
            EXPECT_EQ(one.has_value(), taken[id][claimant] > 0);
        }
    }
    // The counts behind every rank add up to the players on each board.
    std::vector<server::RankedScore> top;
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(store.Top(boards[b], 1000, top, error)) << error;
        for (std::size_t i = 0; i < top.size(); ++i) {
            int better = 0;
            for (const auto& other : top) better += other.score > top[i].score;
            EXPECT_EQ(top[i].rank, better + 1) << boards[b] << " " << i;
        }
    }
}

TEST_P(StoreTest, AStoreOfTheFourthSchemaKeepsTheOrderOfEqualScoresGoingOn) {
    std::string error;
    {
        // As the fourth schema's servers left it: a score reached 41st.
        auto raw = Raw();
        ASSERT_TRUE(raw);
        ASSERT_TRUE(server::Store::Migrate(*raw, 4, error)) << error;
        ASSERT_TRUE(raw->Script("INSERT INTO identities VALUES ('" + Id(1) + "', 'x', '2026-01-01T00:00:00Z');"
                                "INSERT INTO scores VALUES ('best', '" + Id(1) + "', 'First', 10, 41);"
                                "INSERT INTO score_counts VALUES ('best', 10, 1);"
                                "UPDATE counters SET value = 41 WHERE name = 'reached'",
                                error))
            << error;
    }
    server::Store store;
    ASSERT_TRUE(Open(store, error)) << error;
    ASSERT_EQ(store.PostScore("best", Id(2), Id(2, 64), "Second", 10).kind, server::PostOutcome::Kind::Stored);
    std::vector<server::RankedScore> top;
    ASSERT_TRUE(store.Top("best", 10, top, error)) << error;
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "First");
    EXPECT_EQ(top[1].name, "Second");
    EXPECT_EQ(top[1].rank, 1);
}

TEST_P(StoreTest, ConnectionsTheDatabaseEndedAreReplacedWithoutAFailedRequest) {
    if (GetParam() != server::Dialect::Postgres) GTEST_SKIP() << "a file has no connections to end";
    server::Store store;
    std::string error;
    ASSERT_TRUE(Open(store, error)) << error;
    ASSERT_EQ(store.PostScore("b", Id(1), Id(1, 64), "Ada", 5).kind, server::PostOutcome::Kind::Stored);
    // As a restart of the database does to every server's pooled connections.
    auto raw = Raw();
    server::SqlRows rows;
    ASSERT_TRUE(raw->Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database()"
                         " AND pid <> pg_backend_pid()",
                         {}, rows, error))
        << error;
    ASSERT_FALSE(rows.Empty());
    for (int i = 0; i < 500; ++i) {  // until they have gone
        ASSERT_TRUE(raw->Run("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()",
                             {}, rows, error))
            << error;
        if (rows.Int(0, 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<server::RankedScore> top;
    EXPECT_TRUE(store.Top("b", 10, top, error)) << error;
    EXPECT_EQ(top.size(), 1u);
    EXPECT_TRUE(store.Reachable(error)) << error;
    EXPECT_EQ(store.PostScore("b", Id(2), Id(2, 64), "Bo", 6).kind, server::PostOutcome::Kind::Stored);
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, ::testing::Values(server::Dialect::Sqlite, server::Dialect::Postgres),
                         [](const auto& test) {
                             return test.param == server::Dialect::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
