// Several flapstrike-server programs on one PostgreSQL database: scores posted through one are read
// through another, and a server killed in the middle of the load loses no acknowledged score and
// counts none twice, because the servers keep nothing of their own. Then the operator's example
// (scripts/serve-cluster): nginx with TLS in front of two servers, played against by the game.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "engine/base/Log.h"
#include "platform/HttpClient.h"
#include "platform/LocalGamesService.h"
#include "server/Database.h"
#include "tests/server/BelievingChecker.h"
#include "tests/server/PostgresCluster.h"
#include "tests/server/ServerProgram.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string HexId(int n, std::size_t width = 32) {
    char text[65];
    std::snprintf(text, sizeof text, "%0*x", static_cast<int>(width), n);
    return text;
}

using Program = ServerProcess;

// flapstrike-server on a free port with the store in `url`, checking posted rounds with `game`; its
// messages go to DIR/stderr.log.
Program SpawnServer(const fs::path& dir, const std::string& url, const std::string& game) {
    fs::create_directories(dir);
    return SpawnProgram(dir / "port",
                        {"--data-dir", (dir / "data").string(), "--database", url, "--posts-per-minute", "0", "--game", game, "--quiet"},
                        (dir / "stderr.log").string());
}

void Stop(Program& p, int signal) {
    if (p.pid <= 0) return;
    kill(p.pid, signal);
    int status = 0;
    waitpid(p.pid, &status, 0);
    p.pid = -1;
}

class ServerCluster : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        cluster_ = PostgresCluster::Shared(why);
        if (!cluster_) GTEST_SKIP() << "no PostgreSQL for this test: " << why;
        url_ = cluster_->NewDatabase();
        ASSERT_FALSE(url_.empty());
        dir_ = fs::temp_directory_path() / ("flapstrike-cluster-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // Written before any server starts: a server forked while the file was still open for
        // writing would keep it so, and the program could not be run ("text file busy").
        fs::create_directories(dir_);
        game_ = WriteBelievingGame(dir_).string();
    }
    void TearDown() override {
        for (Program& p : servers_) Stop(p, SIGTERM);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Said(int server) const {
        std::ifstream in(dir_ / std::to_string(server) / "stderr.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    PostgresCluster* cluster_ = nullptr;
    std::string url_;
    fs::path dir_;
    std::string game_;
    std::vector<Program> servers_;
};

TEST_F(ServerCluster, ThreeServersShareOneBoardAndOneKilledMidLoadLosesNothing) {
    // Three servers starting at once take the schema's steps in turn on the empty database.
    for (int s = 0; s < 3; ++s) servers_.push_back(SpawnServer(dir_ / std::to_string(s), url_, game_));
    for (int s = 0; s < 3; ++s) {
        Program& p = servers_[static_cast<std::size_t>(s)];
        WaitForPort(p, dir_ / std::to_string(s) / "port");
        ASSERT_GT(p.port, 0) << Said(s);
    }

    constexpr int kPlayers = 48;
    constexpr int kPosters = 4;
    constexpr int kPostsEach = 60;
    std::mutex mutex;
    std::map<int, std::int64_t> highest;   // player -> the best score it ever sent
    std::map<int, std::int64_t> accepted;  // player -> the best an answer acknowledged
    std::atomic<int> posted{0};
    std::atomic<int> retried{0};
    std::atomic<int> faults{0};
    std::atomic<bool> loading{true};

    // Posts go through servers 0 and 1 in turn; one that gets no answer is sent again through 0,
    // as a player's game sends it again later.
    auto post = [&](httplib::Client& via, int player, std::int64_t score) -> std::optional<std::int64_t> {
        const json body = {{"playerId", HexId(player)},
                           {"secret", HexId(player, 64)},
                           {"name", "P" + std::to_string(player)},
                           {"score", score},
                           {"replay", BelievedReplayField(score)}};
        auto res = via.Post("/leaderboards/cluster/scores", body.dump(), "application/json");
        if (!res || res->status != 200) return std::nullopt;
        return json::parse(res->body).at("best").get<std::int64_t>();
    };
    std::vector<std::thread> posters;
    posters.reserve(kPosters);
    for (int t = 0; t < kPosters; ++t) {
        posters.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            httplib::Client a("127.0.0.1", servers_[0].port);
            httplib::Client b("127.0.0.1", servers_[1].port);
            for (auto* c : {&a, &b}) {
                c->set_keep_alive(true);
                c->set_connection_timeout(2);
                c->set_read_timeout(5);
            }
            for (int i = 0; i < kPostsEach; ++i) {
                const int player = t + kPosters * static_cast<int>(random() % (kPlayers / kPosters));
                const std::int64_t score = static_cast<std::int64_t>(random() % 100000);
                {
                    std::lock_guard lock(mutex);
                    highest[player] = std::max(highest.count(player) ? highest[player] : 0, score);
                }
                std::optional<std::int64_t> best = post(i % 2 ? b : a, player, score);
                if (!best) {
                    ++retried;
                    best = post(a, player, score);
                }
                if (!best) {
                    ++faults;
                    continue;
                }
                if (*best < score) ++faults;  // the best acknowledged is at least this score
                std::lock_guard lock(mutex);
                accepted[player] = std::max(accepted.count(player) ? accepted[player] : 0, *best);
                ++posted;
            }
        });
    }
    // Reads through the third server see a board in order with each player once, all along.
    std::atomic<int> reads{0};
    std::thread reader([&] {
        httplib::Client c("127.0.0.1", servers_[2].port);
        c.set_keep_alive(true);
        while (loading) {
            auto res = c.Get("/leaderboards/cluster?limit=100");
            if (!res || res->status != 200) {
                ++faults;
                continue;
            }
            const json entries = json::parse(res->body).at("entries");
            std::set<std::string> seen;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (!seen.insert(entries[i].at("playerId").get<std::string>()).second) ++faults;
                if (i > 0 &&
                    entries[i].at("score").get<std::int64_t>() > entries[i - 1].at("score").get<std::int64_t>())
                    ++faults;
            }
            ++reads;
        }
    });
    while (posted < kPosters * kPostsEach / 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Stop(servers_[1], SIGKILL);
    for (auto& t : posters) t.join();
    loading = false;
    reader.join();
    EXPECT_EQ(faults, 0);
    EXPECT_GT(retried, 0) << "the killed server took no posts after it was killed";
    EXPECT_GT(reads, 0);

    // Every player's best is the best it sent, read through the server that took no posts, with
    // the rank a count of better players gives.
    httplib::Client c("127.0.0.1", servers_[2].port);
    for (const auto& [player, best] : highest) {
        SCOPED_TRACE(player);
        auto res = c.Get("/leaderboards/cluster?limit=1&player=" + HexId(player));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const json one = json::parse(res->body).at("player");
        ASSERT_TRUE(one.is_object());
        EXPECT_EQ(one.at("score").get<std::int64_t>(), best);
        EXPECT_GE(best, accepted[player]);
        int better = 0;
        for (const auto& [other, s] : highest) better += s > best;
        EXPECT_EQ(one.at("rank").get<int>(), better + 1);
    }
    // Each player once on the board and once in the count of players per score.
    std::string error;
    auto raw = server::ConnectPostgres(url_, error);
    ASSERT_TRUE(raw) << error;
    server::SqlRows rows;
    ASSERT_TRUE(
        raw->Run("SELECT (SELECT COUNT(*) FROM scores WHERE board = 'cluster'),"
                 " (SELECT SUM(players) FROM score_counts WHERE board = 'cluster')",
                 {}, rows, error))
        << error;
    EXPECT_EQ(rows.Int(0, 0), static_cast<std::int64_t>(highest.size()));
    EXPECT_EQ(rows.Int(0, 1), static_cast<std::int64_t>(highest.size()));

    // A server started again, from a data folder of its own, serves the same board.
    servers_[1] = SpawnServer(dir_ / "again", url_, game_);
    WaitForPort(servers_[1], dir_ / "again" / "port");
    ASSERT_GT(servers_[1].port, 0);
    httplib::Client again("127.0.0.1", servers_[1].port);
    auto through2 = c.Get("/leaderboards/cluster?limit=100");
    auto through1 = again.Get("/leaderboards/cluster?limit=100");
    ASSERT_TRUE(through1 && through2);
    EXPECT_EQ(json::parse(through1->body), json::parse(through2->body));
}

// A server answers reads from what it kept of the board until the board changes, and the change
// may come through another server: the read right after a post elsewhere must show it.
TEST_F(ServerCluster, AReadThroughOneServerShowsWhatWasJustPostedThroughAnother) {
    for (int s = 0; s < 2; ++s) {
        servers_.push_back(SpawnServer(dir_ / std::to_string(s), url_, game_));
        WaitForPort(servers_.back(), dir_ / std::to_string(s) / "port");
        ASSERT_GT(servers_.back().port, 0) << Said(s);
    }
    httplib::Client a("127.0.0.1", servers_[0].port);
    httplib::Client b("127.0.0.1", servers_[1].port);
    for (auto* c : {&a, &b}) c->set_keep_alive(true);
    auto read = [](httplib::Client& c, const std::string& query) {
        auto res = c.Get("/leaderboards/fresh" + query);
        EXPECT_TRUE(res && res->status == 200);
        return res && res->status == 200 ? json::parse(res->body) : json();
    };
    // Posts alternate between the servers, each read at once through the other, whole and by a
    // player's own entry; a lower score that renames the player is a change too.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        httplib::Client& poster = i % 2 ? b : a;
        httplib::Client& reader = i % 2 ? a : b;
        const int player = i % 4;
        const std::int64_t score = i < 8 ? 100 * (i + 1) : 1;
        const std::string name = "P" + std::to_string(i);
        const json body = {{"playerId", HexId(player)}, {"secret", HexId(player, 64)}, {"name", name}, {"score", score},
                           {"replay", BelievedReplayField(score)}};
        read(reader, "");
        read(reader, "?player=" + HexId(player));
        auto res = poster.Post("/leaderboards/fresh/scores", body.dump(), "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const std::int64_t best = json::parse(res->body).at("best").get<std::int64_t>();
        const int rank = json::parse(res->body).at("rank").get<int>();
        const json whole = read(reader, "");
        bool listed = false;
        for (const json& e : whole.at("entries")) {
            if (e.at("playerId") == HexId(player)) listed = e.at("name") == name && e.at("score") == best && e.at("rank") == rank;
        }
        EXPECT_TRUE(listed) << whole.dump();
        const json own = read(reader, "?player=" + HexId(player)).at("player");
        EXPECT_EQ(own.at("name"), name);
        EXPECT_EQ(own.at("score"), best);
        EXPECT_EQ(own.at("rank"), rank);
        EXPECT_EQ(read(reader, "?player=" + HexId(player)).dump(), read(poster, "?player=" + HexId(player)).dump());
    }
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nothing listens on just now.
int FreePort() {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        address.sin_port = 0;
    }
    close(sock);
    return ntohs(address.sin_port);
}

bool Listening(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool up = connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(sock);
    return up;
}

std::size_t Lines(const fs::path& file) {
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

TEST(ServeCluster, TheGamePlaysThroughNginxWithTlsInFrontOfTwoServersOnOnePostgres) {
    std::string why;
    if (!PostgresCluster::Shared(why)) GTEST_SKIP() << "no PostgreSQL for this test: " << why;
    if (!fs::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed: scripts/setup installs it";
    // A folder with a space in its name, which the database's own user can reach when the suite
    // runs as root.
    const fs::path top = fs::path("/tmp") / ("flapstrike-serve-cluster-" + std::to_string(::getpid()));
    const fs::path dir = top / "state of the service";
    fs::remove_all(top);
    fs::create_directories(dir);
    const int port = FreePort();
    const std::string build = fs::path(FLAPSTRIKE_SERVER_PROGRAM).parent_path().string();
    const std::string script = std::string(FLAPSTRIKE_SOURCE_DIR) + "/scripts/serve-cluster";
    const std::string log = (top / "script.log").string();
    const std::string game = WriteBelievingGame(top).string();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The script stops what it started when this test program dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        setpgid(0, 0);
        std::FILE* out = std::freopen(log.c_str(), "w", stdout);
        (void)out;
        dup2(fileno(stdout), fileno(stderr));
        execl("/bin/bash", "bash", script.c_str(), "--build", build.c_str(), "--game", game.c_str(), "--dir", dir.c_str(),
              "--port", std::to_string(port).c_str(), "--posts-per-minute", "6", static_cast<char*>(nullptr));
        _exit(127);
    }
    auto said = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 3000 && !fs::exists(dir / "ready"); ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(ended) << said();
    ASSERT_TRUE(fs::exists(dir / "ready")) << said();
    const std::string address = "https://localhost:" + std::to_string(port);
    const std::string cert = (dir / "tls" / "cert.pem").string();

    {
        // The game, told to trust the service's certificate, posts a best and sees the board.
        engine::Log::SetStderrLevel(engine::LogLevel::Off);
        platform::HttpClient http({}, cert);
        platform::LocalGamesService ada(top / "ada", "Ada", address, &http);
        ada.SetRoundReplays([](std::int64_t score) { return BelievedReplay(score); });
        auto settle = [&] {
            for (int i = 0; i < 100 && (ada.PendingRequests() > 0 || i == 0); ++i) {
                http.WaitForAll(std::chrono::seconds(10));
                ada.Poll();
            }
        };
        ada.SignIn(true, nullptr);
        ada.Poll();
        settle();
        ada.ReportScore("flapstrike_high_score", 4242);
        settle();
        platform::LeaderboardResult shown;
        ada.ShowLeaderboard("flapstrike_high_score", [&](const platform::LeaderboardResult& r) { shown = r; });
        settle();
        ada.Poll();
        ASSERT_TRUE(shown.ok) << shown.error;
        EXPECT_EQ(shown.notice, "");
        EXPECT_EQ(shown.entries, (std::vector<platform::LeaderboardEntry>{{1, "Ada", 4242, true}}));

        // Requests are shared between the two servers.
        for (int i = 0; i < 8; ++i) {
            platform::HttpRequest health = http.Get(address + "/healthz", std::chrono::milliseconds(5000));
            http.WaitForAll(std::chrono::seconds(10));
            EXPECT_TRUE(health.Response().Ok()) << health.Response().error;
        }
        EXPECT_GT(Lines(dir / "server1" / "requests.log"), 2u);
        EXPECT_GT(Lines(dir / "server2" / "requests.log"), 2u);

        // Posts past the burst get 429 from nginx.
        int limited = 0;
        for (int i = 0; i < 14; ++i) {
            const json body = {{"playerId", HexId(7)}, {"secret", HexId(7, 64)}, {"name", "Bo"}, {"score", i}};
            platform::HttpRequest posted =
                http.Post(address + "/leaderboards/x/scores", body.dump(), "application/json", {});
            http.WaitForAll(std::chrono::seconds(10));
            limited += posted.Response().status == 429;
        }
        EXPECT_GT(limited, 0);
    }
    {
        // A game not told to trust the certificate does not talk to the service.
        platform::HttpClient stranger;
        platform::HttpRequest health = stranger.Get(address + "/healthz", std::chrono::milliseconds(5000));
        stranger.WaitForAll(std::chrono::seconds(10));
        EXPECT_TRUE(health.Response().networkError);
        EXPECT_NE(health.Response().error.find("certificate"), std::string::npos) << health.Response().error;
    }

    // SIGTERM stops everything the script started.
    int backends[2] = {};
    for (int n = 0; n < 2; ++n) std::ifstream(dir / ("server" + std::to_string(n + 1)) / "port") >> backends[n];
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "the script was still running ten seconds after SIGTERM\n" << said();
    EXPECT_FALSE(Listening(port));
    for (int backend : backends) EXPECT_FALSE(Listening(backend)) << backend;
    EXPECT_FALSE(fs::exists(dir / "ready"));
    std::error_code ec;
    fs::remove_all(top, ec);
}

}  // namespace
