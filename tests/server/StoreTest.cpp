// The leaderboard store on its own: ranks against a count made the slow way, an old store brought
// forward, one identity across boards, and many requests at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "server/EventStore.h"
#include "server/Store.h"

namespace {

namespace fs = std::filesystem;

std::string Id(int n, std::size_t width = 32) {
    char text[65];
    std::snprintf(text, sizeof text, "%0*x", static_cast<int>(width), n);
    return text;
}

class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() / ("flapstrike-store-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~StoreTest() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / server::Store::kFileName; }

    fs::path dir_;
};

TEST_F(StoreTest, RanksAndTheTopAgreeWithACountOfEveryBetterPlayer) {
    server::Store store;
    std::string error;
    ASSERT_TRUE(store.Open(File(), error)) << error;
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

TEST_F(StoreTest, AStoreOfTheFirstSchemaIsBroughtForwardWithItsUncheckedScoresSetAside) {
    // The first schema, as servers before versions were kept left it: player 1 on two boards, and
    // someone else who claimed player 1's identifier on a third board with another secret.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    const std::string h1 = server::Sha256Hex(Id(1, 64));
    const std::string h2 = server::Sha256Hex(Id(2, 64));
    const std::string other = server::Sha256Hex(Id(9, 64));
    const std::string sql =
        "CREATE TABLE scores (board TEXT NOT NULL, player_id TEXT NOT NULL, secret_hash TEXT NOT NULL, name TEXT NOT NULL,"
        " score INTEGER NOT NULL, reached INTEGER NOT NULL, PRIMARY KEY (board, player_id));"
        "CREATE INDEX scores_by_rank ON scores (board, score DESC, reached);"
        "CREATE TABLE feedback (id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL, message TEXT NOT NULL,"
        " contact TEXT NOT NULL);"
        "INSERT INTO scores VALUES ('a', '" + Id(1) + "', '" + h1 + "', 'Ada', 50, 1);"
        "INSERT INTO scores VALUES ('a', '" + Id(2) + "', '" + h2 + "', 'Bo', 50, 2);"
        "INSERT INTO scores VALUES ('b', '" + Id(1) + "', '" + h1 + "', 'Ada', 70, 3);"
        "INSERT INTO scores VALUES ('c', '" + Id(1) + "', '" + other + "', 'Mallory', 900, 4);"
        "INSERT INTO feedback (received, message, contact) VALUES ('2026-12-01T00:00:00Z', 'kept', '');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    std::string error;
    {
        server::Store store;
        ASSERT_TRUE(store.Open(File(), error)) << error;
        // Scores from before they were checked leave the boards, which show only checked ones, and
        // are kept aside: the rightful three, not the claimed one.
        std::vector<server::RankedScore> top;
        for (const char* board : {"a", "b", "c"}) {
            ASSERT_TRUE(store.Top(board, 10, top, error)) << error;
            EXPECT_TRUE(top.empty()) << board;
        }
        // The identity is player 1's on every board, the third included.
        EXPECT_EQ(store.PostScore("c", Id(1), Id(9, 64), "Mallory", 1000, "replay").kind, server::PostOutcome::Kind::WrongSecret);
        const auto own = store.PostScore("c", Id(1), Id(1, 64), "Ada", 5, "replay");
        EXPECT_EQ(own.kind, server::PostOutcome::Kind::Stored);
        EXPECT_EQ(own.rank, 1);
        // Order among equal scores goes on from where the old store left it.
        EXPECT_EQ(store.PostScore("a", Id(3), Id(3, 64), "Cy", 50, "replay").rank, 1);
        EXPECT_EQ(store.PostScore("a", Id(2), Id(2, 64), "Bo", 50, "replay").rank, 1);
        ASSERT_TRUE(store.Top("a", 10, top, error));
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0].name, "Cy");
        EXPECT_EQ(top[1].rank, 1);
        std::vector<server::Store::Feedback> feedback;
        ASSERT_TRUE(store.AllFeedback(feedback, error));
        ASSERT_EQ(feedback.size(), 1u);
    }
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* aside = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(board || ':' || name || ':' || score, ' ') FROM "
                                     "(SELECT * FROM unchecked_scores ORDER BY reached)", -1, &aside, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(aside), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(aside, 0)), "a:Ada:50 a:Bo:50 b:Ada:70");
    sqlite3_finalize(aside);
    sqlite3_close(db);
    // Opening again takes no step twice.
    server::Store again;
    ASSERT_TRUE(again.Open(File(), error)) << error;
    std::vector<server::RankedScore> top;
    ASSERT_TRUE(again.Top("a", 10, top, error));
    ASSERT_EQ(top.size(), 2u);
}

TEST_F(StoreTest, EachScoreKeepsTheReplayOfItsRoundUntilItIsBettered) {
    server::Store store;
    server::EventStore events;
    std::string error;
    ASSERT_TRUE(store.Open(File(), error)) << error;
    ASSERT_TRUE(events.Open(File(), error)) << error;
    const std::string first("round one\0\xff", 11);
    const auto stored = store.PostScore("best", Id(1), Id(1, 64), "Ada", 40, first);
    ASSERT_EQ(stored.kind, server::PostOutcome::Kind::Stored);
    ASSERT_GT(stored.replay, 0);
    std::string bytes;
    bool found = false;
    ASSERT_TRUE(store.Replay(stored.replay, bytes, found, error)) << error;
    ASSERT_TRUE(found);
    EXPECT_EQ(bytes, first);  // bytes, not text
    // A lower score changes nothing; a better one brings its own replay, and the old one goes.
    EXPECT_EQ(store.PostScore("best", Id(1), Id(1, 64), "Ada", 30, "lower").replay, 0);
    const auto better = store.PostScore("best", Id(1), Id(1, 64), "Ada", 50, "round two");
    ASSERT_GT(better.replay, stored.replay);
    ASSERT_TRUE(store.Replay(stored.replay, bytes, found, error));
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
    ASSERT_TRUE(store.Replay(better.replay, bytes, found, error));
    EXPECT_FALSE(found);
}

TEST_F(StoreTest, AnErasedPlayerLeavesTheBoardAndTheRanksOfThoseBelow) {
    server::Store store;
    server::EventStore events;
    std::string error;
    ASSERT_TRUE(store.Open(File(), error)) << error;
    ASSERT_TRUE(events.Open(File(), error)) << error;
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

TEST_F(StoreTest, AStoreOfANewerSchemaIsRefusedRatherThanChanged) {
    std::string error;
    {
        server::Store store;
        ASSERT_TRUE(store.Open(File(), error)) << error;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    server::Store store;
    EXPECT_FALSE(store.Open(File(), error));
    EXPECT_NE(error.find("newer than this server's"), std::string::npos) << error;
}

TEST_F(StoreTest, PostsAndReadsSideBySideLoseNothingAndCountNothingTwice) {
    server::Store store;
    std::string error;
    ASSERT_TRUE(store.Open(File(), error)) << error;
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

}  // namespace
