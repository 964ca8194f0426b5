// flapstrike-server on a loopback port: the date, the pages, the tuning file, the feedback form, the
// leaderboard with its order, ties, secrets and restarts, and the requests it refuses.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "server/Limits.h"
#include "server/Options.h"
#include "server/Store.h"
#include "tests/server/BelievingChecker.h"
#include "tests/server/LoopbackSocket.h"
#include "server/WebServer.h"
#include "tests/server/ServerProgram.h"

namespace {

using nlohmann::json;

// Repeats one character `n` times: 32 of them make a player identifier and 64 a secret, so two
// players built from different digits cannot collide. Whether it is a hex digit is not checked
// here, which lets a test pass 'A' to build an identifier the server refuses.
std::string Hex(char digit, std::size_t n) { return std::string(n, digit); }

// Runs a real WebServer inside the test process, on its own thread and a loopback port, so tests
// talk to it over TCP as any client would. A restart is StopServer followed by StartServer: the
// folder, the clock and the checker stay, while the store, the server and the client are built
// anew on the same files. A second StartServer needs a StopServer first, since assigning to a
// std::thread that still runs ends the process.
class ServerTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for the tests within one program, since gtest makes a new fixture object for each test.
    ServerTest() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("flapstrike-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by an earlier run could have this very name;
        // old scores in it would change the ranks the tests expect.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ServerTest() override {
        // Must come first: the server still has its files in the folder, and destroying thread_
        // while it is joinable would call std::terminate.
        StopServer();
        // With an error_code, remove_all reports a failure instead of throwing. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Opens the store and the log, binds, runs the server on thread_ and waits until it is running
    // before making the client. The config comes by value, so a test sets just the limits it cares
    // about and the folder, clock and checker are filled in here. It has to return void, because
    // the ASSERT macros leave a function by a plain return.
    void StartServer(server::ServerConfig config = {}) {
        store_ = std::make_unique<server::Store>();
        std::string error;
        ASSERT_TRUE(store_->Open(dir_ / server::Store::kFileName, error)) << error;
        ASSERT_TRUE(log_.Open(dir_ / "requests.log", false, error)) << error;
        config.dataDir = dir_;
        // Called from the server's side while the test thread may be moving the clock, hence the
        // atomic. The captured fixture outlives the server, which StopServer destroys at the
        // latest from the destructor.
        config.now = [this] { return now_.load(); };
        if (!config.checker) config.checker = &checker_;
        web_ = std::make_unique<server::WebServer>(config, *store_, &log_);
        // Port 0 lets the system pick a free port, so tests can run in parallel; Port() then tells
        // which one it was.
        ASSERT_TRUE(web_->Bind("127.0.0.1", 0, error)) << error;
        // Run blocks until Stop is called, so it needs a thread of its own.
        thread_ = std::thread([this] { web_->Run(); });
        // Up to 2000 waits of 1 ms, about two seconds. Without the wait, a test that stops at once
        // or looks at the server's sockets could get there before Run has begun.
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", web_->Port());
        // Each call through client_ opens its own connection and leaves none lingering. Tests
        // about kept connections make a client of their own, so that the connections they count
        // are theirs.
        client_->set_keep_alive(false);
    }
    // Does nothing when no server is there, so a test may stop the server itself and the
    // destructor can call this again. The order matters: Stop makes Run return, the join waits for
    // it, and only then may web_ go, since the thread uses it. store_ goes last because web_ was
    // built on a reference to it.
    void StopServer() {
        if (!web_) return;
        web_->Stop();
        // Not joinable when StartServer gave up at Bind: web_ exists by then, but the thread was
        // not started.
        if (thread_.joinable()) thread_.join();
        client_.reset();
        web_.reset();
        store_.reset();
    }

    // With the replay the checker believes, unless the body brings one of its own.
    httplib::Result PostScore(const std::string& board, json body) {
        // Adds a replay that matches the posted score, for instance one worth 300 for a score of
        // 300. A body without a whole-number score is sent as it is, because there would be
        // nothing to make a matching replay from.
        if (!body.contains("replay") && body.contains("score") && body["score"].is_number_integer()) {
            body["replay"] = BelievedReplayField(body["score"].get<std::int64_t>());
        }
        return client_->Post(("/leaderboards/" + board + "/scores").c_str(), body.dump(), "application/json");
    }
    // A well-formed post for player `n` (ids and secrets made of one repeated digit).
    httplib::Result Post(char n, const std::string& name, std::int64_t score, const std::string& board = "best") {
        // The same digit gives the same identifier and the same secret, so a second call with '1'
        // is the same player posting again and passes the secret check, whatever name it brings.
        return PostScore(board, {{"playerId", Hex(n, 32)}, {"secret", Hex(n, 64)}, {"name", name}, {"score", score}});
    }
    // Reads the board "best", the one Post writes to unless told otherwise. The query is appended
    // as it stands, so it brings its own question mark, as in "?limit=2".
    json Board(const std::string& query = "") {
        auto res = client_->Get(("/leaderboards/best" + query).c_str());
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        return json::parse(res->body);
    }
    // The whole request log as one string. A line is written after its answer has gone out, so
    // stop the server before calling this if the last request's line has to be in it.
    std::string ReadLog() {
        std::ifstream in(dir_ / "requests.log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    // A clock that stands still until a test moves it, which is what lets tests compare dates and
    // log times exactly. Atomic because the server reads it from another thread.
    std::atomic<std::time_t> now_{1797523509};  // 2026-12-17 16:05:09 UTC
    // Declared before web_, which keeps a pointer to it: members are destroyed in reverse order,
    // so the checker outlives the server.
    BelievingChecker checker_;
    // Held by pointer so that a restart can drop the store and open the same file afresh, proving
    // that what is read back came from disk.
    std::unique_ptr<server::Store> store_;
    server::RequestLog log_;
    // Null means that no server is there, which is how StopServer knows it has nothing to do.
    std::unique_ptr<server::WebServer> web_;
    std::unique_ptr<httplib::Client> client_;
    std::thread thread_;
};

// The cases sit where date arithmetic tends to slip: the epoch itself, a leap day, and the last
// second of the last four-digit year.
TEST(ServerDate, MonthDayYearSlashHourMinuteSecondInUtc) {
    // The fourth case is a day less one second after the second one: 16:05:09 on the 17th becomes
    // 16:05:08 on the 18th. Times are in UTC, so the expected texts hold whatever the machine's
    // time zone.
    const std::pair<std::time_t, const char*> cases[] = {
        {0, "01-01-1970/00:00:00"},
        {1797523509, "12-17-2026/16:05:09"},
        {1835395200, "02-29-2028/00:00:00"},
        {1797523509 + 86400 - 1, "12-18-2026/16:05:08"},
        {253402300799, "12-31-9999/23:59:59"},
    };
    for (const auto& [when, text] : cases) EXPECT_EQ(server::FormatServerDate(when), text) << when;
}

// Moving the clock between two reads shows that the server asks for the time at each request;
// no-store keeps anything between server and game from handing out an old date.
TEST_F(ServerTest, TheDateComesFromTheServerClockAndIsNeverCached) {
    StartServer();
    auto res = client_->Get("/getdate.php");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "12-17-2026/16:05:09");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    // 86400 seconds are one day, so the day goes from 17 to 18 and the time of day stays put.
    now_ += 86400;
    EXPECT_EQ(client_->Get("/getdate.php")->body, "12-18-2026/16:05:09");
}

// Checks what the pages have in common, then the two ways an address can miss: one without its
// closing slash, and one that does not exist.
TEST_F(ServerTest, PagesAreServedInTheGameLookAndAnswersTurnOutsideTextIntoText) {
    StartServer();
    for (const char* path : {"/", "/privacy-policy/", "/feedback/", "/personal-data/?id=0123456789abcdef0123456789abcdef"}) {
        SCOPED_TRACE(path);
        auto res = client_->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(res->body.find("<footer>"), std::string::npos);
        // A policy starting from 'none' makes the browser refuse whatever the page does not
        // explicitly allow, a second barrier should text from outside ever reach the page as
        // markup.
        EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    }
    // An identifier alone opens nothing: the page says how to open it from the game, and shows nothing back.
    EXPECT_EQ(client_->Get("/personal-data/?id=0123456789abcdef0123456789abcdef")->body.find("0123456789abcdef0123456789abcdef"),
              std::string::npos);
    // The query decodes to a script element. The search is for "<script" without the closing
    // bracket, so a tag with attributes would be caught as well.
    const std::string page = client_->Get("/personal-data/?id=%3Cscript%3Ealert(1)%3C/script%3E")->body;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("from the game"), std::string::npos);
    // The client does not follow redirects unless told to, so the 301 itself can be examined here.
    auto moved = client_->Get("/feedback");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 301);
    EXPECT_EQ(moved->get_header_value("Location"), "/feedback/");
    auto missing = client_->Get("/wp-admin/");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("There is no such page"), std::string::npos);
}

// Sends one good message, five that must be refused, and one too long that must come back in the
// form, then restarts to show that only the good one was stored.
TEST_F(ServerTest, TheFeedbackFormStoresTheMessageAndKeepsItThroughARestart) {
    server::ServerConfig config;
    // The test makes seven posts in quick succession from one address; the burst is raised so that
    // a 429 does not hide the answers it is after.
    config.feedbackBurst = 20;
    StartServer(config);
    // In form encoding a plus is a space and %XX a byte, so the stored text must be "The archers
    // are <b>too</b> fast", a newline and "please". It is stored as typed; escaping belongs to
    // showing it in a page.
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
    // One character over the limit. It is a named string because the table below keeps only a
    // pointer to its characters.
    const std::string tooLong = "message=" + std::string(server::kMaxFeedbackChars + 1, 'a');
    // In order: three pluses decode to spaces, which count as no message; one character too many;
    // a zero byte; bytes that are not UTF-8; and a content type the form does not send, which is a
    // 415 rather than a 400.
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
        // A refusal still carries the form, so the player can correct the message without going
        // back.
        EXPECT_NE(res->body.find("<form"), std::string::npos);
    }
    // A refused message is given back to the player to mend, as text.
    auto kept = client_->Post("/feedback/", "message=%3Cscript%3E" + std::string(server::kMaxFeedbackChars, 'a'),
                              "application/x-www-form-urlencoded");
    // The eight characters of "<script>" and a full-length run of 'a' together pass the limit, so
    // this post is refused and its text returns inside the form. There it must show up escaped, or
    // the page would run what was typed.
    EXPECT_EQ(kept->body.find("<script>"), std::string::npos);
    EXPECT_NE(kept->body.find("&lt;script&gt;aaa"), std::string::npos);

    StopServer();
    StartServer();
    std::vector<server::Store::Feedback> all;
    std::string error;
    ASSERT_TRUE(store_->AllFeedback(all, error)) << error;
    // One out of seven posts: a refused message leaves nothing in the store.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].message, "The archers are <b>too</b> fast\nplease");
    EXPECT_EQ(all[0].contact, "me@example.org");
    EXPECT_FALSE(all[0].receivedAt.empty());
}

// The file is looked at on request: the test creates it and then breaks it while the same server
// runs, and each read must show the present state. No file at all is normal and means an empty
// object.
TEST_F(ServerTest, TheTuningFileIsServedAsItStandsOrAsNoOverridesWhenThereIsNone) {
    StartServer();
    auto none = client_->Get("/remote-config.json");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 200);
    EXPECT_EQ(json::parse(none->body), json::object());

    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the request below is made.
    std::ofstream(dir_ / server::WebServer::kRemoteConfigFile) << R"({"PlayerInvulnerable": true, "EggSpawnTime": 3})";
    auto some = client_->Get("/remote-config.json");
    EXPECT_EQ(some->status, 200);
    // Compared as parsed JSON, so spacing and the order of the keys play no part.
    EXPECT_EQ(json::parse(some->body), (json{{"PlayerInvulnerable", true}, {"EggSpawnTime", 3}}));

    // Opening the stream again empties the file first, leaving just this cut-off object. The
    // server answers 500 with the reason instead of handing broken JSON to the game.
    std::ofstream(dir_ / server::WebServer::kRemoteConfigFile) << R"({"PlayerInvulnerable": tru)";
    auto broken = client_->Get("/remote-config.json");
    EXPECT_EQ(broken->status, 500);
    EXPECT_NE(broken->body.find("not a JSON object"), std::string::npos);
}

// Ranks count the players with a higher score, plus one. With Bo on 500 and three players on 300,
// those three are all 2nd, and among them the one who reached 300 first is listed first.
TEST_F(ServerTest, TheBoardKeepsEachPlayersBestInOrderWithTiesSharingARankAndTheFirstToReachItFirst) {
    StartServer();
    ASSERT_EQ(Post('1', "Ada", 300)->status, 200);
    ASSERT_EQ(Post('2', "Bo", 500)->status, 200);
    ASSERT_EQ(Post('3', "Cy", 300)->status, 200);
    ASSERT_EQ(Post('4', "Di", 100)->status, 200);
    // A lower score keeps the best; a higher one replaces it and may rename the player.
    auto lower = Post('2', "Bo", 50);
    // Bo's 50 does not beat his 500: nothing is stored, and the answer reports the standing best
    // and its rank.
    EXPECT_EQ(json::parse(lower->body), (json{{"stored", false}, {"best", 500}, {"rank", 1}}));
    auto higher = Post('4', "Dee", 300);
    // Di climbs from 100 to 300 and is now Dee. One player is ahead, so the rank is 2, shared with
    // Ada and Cy.
    EXPECT_EQ(json::parse(higher->body), (json{{"stored", true}, {"best", 300}, {"rank", 2}, {"replay", 5}}));

    const json board = Board("?player=" + Hex('3', 32));
    std::vector<std::tuple<int, std::string, std::int64_t>> seen;
    for (const json& e : board["entries"]) seen.emplace_back(e["rank"], e["name"], e["score"]);
    // Dee stands last among the tied because she reached 300 last.
    const std::vector<std::tuple<int, std::string, std::int64_t>> expected = {
        {1, "Bo", 500}, {2, "Ada", 300}, {2, "Cy", 300}, {2, "Dee", 300}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(board["player"]["rank"], 2);
    EXPECT_EQ(board["player"]["name"], "Cy");
    // An identifier that is well formed but has no score gives null, not an error. Compare
    // "?player=zz", which is refused with 400 in a later test.
    EXPECT_EQ(Board("?player=" + Hex('9', 32))["player"], nullptr);
    EXPECT_EQ(Board("?limit=2")["entries"].size(), 2u);
    // Boards are apart from each other.
    EXPECT_TRUE(json::parse(client_->Get("/leaderboards/other")->body)["entries"].empty());
}

// Player i scores i, so 120 players hold the scores 0 to 119. The hundred shown run from P119 down
// to P20, and P0 comes 120th.
TEST_F(ServerTest, TheBoardHoldsAHundredAndSurvivesARestart) {
    StartServer();
    for (int i = 0; i < 120; ++i) {
        // 32 digits and the terminating zero. The number is padded, so player 0 is thirty-two
        // zeros, the identifier asked for after the restart.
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
    // The asking player is given a rank even from outside the hundred entries shown.
    EXPECT_EQ(board["player"]["rank"], 120);
}

// Each read is answered from what the server kept of the board until the board changes: through
// this server or through another on the same store, the next read must show the change, and a kept
// answer is byte for byte the one read afresh.
TEST_F(ServerTest, AReadRightAfterAChangeShowsItThroughThisServerOrAnotherOnTheSameStore) {
    StartServer();
    // A second store on the database file the first one has open, as when two server processes
    // share it. A change made through one of them is not announced to the other in this test, so
    // each has to notice it by way of the store.
    server::Store otherStore;
    std::string error;
    ASSERT_TRUE(otherStore.Open(dir_ / server::Store::kFileName, error)) << error;
    server::ServerConfig config;
    config.dataDir = dir_;
    config.checker = &checker_;
    server::WebServer other(config, otherStore, nullptr);
    ASSERT_TRUE(other.Bind("127.0.0.1", 0, error)) << error;
    std::thread running([&] { other.Run(); });
    for (int i = 0; i < 2000 && !other.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client through("127.0.0.1", other.Port());

    // Four forms of the same read, since the limit and the asking player both change the answer.
    // Their order is that of `expected` in each step below.
    const std::vector<std::string> shapes = {"", "?limit=2", "?player=" + Hex('1', 32), "?limit=1&player=" + Hex('3', 32)};
    // Reads the board in each of the four forms. A failed read still adds an empty text, so that
    // places in the result and in `shapes` keep matching.
    auto bodies = [&](httplib::Client& c) {
        std::vector<std::string> out;
        for (const std::string& shape : shapes) {
            auto res = c.Get(("/leaderboards/best" + shape).c_str());
            EXPECT_TRUE(res && res->status == 200);
            out.push_back(res ? res->body : std::string());
        }
        return out;
    };
    // "rank name score" of each entry, then the asking player's.
    auto seen = [](const std::string& body) {
        // With Bo on 500, Ada on 300 and Ada asking, the text is "1 Bo 500, 2 Ada 300, | 2 Ada".
        // No bar means the answer had no player field because nobody asked; "| none" means the
        // player asked for has no score.
        const json board = json::parse(body);
        std::string text;
        for (const json& e : board["entries"]) text += std::to_string(e["rank"].get<int>()) + " " + e["name"].get<std::string>() + " " + std::to_string(e["score"].get<std::int64_t>()) + ", ";
        if (board.contains("player")) {
            const json& p = board["player"];
            text += p.is_null() ? std::string("| none") : "| " + std::to_string(p["rank"].get<int>()) + " " + p["name"].get<std::string>();
        }
        return text;
    };
    // PostScore goes through client_ alone, so posts through a chosen server are made here, with
    // the matching replay added by hand.
    auto post = [&](httplib::Client& c, char n, const std::string& name, std::int64_t score) {
        const json body = {{"playerId", Hex(n, 32)}, {"secret", Hex(n, 64)}, {"name", name}, {"score", score}, {"replay", BelievedReplayField(score)}};
        auto res = c.Post("/leaderboards/best/scores", body.dump(), "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    };
    struct Step {
        // The server the post goes through. The steps alternate, so a change made by one server
        // has to displace the answers kept by the other.
        httplib::Client* via;
        char player;
        const char* name;
        std::int64_t score;
        std::vector<std::string> expected;  // for each shape
    };
    // In the fourth step Cy ties with Ada at 300: both are 2nd, yet "?limit=2" shows only Bo and
    // Ada, because the limit counts entries and not ranks. In the fifth Cy's 900 puts him 1st and
    // moves Ada to 3rd. The quotes and the accent in Ada's new name check that kept answers are
    // escaped just as fresh ones are.
    const std::vector<Step> steps = {
        {client_.get(), '1', "Ada", 300, {"1 Ada 300, ", "1 Ada 300, ", "1 Ada 300, | 1 Ada", "1 Ada 300, | none"}},
        {&through, '2', "Bo", 500, {"1 Bo 500, 2 Ada 300, ", "1 Bo 500, 2 Ada 300, ", "1 Bo 500, 2 Ada 300, | 2 Ada", "1 Bo 500, | none"}},
        // A lower score keeps the best but renames the player.
        {client_.get(), '1', "Ada \"Quick\" \u00e9", 100,
         {"1 Bo 500, 2 Ada \"Quick\" \u00e9 300, ", "1 Bo 500, 2 Ada \"Quick\" \u00e9 300, ", "1 Bo 500, 2 Ada \"Quick\" \u00e9 300, | 2 Ada \"Quick\" \u00e9",
          "1 Bo 500, | none"}},
        {&through, '3', "Cy", 300,
         {"1 Bo 500, 2 Ada \"Quick\" \u00e9 300, 2 Cy 300, ", "1 Bo 500, 2 Ada \"Quick\" \u00e9 300, ", "1 Bo 500, 2 Ada \"Quick\" \u00e9 300, 2 Cy 300, | 2 Ada \"Quick\" \u00e9",
          "1 Bo 500, | 2 Cy"}},
        {client_.get(), '3', "Cy", 900,
         {"1 Cy 900, 2 Bo 500, 3 Ada \"Quick\" \u00e9 300, ", "1 Cy 900, 2 Bo 500, ", "1 Cy 900, 2 Bo 500, 3 Ada \"Quick\" \u00e9 300, | 3 Ada \"Quick\" \u00e9",
          "1 Cy 900, | 1 Cy"}},
    };
    // Makes both servers answer for the still empty board first, so that even the first post has a
    // kept answer to displace.
    bodies(*client_);
    bodies(through);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        post(*step.via, step.player, step.name, step.score);
        // Both servers are read after each change, the one that took the post and the one that did
        // not.
        for (httplib::Client* reader : {client_.get(), &through}) {
            const std::vector<std::string> read = bodies(*reader);
            for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(seen(read[i]), step.expected[i]) << shapes[i];
            // Read twice, so the second answer is the kept one.
            EXPECT_EQ(bodies(*reader), read);
        }
    }
    const std::vector<std::string> kept = bodies(through);
    // This destroys client_, so the pointers to it in `steps` must not be used from here on. The
    // restarted server has kept nothing yet, which makes its answers the fresh ones to compare
    // with.
    StopServer();
    StartServer();
    const std::vector<std::string> fresh = bodies(*client_);
    EXPECT_EQ(kept, fresh);
    // Parsing and writing again gives compact JSON with its keys in alphabetical order, the
    // library's default. An answer put together any other way would have to match that byte for
    // byte.
    for (const std::string& body : fresh) EXPECT_EQ(body, json::parse(body).dump()) << "the answer is written as the JSON writer writes it";
    // A std::thread still joinable when it is destroyed ends the process, so Run is made to return
    // and is joined before `running` goes out of scope. The server and then its store are
    // destroyed after that.
    other.Stop();
    running.join();
}

// The first accepted post ties an identifier to its secret. Later posts under that identifier need
// the same secret, on whichever board.
TEST_F(ServerTest, APlayerIdentifierCannotBeTakenOverWithoutItsSecret) {
    StartServer();
    ASSERT_EQ(Post('1', "Ada", 300)->status, 200);
    // Carries a score that would win and a replay that matches it, so the secret is the one thing
    // wrong with this post.
    auto stolen = PostScore("best", {{"playerId", Hex('1', 32)}, {"secret", Hex('f', 64)}, {"name", "Mallory"}, {"score", 9000}});
    ASSERT_TRUE(stolen);
    EXPECT_EQ(stolen->status, 403);
    // Nor on a board the player has not posted to yet: the identity is one across boards.
    auto elsewhere = PostScore("other", {{"playerId", Hex('1', 32)}, {"secret", Hex('f', 64)}, {"name", "Mallory"}, {"score", 1}});
    EXPECT_EQ(elsewhere->status, 403);
    // The rightful player can still join the second board: the refused attempt there claimed
    // nothing.
    EXPECT_EQ(Post('1', "Ada", 20, "other")->status, 200);
    const json entry = Board()["entries"][0];
    EXPECT_EQ(entry["name"], "Ada");
    EXPECT_EQ(entry["score"], 300);
    // The store holds a hash of the secret, never the secret.
    StopServer();
    std::ifstream db(dir_ / server::Store::kFileName, std::ios::binary);
    std::ostringstream bytes;
    bytes << db.rdbuf();
    // Looks for 64 ones in a row; the identifier, which may well be stored as it is, has just 32.
    EXPECT_EQ(bytes.str().find(Hex('1', 64)), std::string::npos);
}

// Starts from one good body and changes one thing per case, checking both the status and a piece
// of the reason, so that a refusal for some other cause does not pass.
TEST_F(ServerTest, MalformedAndOversizedRequestsAreRefusedWithAReason) {
    StartServer();
    ASSERT_EQ(Post('1', "Ada", 300)->status, 200);
    // Has no replay, so posted unchanged it gets a 422. The cases below that expect 400 or 415
    // therefore also show that those checks come before the one for the replay.
    const json good = {{"playerId", Hex('2', 32)}, {"secret", Hex('2', 64)}, {"name", "Bo"}, {"score", 10}};
    // The good body with one field replaced or added, or taken out when the value is `gone`.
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
    // A discarded value is the library's mark for "no value at all". Using it to mean "remove the
    // field" leaves null free to be posted as a value.
    const json gone = json(json::value_t::discarded);
    // 9007199254740992 is 2^53, from where a double can no longer tell neighbouring whole numbers
    // apart. The replay that is too large is one byte over before encoding, so it is the decoded
    // size that counts, and its longer base64 form must still fit the body limit to get 422 and
    // not 413. The feedback body is over by the eight bytes of "message=".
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
        {"no replay", "/leaderboards/best/scores", good.dump(), "application/json", 422, "needs the replay"},
        {"a replay not in base64", "/leaderboards/best/scores", with("replay", "sc*re"), "application/json", 422, "not base64"},
        {"a replay the check refuses", "/leaderboards/best/scores", with("replay", engine::ToBase64("junk")), "application/json", 422,
         "refused: not a replay"},
        {"a replay of another score", "/leaderboards/best/scores", with("replay", BelievedReplayField(11)), "application/json", 422,
         "scored 11, not the 10 posted"},
        {"a replay past its limit", "/leaderboards/best/scores",
         with("replay", engine::ToBase64(std::string(server::kMaxReplayBytes + 1, 'r'))), "application/json", 422, "larger than the 2 MiB"},
        {"a feedback past the limit", "/feedback/", "message=" + std::string(server::kMaxFeedbackBodyBytes, 'a'),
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
    // 0 and 101 lie just outside the limits that may be asked for; the others are no number and no
    // identifier.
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

// Makes four requests and checks their lines: the time from the fixture's clock, the route as a
// pattern, the path without its query, and no identifier or secret anywhere.
TEST_F(ServerTest, TheRequestLogHasOneLinePerRequestAndNeitherQueriesNorBodies) {
    StartServer();
    client_->Get("/getdate.php");
    Post('1', "Ada", 300);
    client_->Get(("/leaderboards/best?player=" + Hex('1', 32)).c_str());
    // %0a decodes to a newline, which written as it is would split the entry in two. The log has a
    // question mark in its place.
    client_->Get("/nothing%0aforged 200");
    // Waits for the server to end, so that the lines of the last requests are in the file before
    // it is read.
    StopServer();
    const std::string log = ReadLog();
    // Each request's line is written once its answer has gone, so two requests on two connections
    // may be logged in either order.
    std::map<std::string, json> byPath;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // Throws on a line that is not JSON, which fails the test; a torn or forged line could not
        // slip through.
        const json entry = json::parse(line);
        byPath[entry["path"]] = entry;
    }
    ASSERT_EQ(byPath.size(), 4u) << log;
    const json& date = byPath["/getdate.php"];
    EXPECT_EQ(date["time"], "2026-12-17T16:05:09Z");
    EXPECT_EQ(date["method"], "GET");
    EXPECT_EQ(date["route"], "/getdate.php");
    EXPECT_EQ(date["status"], 200);
    // The 19 characters of "12-17-2026/16:05:09": the body alone, without the headers.
    EXPECT_EQ(date["bytes"], 19);
    EXPECT_TRUE(date["ms"].is_number());
    EXPECT_EQ(byPath["/leaderboards/best/scores"]["route"], "/leaderboards/([^/]+)/scores");
    EXPECT_EQ(byPath["/leaderboards/best"]["status"], 200);
    // A path a client chose cannot start a line of its own.
    EXPECT_EQ(byPath["/nothing?forged 200"]["status"], 404) << log;
    EXPECT_EQ(log.find(Hex('1', 32)), std::string::npos);
    EXPECT_EQ(log.find(Hex('1', 64)), std::string::npos);
}

// Needs no server and uses a log of its own. The hundred lines come to 4690 characters, more than
// one current file and two older ones of about 1000 bytes can hold, so the oldest lines have to be
// dropped.
TEST_F(ServerTest, TheLogRotatesBySizeKeepingTheNewestFiles) {
    const std::filesystem::path file = dir_ / "rotating.log";
    {
        // Lives in an inner block so that it is closed before the files are measured.
        server::RequestLog log;
        std::string error;
        ASSERT_TRUE(log.Open(file, false, error, server::LogRotation{1000, 2})) << error;
        for (int i = 0; i < 100; ++i) log.Write("line " + std::to_string(i) + std::string(40, '.'));
    }
    // A missing file counts as size 0, so the checks below fail with a readable number where
    // file_size would throw.
    auto size = [](const std::filesystem::path& p) { return std::filesystem::exists(p) ? std::filesystem::file_size(p) : 0; };
    // Leaves room for a file to run somewhat over the 1000 bytes, as lines are about 47 characters
    // long and must stay whole.
    EXPECT_LE(size(file), 1200u);
    // The lower bound shows that a file is nearly full when it is moved aside, not rotated early.
    EXPECT_GT(size(dir_ / "rotating.log.1"), 900u);
    EXPECT_GT(size(dir_ / "rotating.log.2"), 900u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "rotating.log.3"));
    std::ifstream newest(file);
    std::string last;
    for (std::string line; std::getline(newest, line);) last = line;
    EXPECT_NE(last.find("line 99"), std::string::npos);
}

// Makes a known handful of requests and looks for their exact counts. The newline in each search
// text matters: without it a count of 2 would also be found in 20.
TEST_F(ServerTest, HealthAndMetricsTellTheOperatorHowTheServerFares) {
    StartServer();
    auto health = client_->Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    client_->Get("/getdate.php");
    client_->Get("/getdate.php");
    Post('1', "Ada", 3);
    client_->Get("/no-such-page");
    // A request is counted once its answer has been written, which can be just after the client
    // has read it: wait (briefly) for the last one to show.
    std::string text;
    // At most 100 tries 20 ms apart, about two seconds. The reads of /metrics do not disturb the
    // counts checked below, which belong to other routes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto metrics = client_->Get("/metrics");
        ASSERT_TRUE(metrics);
        ASSERT_EQ(metrics->status, 200);
        text = metrics->body;
        if (text.find("flapstrike_requests_total{route=\"(none)\",status=\"404\"} 1\n") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(text.find("flapstrike_requests_total{route=\"/getdate.php\",status=\"200\"} 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("flapstrike_requests_total{route=\"/leaderboards/([^/]+)/scores\",status=\"200\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("flapstrike_requests_total{route=\"(none)\",status=\"404\"} 1\n"), std::string::npos);
    // In a histogram the "+Inf" bucket takes in each request however long it took, so it must
    // equal the count of 2.
    EXPECT_NE(text.find("flapstrike_request_seconds_bucket{route=\"/getdate.php\",le=\"+Inf\"} 2\n"), std::string::npos);
    EXPECT_NE(text.find("flapstrike_request_seconds_count{route=\"/getdate.php\"} 2\n"), std::string::npos);
    EXPECT_NE(text.find("flapstrike_store_up 1\n"), std::string::npos);
    // Only route patterns are labels: a path a client chose never becomes a series.
    EXPECT_EQ(text.find("no-such-page"), std::string::npos);
}

// A connection of the test's own to loopback `port`, or -1.
int Connect(int port) { return server_test::ConnectLoopback(port); }

// send may take only part of the bytes, so the loop goes on from where it stopped. A failure ends
// it quietly, because a server may refuse a request and close before the whole of it is sent, and
// the test then judges by the answer. MSG_NOSIGNAL makes writing to a closed connection an error
// instead of a SIGPIPE that would kill the test program.
void SendAll(int sock, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

// Sends `request` as it stands on a new connection and reads what comes back until the server
// closes it (`closed`) or `wait` passes.
std::string Raw(int port, const std::string& request, std::chrono::milliseconds wait = std::chrono::milliseconds(3000),
                bool* closed = nullptr) {
    const int sock = Connect(port);
    if (sock < 0) return "(no connection)";
    // Splits the wait into seconds and microseconds: 3000 ms become 3 and 0, 200 ms become 0 and
    // 200000. A wait of zero would mean no time limit at all to the socket.
    timeval timeout{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
    // The limit applies to each recv, not to the whole exchange, so an answer that keeps arriving
    // may take longer.
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SendAll(sock, request);
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = recv(sock, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    // recv gives 0 when the server has closed in an orderly way and -1 when the time ran out or
    // the connection was reset.
    if (closed) *closed = n == 0;
    close(sock);
    return answer;
}

// Chunk sizes are written in hexadecimal, so 10 bytes are announced as "a" and 1024 as "400".
std::string ChunkSizeLine(std::size_t size) {
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    return line;
}

// `body` as chunks of at most `size` bytes, the last one empty.
std::string Chunked(const std::string& body, std::size_t size) {
    // A body of 25 bytes in chunks of 10 gives chunks announced as "a", "a" and "5", then the
    // empty one. `size` must be above zero or the loop would not advance; an empty body gives just
    // the last chunk.
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += size) {
        const std::string piece = body.substr(at, size);
        out += ChunkSizeLine(piece.size()) + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// The limits must not depend on a declared length, because a chunked body has none. One good
// chunked post is followed by bodies that are too large, badly framed or in a coding the server
// does not read.
TEST_F(ServerTest, BodyLimitsHoldWhateverTheBodysEncoding) {
    StartServer();
    const int port = web_->Port();
    // Ends after a header line without the blank line, so that each case can add its own length or
    // coding.
    const std::string scores = "POST /leaderboards/best/scores HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    const std::string chunkedScores = scores + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    const std::string feedback = "POST /feedback/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n";
    // A chunked post is read whole and taken like any other (a chunk extension and a trailer
    // included).
    const std::string post = json{{"playerId", Hex('7', 32)}, {"secret", Hex('7', 64)}, {"name", "Chunky"}, {"score", 12},
                                  {"replay", BelievedReplayField(12)}}.dump();
    std::string pieces = Chunked(post, 10);
    // The first line break ends the first chunk's size line, so that line becomes "a;note=first".
    pieces.insert(pieces.find("\r\n"), ";note=first");
    // The text ends in "0", a line break and an empty line. Two characters before the end is just
    // ahead of the empty line, which is where trailers belong.
    pieces.insert(pieces.size() - 2, "X-After: yes\r\n");
    const std::string taken = Raw(port, chunkedScores + pieces);
    // rfind from position 0 can match only at the very start, so this asks whether the answer
    // begins with the status line.
    EXPECT_EQ(taken.rfind("HTTP/1.1 200", 0), 0u) << taken.substr(0, 300);

    struct Refused {
        const char* what;
        std::string request;
        int status;
    };
    // The last cases are about where a body ends. With both a length and a coding, or with chunked
    // not last, the end is in doubt, so 400. "gzip, chunked" has a clear end but an unsupported
    // coding, so 501. With neither, the server asks for a length: 411. The chunk that is too long
    // announces 2 bytes and brings 3, so no line break stands where one is due.
    const Refused refused[] = {
        // Past the route's limit: a chunk that declares more than the rest of the limit is refused
        // before a byte of it is read, and many small chunks at the one that passes it.
        {"one chunk past the limit", chunkedScores + ChunkSizeLine(server::kMaxScoreBodyBytes + 1) + "{", 413},
        {"small chunks past the limit", feedback + Chunked(std::string(server::kMaxFeedbackBodyBytes + 1, 'a'), 1024), 413},
        {"a declared length past the limit", scores + "Content-Length: " + std::to_string(server::kMaxScoreBodyBytes + 1) + "\r\n\r\n{", 413},
        {"a chunk size that is no number", chunkedScores + "zz\r\n{}\r\n0\r\n\r\n", 400},
        {"a chunk longer than it said", chunkedScores + "2\r\n{}}\r\n0\r\n\r\n", 400},
        {"a length and a coding", scores + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400},
        {"chunked but not last", scores + "Transfer-Encoding: chunked, gzip\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 400},
        {"a coding it cannot read", scores + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 501},
        {"neither a length nor a coding", scores + "\r\n{}", 411},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        const std::string answer = Raw(port, r.request);
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(r.status), 0), 0u) << answer.substr(0, 300);
        // After a refusal the rest of the body may still be on its way and would be read as the
        // next request, so the connection cannot be kept.
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    }
    // Only the whole chunked post reached the board, and the server still answers.
    const json board = Board();
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["name"], "Chunky");
    EXPECT_EQ(board["entries"][0]["score"], 12);
}

// Goes past the number of header lines and past their total size separately, then makes a request
// with exactly the most lines allowed, which must be served.
TEST_F(ServerTest, HeadersPastTheirLimitsAreRefusedWith431AndTheConnectionClosed) {
    StartServer();
    const int port = web_->Port();
    // Makes `count` header lines such as "X-Line-0: v", numbered so that no two share a name.
    auto lines = [](std::size_t count, std::size_t valueBytes) {
        std::string head;
        for (std::size_t i = 0; i < count; ++i) head += "X-Line-" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
        return head;
    };
    // The Host line counts too, so kMaxHeaderFields more lines are one too many. The last case has
    // one line fewer than allowed with Host included, so there it has to be the size that gets it
    // refused.
    const std::pair<const char*, std::string> refused[] = {
        {"one line too many", lines(server::kMaxHeaderFields, 1)},
        {"ten thousand lines", lines(10000, 10)},
        {"one line past the size", lines(1, server::kMaxHeaderBytes)},
        {"the size in many lines", lines(server::kMaxHeaderFields - 2, server::kMaxHeaderBytes / 90)},
    };
    for (const auto& [what, head] : refused) {
        SCOPED_TRACE(what);
        bool closed = false;
        const std::string answer = Raw(port, "GET /getdate.php HTTP/1.1\r\nHost: x\r\n" + head + "\r\n", std::chrono::milliseconds(3000), &closed);
        EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << answer.substr(0, 200);
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(closed);
    }
    // Up to both limits is served: Host, Connection and the rest make the most lines allowed.
    const std::string most = Raw(port, "GET /getdate.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                           lines(server::kMaxHeaderFields - 2, server::kMaxHeaderBytes / 200) + "\r\n");
    EXPECT_EQ(most.rfind("HTTP/1.1 200", 0), 0u) << most.substr(0, 200);
}

// The answers one after another in what a connection received: status, headers and body each
// (no body for the answers to HEAD requests, whose places are given).
struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
};
// Takes one answer at a time off the front: the head up to the empty line, then as many bytes as
// its Content-Length says. It stops at anything that does not start like an answer, so a body of
// the wrong length shows up as a missing answer. `heads` counts places from 0.
std::vector<RawAnswer> SplitAnswers(std::string_view stream, const std::set<std::size_t>& heads) {
    std::vector<RawAnswer> answers;
    while (!stream.empty()) {
        const std::size_t end = stream.find("\r\n\r\n");
        if (end == std::string_view::npos || stream.substr(0, 9) != "HTTP/1.1 ") break;
        RawAnswer a;
        // "HTTP/1.1 " is nine characters long, so the status is the three that follow.
        a.status = std::atoi(std::string(stream.substr(9, 3)).c_str());
        a.head = std::string(stream.substr(0, end + 2));
        stream.remove_prefix(end + 4);
        std::size_t length = 0;
        // 16 is the length of "Content-Length: ", and stoul stops at the line break after the
        // digits. An answer without the header counts as having no body.
        if (const std::size_t at = a.head.find("Content-Length: "); at != std::string::npos) length = std::stoul(a.head.substr(at + 16));
        // An answer to HEAD names a length but sends no body; without this the next answer would
        // be swallowed as one.
        if (heads.count(answers.size())) length = 0;
        a.body = std::string(stream.substr(0, length));
        // A body cut short leaves fewer bytes than announced, and removing more than a view holds
        // is undefined.
        stream.remove_prefix(std::min(length, stream.size()));
        answers.push_back(std::move(a));
    }
    return answers;
}

TEST_F(ServerTest, PipelinedRequestsAreAllAnsweredInTheirOrder) {
    StartServer();
    const std::string score =
        json{{"playerId", Hex('1', 32)}, {"secret", Hex('1', 64)}, {"name", "Ada"}, {"score", 30}, {"replay", BelievedReplayField(30)}}.dump();
    // All six in one send: each answer must wait for the one before it, a post included.
    const std::string requests = "GET /getdate.php HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "HEAD /getdate.php HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "POST /leaderboards/best/scores HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                 "Content-Length: " + std::to_string(score.size()) + "\r\n\r\n" + score +
                                 "GET /leaderboards/best HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "GET /no-such-page HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "GET /getdate.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    bool closed = false;
    // The HEAD request is second, hence place 1. The view passed in is of Raw's temporary string,
    // which lasts until the end of this statement; the answers hold copies. The last request asks
    // to close, so Raw returns then and does not sit out its three seconds.
    const std::vector<RawAnswer> answers = SplitAnswers(Raw(web_->Port(), requests, std::chrono::milliseconds(3000), &closed), {1});
    ASSERT_EQ(answers.size(), 6u);
    const int statuses[] = {200, 200, 200, 200, 404, 200};
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i].status, statuses[i]) << i << "\n" << answers[i].head;
    EXPECT_EQ(answers[0].body, "12-17-2026/16:05:09");
    // A HEAD is told the length a GET gets, and nothing else follows it.
    EXPECT_NE(answers[1].head.find("Content-Length: 19"), std::string::npos);
    EXPECT_EQ(json::parse(answers[2].body)["rank"], 1);
    // This read was sent before the post had been answered and must still show its score, so the
    // post has to be finished before the read begins.
    EXPECT_EQ(json::parse(answers[3].body)["entries"][0]["name"], "Ada");
    EXPECT_NE(answers[4].body.find("There is no such page"), std::string::npos);
    EXPECT_EQ(answers[5].body, "12-17-2026/16:05:09");
    EXPECT_TRUE(closed);
}

// With "Expect: 100-continue" a client sends its head and holds the body back until told to go on.
// The server must either say so or refuse on the strength of the head alone.
TEST_F(ServerTest, AClientThatWaitsToSendItsBodyIsAskedForItOrRefusedFirst) {
    StartServer();
    const std::string score =
        json{{"playerId", Hex('1', 32)}, {"secret", Hex('1', 64)}, {"name", "Ada"}, {"score", 30}, {"replay", BelievedReplayField(30)}}.dump();
    const int sock = Connect(web_->Port());
    ASSERT_GE(sock, 0);
    timeval timeout{3, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // One recv, at most three seconds long. An empty text stands for a closed connection, an error
    // or a time-out alike.
    auto receive = [sock] {
        char buffer[4096];
        const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    };
    SendAll(sock, "POST /leaderboards/best/scores HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
                  "Content-Length: " + std::to_string(score.size()) + "\r\n\r\n");
    // Compared whole: the interim answer must be all there is, since the body has not been sent.
    EXPECT_EQ(receive(), "HTTP/1.1 100 Continue\r\n\r\n");
    SendAll(sock, score);
    EXPECT_EQ(receive().rfind("HTTP/1.1 200", 0), 0u);
    close(sock);
    // One past the limit is told so before it sends a byte of its body.
    const std::string refused = Raw(web_->Port(), "POST /leaderboards/best/scores HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                                                  "Content-Type: application/json\r\nContent-Length: " +
                                                      std::to_string(server::kMaxScoreBodyBytes + 1) + "\r\n\r\n");
    // The answer has to start with the 413, so no "100 Continue" may go ahead of it.
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused.substr(0, 200);
}

// Three rules in one test: the length limit counts characters and not bytes, posts from foreign
// pages are refused, and one client gets a burst of three.
TEST_F(ServerTest, FeedbackTakesTheFormsFullLengthInAnyScriptOnlyFromItsOwnPageAndAFewAtATime) {
    server::ServerConfig config;
    config.feedbackBurst = 3;
    StartServer(config);
    // Form-encoded as a browser sends it: every byte outside letters and digits as %XX.
    auto form = [](const std::string& text) {
        std::string out = "message=";
        for (unsigned char c : text) {
            char escaped[4];
            // A percent sign, two hex digits and the terminating zero fill the four bytes. `c` is
            // unsigned because isalnum is undefined for negative values other than EOF.
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escaped);
        }
        return out;
    };
    std::string cjk;
    // Each of these characters is three bytes in UTF-8 and nine once escaped, so 4000 of them make
    // a form body of over 36,000 bytes. The limit on the body has to leave room for that.
    for (int i = 0; i < static_cast<int>(server::kMaxFeedbackChars); ++i) cjk += "\xe9\xb3\xa5";  // 鳥
    httplib::Headers own = {{"Origin", "http://127.0.0.1:" + std::to_string(web_->Port())}, {"Sec-Fetch-Site", "same-origin"}};
    auto full = client_->Post("/feedback/", own, form(cjk), "application/x-www-form-urlencoded");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 200) << full->body.substr(0, 300);
    // Another site's address, the "null" a browser sends when it withholds the origin, and the
    // browser's own statement that the request crosses sites.
    for (const httplib::Headers& foreign : {httplib::Headers{{"Origin", "https://elsewhere.example"}},
                                            httplib::Headers{{"Origin", "null"}}, httplib::Headers{{"Sec-Fetch-Site", "cross-site"}}}) {
        auto res = client_->Post("/feedback/", foreign, form("hello"), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
    }
    // Accepted although three refused posts came between: with a burst of 3, the full message,
    // "two" and "three" use it up, so posts from foreign pages were not charged. "four" is the
    // first past it.
    EXPECT_EQ(client_->Post("/feedback/", own, form("two"), "application/x-www-form-urlencoded")->status, 200);
    EXPECT_EQ(client_->Post("/feedback/", own, form("three"), "application/x-www-form-urlencoded")->status, 200);
    auto flood = client_->Post("/feedback/", own, form("four"), "application/x-www-form-urlencoded");
    ASSERT_TRUE(flood);
    EXPECT_EQ(flood->status, 429);
    EXPECT_GT(std::stoi(flood->get_header_value("Retry-After")), 0);
    std::vector<server::Store::Feedback> all;
    std::string error;
    ASSERT_TRUE(store_->AllFeedback(all, error));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].message, cjk);
}

// Five posts may come at once, and after that six a minute, which is one every 10 seconds: hence
// the 10 in Retry-After.
TEST_F(ServerTest, OneClientsPostsPastItsRateAreAnsweredWithWhenToTryAgain) {
    server::ServerConfig config;
    config.postBurst = 5;
    config.postsPerMinute = 6;
    StartServer(config);
    // Scores 0 to 4, so the best is 4 at the end; the 99 that was turned away must not show.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Post('1', "Ada", i)->status, 200) << i;
    auto limited = Post('1', "Ada", 99);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(limited->get_header_value("Retry-After"), "10");
    EXPECT_TRUE(json::parse(limited->body).contains("error"));
    // Reads are not posts.
    EXPECT_EQ(Board()["entries"][0]["score"], 4);
}

// The server's end of every connection a client has open to `port` in this process.
std::vector<int> AcceptedSockets(int port) {
    // Works because the server runs inside the test process, so its sockets are among this
    // process's open files. A client's end of the same connection has the server's port as its
    // peer and a port of its own locally, so comparing the local port picks out the server's end.
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        struct stat st{};
        // A file may have been closed since the folder was listed; it is then passed over, as is
        // anything that is not a socket.
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        // sockaddr_storage has room for an address of any family, so the family can be examined
        // before the address is read as IPv4.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.ss_family != AF_INET) continue;
        if (ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port) != port) continue;
        // The listening socket has no peer.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        found.push_back(fd);
    }
    return found;
}

TEST_F(ServerTest, AKeptAliveConnectionCarriesManyRequestsAndSendsEachAnswerWithoutWaiting) {
    StartServer();
    httplib::Client kept("127.0.0.1", web_->Port());
    kept.set_keep_alive(true);
    for (int i = 0; i < 20; ++i) {
        auto res = kept.Get("/getdate.php");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
    }
    // All twenty went over one connection, and the server's end of it sends small answers at once
    // (TCP_NODELAY): otherwise each round trip waits for the client's delayed acknowledgement.
    const std::vector<int> accepted = AcceptedSockets(web_->Port());
    // A server that closed after each answer would have made the client connect anew, and the
    // option read below would then say little about a kept connection.
    ASSERT_EQ(accepted.size(), 1u);
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(getsockopt(accepted[0], IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
}

// Silent and unfinished connections must cost the server no thread each; otherwise a thousand of
// them would use up its threads and leave nobody to answer the rest.
TEST_F(ServerTest, AThousandIdleOrSlowConnectionsHoldNoThreadAndOthersAreStillAnswered) {
    constexpr int kWaiting = 1000;
    StartServer();
    const int port = web_->Port();
    // The test holds both ends of every connection.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Two descriptors for each of the 1000 connections and 200 for everything else: 2200 in all.
    // Where fewer are allowed the test is skipped, since it would fail for lack of files and not
    // because of the server.
    if (files.rlim_cur < 2 * kWaiting + 200) GTEST_SKIP() << "this machine allows " << files.rlim_cur << " open files";
    std::vector<int> waiting;
    for (int i = 0; i < kWaiting; ++i) {
        const int sock = Connect(port);
        ASSERT_GE(sock, 0) << i;
        // One in five has begun a request it never finishes; the rest never say a thing.
        if (i % 5 == 0) SendAll(sock, "GET /getdate.php HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        waiting.push_back(sock);
    }
    // connect succeeds as soon as the system has queued the connection, before the server accepts
    // it, so the count is given up to five seconds to get there.
    for (int i = 0; i < 500 && AcceptedSockets(port).size() < kWaiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(AcceptedSockets(port).size(), static_cast<std::size_t>(kWaiting));
    std::size_t threads = 0;
    // Linux lists one entry per thread of the process here, the test's own included.
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
    EXPECT_LT(threads, 100u);
    // Requests over one kept connection come first, then client_ makes a new connection for each
    // of its own, as both have to get through while the others wait.
    httplib::Client kept("127.0.0.1", port);
    kept.set_keep_alive(true);
    for (int i = 0; i < 50; ++i) {
        auto res = kept.Get("/getdate.php");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200);
    }
    for (int i = 0; i < 20; ++i) {
        auto res = client_->Get("/leaderboards/best");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200);
    }
    for (const int sock : waiting) close(sock);
}

// Tried twice: with a second WebServer in this process, and with the program itself, whose message
// and exit code are what an operator gets to see.
TEST_F(ServerTest, ASecondServerOnABusyPortIsRefusedWithTheReason) {
    StartServer();
    const int port = web_->Port();
    server::Store other;
    std::string error;
    ASSERT_TRUE(other.Open(dir_ / "other.sqlite3", error)) << error;
    server::ServerConfig config;
    config.dataDir = dir_;
    server::WebServer second(config, other, nullptr);
    EXPECT_FALSE(second.Bind("127.0.0.1", port, error));
    EXPECT_NE(error.find("already in use"), std::string::npos) << error;

    // The program says so and exits 1 instead of sharing the port.
    const std::string portText = std::to_string(port);
    const std::string dataDir = (dir_ / "second").string();
    const std::string errFile = (dir_ / "second.err").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::FILE* err = std::freopen(errFile.c_str(), "w", stderr);
        (void)err;
        // The list is variable in length, so the closing null needs its cast to be passed as a
        // pointer.
        execl(FLAPSTRIKE_SERVER_PROGRAM, "flapstrike-server", "--port", portText.c_str(), "--data-dir", dataDir.c_str(),
              "--quiet", static_cast<char*>(nullptr));
        // Reached only if the program could not be started. _exit skips the exit handlers and
        // buffers copied from the test, and 127 cannot be taken for the expected 1.
        _exit(127);
    }
    // One that took the port would serve on; it is stopped and counted as a failure.
    int status = 0;
    pid_t done = 0;
    // waitpid with WNOHANG gives 0 while the child is still running, so this polls for up to about
    // 30 seconds.
    for (int i = 0; i < 3000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "a second server started on a busy port";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errFile);
    std::ostringstream said;
    said << in.rdbuf();
    EXPECT_NE(said.str().find("cannot listen on 127.0.0.1:" + portText + ": the port is already in use"), std::string::npos)
        << said.str();
    // The first server still answers.
    EXPECT_EQ(client_->Get("/getdate.php")->status, 200);
}

// Runs the real program as its own process, since SIGTERM goes to a whole process and would end
// the test too. Clients in different states of waiting are connected first, and none of them may
// hold up the stop.
TEST_F(ServerTest, SigtermEndsTheProgramPromptlyWhateverItsClientsDo) {
    const ServerProcess program = StartProgram(dir_ / "port", {"--data-dir", (dir_ / "program").string(), "--quiet"});
    ASSERT_GT(program.port, 0);
    // One client trickles a request in a byte at a time and never finishes it; another keeps its
    // connection open.
    std::atomic<bool> trickling{true};
    // Sends a byte every 100 ms inside a header that has no end. The loop ends when the flag is
    // cleared or when a send fails because the server has gone.
    std::thread slow([&] {
        const int sock = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(program.port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string start = "GET /getdate.php HTTP/1.1\r\nX-Slow: ";
            send(sock, start.data(), start.size(), MSG_NOSIGNAL);
            while (trickling && send(sock, "a", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        close(sock);
    });
    httplib::Client kept("127.0.0.1", program.port);
    kept.set_keep_alive(true);
    ASSERT_TRUE(kept.Get("/getdate.php"));
    // Many more wait: some silent, some with half a head, some half-way through a body.
    std::vector<int> waiting;
    // Thirty of each kind: silent ones, ones whose head lacks its empty line, and ones that
    // promise 100 bytes of body and send eight.
    for (int i = 0; i < 90; ++i) {
        const int sock = Connect(program.port);
        if (sock < 0) continue;
        if (i % 3 == 1) SendAll(sock, "GET / HTTP/1.1\r\nHost: x\r\n");
        if (i % 3 == 2) SendAll(sock, "POST /feedback/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                      "Content-Length: 100\r\n\r\nmessage=");
        waiting.push_back(sock);
    }
    // Gives the server time to accept these connections and read what they sent, so that the
    // signal finds them half-way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A steady clock, as a correction of the system time in between would falsify the measured
    // duration.
    const auto signalled = std::chrono::steady_clock::now();
    kill(program.pid, SIGTERM);
    // Stopped well within the two seconds allowed, or counted a failure after ten.
    int status = 0;
    pid_t done = 0;
    // 1000 rounds of 10 ms, the ten seconds after which the stop counts as failed.
    for (int i = 0; i < 1000 && (done = waitpid(program.pid, &status, WNOHANG)) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto stopped = std::chrono::steady_clock::now();
    // The flag goes down before the join: if the server were still running, the thread would go on
    // sending and the join would not return.
    trickling = false;
    slow.join();
    for (const int sock : waiting) close(sock);
    // Puts the measured time in gtest's report, so that a slower stop can be seen there even while
    // the test passes.
    RecordProperty("stop_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(stopped - signalled).count()));
    if (done == 0) {
        // The process is killed and reaped before FAIL returns from the test, so it is not left
        // running.
        kill(program.pid, SIGKILL);
        waitpid(program.pid, &status, 0);
        FAIL() << "the server was still running ten seconds after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 0 after a regular exit means that the program handled the signal; had the signal
    // killed it, WIFEXITED would be false.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // New connections are refused once it has gone.
    EXPECT_EQ(Raw(program.port, "GET / HTTP/1.1\r\n\r\n", std::chrono::milliseconds(200)), "(no connection)");
}

// First the accepted options, field by field, then the masking of passwords, then a table of
// command lines that must each be refused with a fitting reason.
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
    // Unless told otherwise the program listens on loopback only, so being reachable from other
    // machines takes a deliberate --bind.
    EXPECT_EQ(server::Options().bind, "127.0.0.1");
    ASSERT_TRUE(server::ParseOptions({"--database", "postgresql://flapstrike@db.example/scores"}, o, error)) << error;
    EXPECT_EQ(o.database, "postgresql://flapstrike@db.example/scores");
    ASSERT_TRUE(server::ParseOptions({"--game", "/opt/flapstrike", "--check-workers", "3", "--check-queue", "9", "--check-seconds", "5",
                                      "--check-memory-mb", "0"},
                                     o, error))
        << error;
    EXPECT_EQ(o.game, "/opt/flapstrike");
    EXPECT_EQ(o.checkWorkers, 3);
    EXPECT_EQ(o.checkQueue, 9);
    EXPECT_EQ(o.checkSeconds, 5);
    EXPECT_EQ(o.checkMemoryMb, 0);
    // A password can stand after the user name or among the query's parameters, and both are
    // masked, while the other parameter is left readable.
    EXPECT_EQ(server::WithoutPassword("postgresql://bird:hunter2@db/scores?password=x&sslmode=require"),
              "postgresql://bird:***@db/scores?password=***&sslmode=require");

    // 65536 is one more than the highest port, and "80x" must not be read as 80. A certificate
    // without its key is incomplete, while a self-signed one along with a given pair is a
    // contradiction. An empty value counts as a missing one.
    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--port", "65536"}, "--port must be"},
        {{"--port", "80x"}, "--port must be"},
        {{"--posts-per-minute", "-1"}, "--posts-per-minute must be"},
        {{"--tls-cert", "c.pem"}, "go together"},
        {{"--tls-self-signed", "d", "--tls-cert", "c", "--tls-key", "k"}, "leave out"},
        {{"--port"}, "needs a value"},
        {{"--data-dir", ""}, "needs a value"},
        {{"--verbose"}, "unknown option"},
        {{"--database", "/var/lib/store.sqlite3"}, "--database must be a postgresql:// address"},
        {{"--check-queue", "0"}, "--check-queue must be"},
        {{"--check-seconds", "0"}, "--check-seconds must be"},
    };
    for (const auto& [args, says] : bad) {
        // Fresh options for each case, so that what one refused command line had already set
        // cannot influence the next.
        server::Options ignored;
        EXPECT_FALSE(server::ParseOptions(args, ignored, error));
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
}

}  // namespace
