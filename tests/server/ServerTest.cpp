// flapstrike-server on a loopback port: the date, the pages, the tuning file, the feedback form, the
// leaderboard with its order, ties, secrets and restarts, and the requests it refuses.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/Limits.h"
#include "server/Options.h"
#include "server/Store.h"
#include "server/WebServer.h"

namespace {

using nlohmann::json;

std::string Hex(char digit, std::size_t n) { return std::string(n, digit); }

class ServerTest : public ::testing::Test {
protected:
    ServerTest() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("flapstrike-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ServerTest() override {
        StopServer();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void StartServer() {
        store_ = std::make_unique<server::Store>();
        std::string error;
        ASSERT_TRUE(store_->Open(dir_ / server::Store::kFileName, error)) << error;
        ASSERT_TRUE(log_.Open(dir_ / "requests.log", false, error)) << error;
        server::ServerConfig config;
        config.dataDir = dir_;
        config.now = [this] { return now_.load(); };
        web_ = std::make_unique<server::WebServer>(config, *store_, &log_);
        ASSERT_TRUE(web_->Bind("127.0.0.1", 0, error)) << error;
        thread_ = std::thread([this] { web_->Run(); });
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", web_->Port());
        client_->set_keep_alive(false);
    }
    void StopServer() {
        if (!web_) return;
        web_->Stop();
        if (thread_.joinable()) thread_.join();
        client_.reset();
        web_.reset();
        store_.reset();
    }

    httplib::Result PostScore(const std::string& board, const json& body) {
        return client_->Post(("/leaderboards/" + board + "/scores").c_str(), body.dump(), "application/json");
    }
    // A well-formed post for player `n` (ids and secrets made of one repeated digit).
    httplib::Result Post(char n, const std::string& name, std::int64_t score, const std::string& board = "best") {
        return PostScore(board, {{"playerId", Hex(n, 32)}, {"secret", Hex(n, 64)}, {"name", name}, {"score", score}});
    }
    json Board(const std::string& query = "") {
        auto res = client_->Get(("/leaderboards/best" + query).c_str());
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        return json::parse(res->body);
    }
    std::string ReadLog() {
        std::ifstream in(dir_ / "requests.log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::atomic<std::time_t> now_{1797523509};  // 2026-12-17 16:05:09 UTC
    std::unique_ptr<server::Store> store_;
    server::RequestLog log_;
    std::unique_ptr<server::WebServer> web_;
    std::unique_ptr<httplib::Client> client_;
    std::thread thread_;
};

TEST(ServerDate, MonthDayYearSlashHourMinuteSecondInUtc) {
    const std::pair<std::time_t, const char*> cases[] = {
        {0, "01-01-1970/00:00:00"},
        {1797523509, "12-17-2026/16:05:09"},
        {1835395200, "02-29-2028/00:00:00"},
        {1797523509 + 86400 - 1, "12-18-2026/16:05:08"},
        {253402300799, "12-31-9999/23:59:59"},
    };
    for (const auto& [when, text] : cases) EXPECT_EQ(server::FormatServerDate(when), text) << when;
}

TEST_F(ServerTest, TheDateComesFromTheServerClockAndIsNeverCached) {
    StartServer();
    auto res = client_->Get("/getdate.php");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "12-17-2026/16:05:09");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    now_ += 86400;
    EXPECT_EQ(client_->Get("/getdate.php")->body, "12-18-2026/16:05:09");
}

TEST_F(ServerTest, PagesAreServedInTheGameLookAndAnswersTurnOutsideTextIntoText) {
    StartServer();
    for (const char* path : {"/", "/privacy-policy/", "/feedback/", "/personal-data/?id=0123456789abcdef0123456789abcdef"}) {
        SCOPED_TRACE(path);
        auto res = client_->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(res->body.find("<footer>"), std::string::npos);
        EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    }
    // An identifier alone opens nothing: the page says how to open it from the game, and shows nothing back.
    EXPECT_EQ(client_->Get("/personal-data/?id=0123456789abcdef0123456789abcdef")->body.find("0123456789abcdef0123456789abcdef"),
              std::string::npos);
    const std::string page = client_->Get("/personal-data/?id=%3Cscript%3Ealert(1)%3C/script%3E")->body;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("from the game"), std::string::npos);
    auto moved = client_->Get("/feedback");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 301);
    EXPECT_EQ(moved->get_header_value("Location"), "/feedback/");
    auto missing = client_->Get("/wp-admin/");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("There is no such page"), std::string::npos);
}

TEST_F(ServerTest, TheFeedbackFormStoresTheMessageAndKeepsItThroughARestart) {
    StartServer();
    auto sent = client_->Post("/feedback/", "message=The+archers+are+%3Cb%3Etoo%3C%2Fb%3E+fast%0Aplease&contact=me%40example.org",
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    EXPECT_NE(sent->body.find("Thank you"), std::string::npos);

    struct Refused {
        const char* body;
        const char* contentType;
        int status;
        const char* says;
    };
    const std::string tooLong = "message=" + std::string(server::kMaxFeedbackChars + 1, 'a');
    const Refused refused[] = {
        {"message=+++&contact=", "application/x-www-form-urlencoded", 400, "Please write a message first."},
        {tooLong.c_str(), "application/x-www-form-urlencoded", 400, "longer than 4000 characters"},
        {"message=hi%00there", "application/x-www-form-urlencoded", 400, "cannot be stored"},
        {"message=%ff%fe", "application/x-www-form-urlencoded", 400, "cannot be stored"},
        {"{\"message\": \"hi\"}", "application/json", 415, "from the form"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.says);
        auto res = client_->Post("/feedback/", r.body, r.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, r.status);
        EXPECT_NE(res->body.find(r.says), std::string::npos);
        EXPECT_NE(res->body.find("<form"), std::string::npos);
    }
    // A refused message is given back to the player to mend, as text.
    auto kept = client_->Post("/feedback/", "message=%3Cscript%3E" + std::string(server::kMaxFeedbackChars, 'a'),
                              "application/x-www-form-urlencoded");
    EXPECT_EQ(kept->body.find("<script>"), std::string::npos);
    EXPECT_NE(kept->body.find("&lt;script&gt;aaa"), std::string::npos);

    StopServer();
    StartServer();
    std::vector<server::Store::Feedback> all;
    std::string error;
    ASSERT_TRUE(store_->AllFeedback(all, error)) << error;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].message, "The archers are <b>too</b> fast\nplease");
    EXPECT_EQ(all[0].contact, "me@example.org");
    EXPECT_FALSE(all[0].receivedAt.empty());
}

TEST_F(ServerTest, TheTuningFileIsServedAsItStandsOrAsNoOverridesWhenThereIsNone) {
    StartServer();
    auto none = client_->Get("/remote-config.json");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 200);
    EXPECT_EQ(json::parse(none->body), json::object());

    std::ofstream(dir_ / server::WebServer::kRemoteConfigFile) << R"({"PlayerInvulnerable": true, "EggSpawnTime": 3})";
    auto some = client_->Get("/remote-config.json");
    EXPECT_EQ(some->status, 200);
    EXPECT_EQ(json::parse(some->body), (json{{"PlayerInvulnerable", true}, {"EggSpawnTime", 3}}));

    std::ofstream(dir_ / server::WebServer::kRemoteConfigFile) << R"({"PlayerInvulnerable": tru)";
    auto broken = client_->Get("/remote-config.json");
    EXPECT_EQ(broken->status, 500);
    EXPECT_NE(broken->body.find("not a JSON object"), std::string::npos);
}

TEST_F(ServerTest, TheBoardKeepsEachPlayersBestInOrderWithTiesSharingARankAndTheFirstToReachItFirst) {
    StartServer();
    ASSERT_EQ(Post('1', "Ada", 300)->status, 200);
    ASSERT_EQ(Post('2', "Bo", 500)->status, 200);
    ASSERT_EQ(Post('3', "Cy", 300)->status, 200);
    ASSERT_EQ(Post('4', "Di", 100)->status, 200);
    // A lower score keeps the best; a higher one replaces it and may rename the player.
    auto lower = Post('2', "Bo", 50);
    EXPECT_EQ(json::parse(lower->body), (json{{"stored", false}, {"best", 500}, {"rank", 1}}));
    auto higher = Post('4', "Dee", 300);
    EXPECT_EQ(json::parse(higher->body), (json{{"stored", true}, {"best", 300}, {"rank", 2}}));

    const json board = Board("?player=" + Hex('3', 32));
    std::vector<std::tuple<int, std::string, std::int64_t>> seen;
    for (const json& e : board["entries"]) seen.emplace_back(e["rank"], e["name"], e["score"]);
    const std::vector<std::tuple<int, std::string, std::int64_t>> expected = {
        {1, "Bo", 500}, {2, "Ada", 300}, {2, "Cy", 300}, {2, "Dee", 300}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(board["player"]["rank"], 2);
    EXPECT_EQ(board["player"]["name"], "Cy");
    EXPECT_EQ(Board("?player=" + Hex('9', 32))["player"], nullptr);
    EXPECT_EQ(Board("?limit=2")["entries"].size(), 2u);
    // Boards are apart from each other.
    EXPECT_TRUE(json::parse(client_->Get("/leaderboards/other")->body)["entries"].empty());
}

TEST_F(ServerTest, TheBoardHoldsAHundredAndSurvivesARestart) {
    StartServer();
    for (int i = 0; i < 120; ++i) {
        char id[33];
        std::snprintf(id, sizeof id, "%032x", i);
        ASSERT_EQ(PostScore("best", {{"playerId", id}, {"secret", Hex('a', 64)}, {"name", "P" + std::to_string(i)}, {"score", i}})->status,
                  200);
    }
    StopServer();
    StartServer();
    const json board = Board("?player=" + std::string(32, '0'));
    ASSERT_EQ(board["entries"].size(), 100u);
    EXPECT_EQ(board["entries"][0]["name"], "P119");
    EXPECT_EQ(board["entries"][99]["name"], "P20");
    EXPECT_EQ(board["player"]["rank"], 120);
}

TEST_F(ServerTest, APlayerIdentifierCannotBeTakenOverWithoutItsSecret) {
    StartServer();
    ASSERT_EQ(Post('1', "Ada", 300)->status, 200);
    auto stolen = PostScore("best", {{"playerId", Hex('1', 32)}, {"secret", Hex('f', 64)}, {"name", "Mallory"}, {"score", 9000}});
    ASSERT_TRUE(stolen);
    EXPECT_EQ(stolen->status, 403);
    const json entry = Board()["entries"][0];
    EXPECT_EQ(entry["name"], "Ada");
    EXPECT_EQ(entry["score"], 300);
    // The store holds a hash of the secret, never the secret.
    StopServer();
    std::ifstream db(dir_ / server::Store::kFileName, std::ios::binary);
    std::ostringstream bytes;
    bytes << db.rdbuf();
    EXPECT_EQ(bytes.str().find(Hex('1', 64)), std::string::npos);
}

TEST_F(ServerTest, MalformedAndOversizedRequestsAreRefusedWithAReason) {
    StartServer();
    ASSERT_EQ(Post('1', "Ada", 300)->status, 200);
    const json good = {{"playerId", Hex('2', 32)}, {"secret", Hex('2', 64)}, {"name", "Bo"}, {"score", 10}};
    auto with = [&good](const char* key, const json& value) {
        json j = good;
        if (value.is_discarded()) j.erase(key);
        else j[key] = value;
        return j.dump();
    };
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        const char* contentType;
        int status;
        const char* says;
    };
    const json gone = json(json::value_t::discarded);
    const Case cases[] = {
        {"not JSON", "/leaderboards/best/scores", "score=10", "application/json", 400, "not a JSON object"},
        {"a JSON list", "/leaderboards/best/scores", "[1,2]", "application/json", 400, "not a JSON object"},
        {"form content", "/leaderboards/best/scores", good.dump(), "application/x-www-form-urlencoded", 415, "application/json"},
        {"no score", "/leaderboards/best/scores", with("score", gone), "application/json", 400, "score must be"},
        {"a negative score", "/leaderboards/best/scores", with("score", -1), "application/json", 400, "score must be"},
        {"a fractional score", "/leaderboards/best/scores", with("score", 1.5), "application/json", 400, "score must be"},
        {"a score as text", "/leaderboards/best/scores", with("score", "10"), "application/json", 400, "score must be"},
        {"a score past 2^53", "/leaderboards/best/scores", with("score", 9007199254740992ULL), "application/json", 400, "score must be"},
        {"a short player id", "/leaderboards/best/scores", with("playerId", "abc"), "application/json", 400, "playerId"},
        {"an upper-case player id", "/leaderboards/best/scores", with("playerId", Hex('A', 32)), "application/json", 400, "playerId"},
        {"no secret", "/leaderboards/best/scores", with("secret", gone), "application/json", 400, "secret"},
        {"an empty name", "/leaderboards/best/scores", with("name", ""), "application/json", 400, "name"},
        {"a long name", "/leaderboards/best/scores", with("name", std::string(33, 'n')), "application/json", 400, "name"},
        {"a name with a newline", "/leaderboards/best/scores", with("name", "Bo\nAdmin"), "application/json", 400, "name"},
        {"a bad board name", "/leaderboards/b%20est/scores", good.dump(), "application/json", 400, "leaderboard name"},
        {"a body past the limit", "/leaderboards/best/scores", std::string(server::kMaxBodyBytes + 1, ' '), "application/json", 413, "larger"},
        {"a feedback past the limit", "/feedback/", "message=" + std::string(server::kMaxBodyBytes, 'a'),
         "application/x-www-form-urlencoded", 413, "larger"},
        {"an unknown address", "/leaderboards/best/delete", "{}", "application/json", 404, "no such leaderboard address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = client_->Post(c.path.c_str(), c.body, c.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_NE(res->body.find(c.says), std::string::npos) << res->body;
    }
    for (const char* query : {"?limit=0", "?limit=101", "?limit=ten", "?player=zz"}) {
        SCOPED_TRACE(query);
        auto res = client_->Get((std::string("/leaderboards/best") + query).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_TRUE(json::parse(res->body).contains("error"));
    }
    // Nothing refused reached the board.
    EXPECT_EQ(Board()["entries"].size(), 1u);
}

TEST_F(ServerTest, TheRequestLogHasOneLinePerRequestAndNeitherQueriesNorBodies) {
    StartServer();
    client_->Get("/getdate.php");
    Post('1', "Ada", 300);
    client_->Get(("/leaderboards/best?player=" + Hex('1', 32)).c_str());
    client_->Get("/nothing%0aforged 200");
    StopServer();
    const std::string log = ReadLog();
    EXPECT_NE(log.find("2026-12-17T16:05:09Z GET /getdate.php 200 19\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" POST /leaderboards/best/scores 200 "), std::string::npos);
    EXPECT_NE(log.find(" GET /leaderboards/best 200 "), std::string::npos);
    EXPECT_NE(log.find(" GET /nothing?forged 200 404 "), std::string::npos) << log;
    EXPECT_EQ(log.find(Hex('1', 32)), std::string::npos);
    EXPECT_EQ(log.find(Hex('1', 64)), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
}

TEST(ServerOptions, ParsesEveryOptionAndRefusesWhatItDoesNotKnow) {
    server::Options o;
    std::string error;
    ASSERT_TRUE(server::ParseOptions({"--port", "0", "--data-dir", "/tmp/d", "--bind", "0.0.0.0", "--port-file", "/tmp/p",
                                      "--quiet"},
                                     o, error))
        << error;
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.bind, "0.0.0.0");
    EXPECT_EQ(o.portFile, "/tmp/p");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(server::Options().bind, "127.0.0.1");

    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--port", "65536"}, "--port must be"},
        {{"--port", "80x"}, "--port must be"},
        {{"--port"}, "needs a value"},
        {{"--data-dir", ""}, "needs a value"},
        {{"--verbose"}, "unknown option"},
    };
    for (const auto& [args, says] : bad) {
        server::Options ignored;
        EXPECT_FALSE(server::ParseOptions(args, ignored, error));
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
}

}  // namespace
