// Each case starts flapstrike-server on a prepared data folder, lets N clients (each on its own
// kept-alive connection) send one kind of request for a fixed time, and reports requests/s and the
// 50th and 99th percentile latency over every request of every client; the date also with a thousand
// idle or slow connections held open beside them; and what idle HTTPS connections cost in memory. The boards are filled
// straight into the store, in one transaction, since a million posts one by one would take hours.
// The PostgreSQL cases run two servers on one database (a PostgreSQL server of the bench's own,
// with its durable defaults), the clients shared between them.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Replay.h"
#include "engine/base/Base64.h"
#include "server/ScoreCheck.h"
#include "server/Store.h"
#include "tests/server/BelievingChecker.h"
#include "tests/server/LoopbackSocket.h"
#include "tests/server/PostgresCluster.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kSecondsPerCase = 1.5;

std::string Id(std::uint64_t n, int width) {
    char text[65];
    std::snprintf(text, sizeof text, "%0*llx", width, static_cast<unsigned long long>(n));
    return text;
}

// FLAPSTRIKE_BENCH_ROOT: another folder of prepared boards (one per size, board-N with a file
// "ready" in it), e.g. ones made for an older server's schema.
fs::path BenchRoot() {
    if (const char* root = std::getenv("FLAPSTRIKE_BENCH_ROOT"); root && *root) return root;
    return fs::temp_directory_path() / ("flapstrike-bench-server-" + std::to_string(::getuid()));
}

// A data folder whose board "best" holds `players` players, made once and kept for later runs.
fs::path PreparedFolder(int players) {
    const fs::path dir = BenchRoot() / ("board-" + std::to_string(players));
    const fs::path done = dir / "ready";
    if (fs::exists(done)) return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        server::Store store;  // the schema this server makes
        std::string error;
        if (!store.Open(dir / server::Store::kFileName, error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::exit(1);
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open((dir / server::Store::kFileName).c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* score = nullptr;
    sqlite3_stmt* player = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO scores (board, player_id, name, score, reached) VALUES ('best', ?1, 'Bird', ?2, ?3)", -1,
                       &score, nullptr);
    // Every player on the board has the identity a real post would have made.
    sqlite3_prepare_v2(db, "INSERT INTO identities (player_id, secret_hash, created) VALUES (?1, ?2, '2026-01-01T00:00:00Z')", -1,
                       &player, nullptr);
    if (score == nullptr || player == nullptr) {
        std::fprintf(stderr, "bench: the board cannot be filled: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    std::mt19937_64 random(3);
    const std::string hash = server::Sha256Hex(std::string(64, 'a'));
    for (int i = 0; i < players; ++i) {
        const std::string id = Id(static_cast<std::uint64_t>(i), 32);
        // Scores spread like a game's: most rounds end early, a few go far.
        const auto value = static_cast<std::int64_t>(std::min<double>(std::exponential_distribution<double>(1.0 / 60)(random), 5000));
        sqlite3_bind_text(score, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(score, 2, value);
        sqlite3_bind_int64(score, 3, i + 1);
        if (sqlite3_step(score) != SQLITE_DONE) {
            std::fprintf(stderr, "bench: the board cannot be filled: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(score);
        sqlite3_bind_text(player, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(player, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(player) != SQLITE_DONE) {
            std::fprintf(stderr, "bench: the board cannot be filled: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(player);
    }
    sqlite3_finalize(score);
    sqlite3_finalize(player);
    const std::string counts =
        "INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM scores GROUP BY board, score;"
        "UPDATE counters SET value = " + std::to_string(players) + " WHERE name = 'reached'; COMMIT";
    if (sqlite3_exec(db, counts.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // An older server's schema: the bench measures it on the first table alone.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    std::ofstream(done) << "ok\n";
    return dir;
}

// A bot round of about a minute (seed 5) from a first launch, recorded once by the game's program:
// the replay a checked post carries, compressed as the game sends it, and its score.
struct Round {
    std::string replay;
    std::int64_t score = 0;
    double seconds = 0;  // of the round itself; the menus before it add a few
};

// The game's program as a bot that plays `rounds` rounds of seed `seed` in a fresh data folder of
// `dir`, with `extra` options (files in `dir`); the bot's report, one JSON object a round.
std::vector<nlohmann::json> PlayBot(const fs::path& dir, const char* rounds, const char* seed, std::vector<std::string> extra) {
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const std::string report = (dir / "report.jsonl").string();
    std::vector<std::string> args = {"flapstrike", "--headless", "--bot", "--bot-rounds", rounds, "--seed", seed, "--data-dir",
                                     (dir / "data").string(), "--bot-report", report, "--log-level", "off"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(FLAPSTRIKE_GAME_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream lines(report);
    std::vector<nlohmann::json> played;
    for (std::string line; std::getline(lines, line);) played.push_back(nlohmann::json::parse(line, nullptr, false));
    return played;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const Round& RecordedRound() {
    static const Round round = [] {
        Round r;
        const fs::path dir = BenchRoot() / ("round-" + std::to_string(::getpid()));
        const std::vector<nlohmann::json> played = PlayBot(dir, "1", "5", {"--record", (dir / "round.replay").string()});
        const std::string text = ReadFile(dir / "round.replay");
        if (text.empty() || played.size() != 1 || !played[0].is_object()) {
            std::fprintf(stderr, "bench: the game did not record a round\n");
            std::exit(1);
        }
        r.replay = engine::ReplayFile::Compressed(text);
        r.score = played[0]["score"].get<std::int64_t>();
        r.seconds = played[0]["seconds"].get<double>();
        fs::remove_all(dir);
        return r;
    }();
    return round;
}

// Three bot rounds of one launch (seed 21: the third lasts about a minute), recorded once: the whole
// run after them, as a post carried it when a round's replay went from the launch on, and the third
// round's own replay, as the game posts it now; each with the score a check must find.
struct ThreeRounds {
    Round whole;
    Round third;
};

const ThreeRounds& RecordedThreeRounds() {
    static const ThreeRounds rounds = [] {
        ThreeRounds r;
        const fs::path dir = BenchRoot() / ("rounds-" + std::to_string(::getpid()));
        const std::vector<nlohmann::json> played =
            PlayBot(dir, "3", "21", {"--record", (dir / "whole.replay").string(), "--round-replays", dir.string()});
        const std::string whole = ReadFile(dir / "whole.replay"), third = ReadFile(dir / "round-3.replay");
        if (whole.empty() || third.empty() || played.size() != 3 || !played[2].is_object()) {
            std::fprintf(stderr, "bench: the game did not record three rounds\n");
            std::exit(1);
        }
        r.whole.replay = engine::ReplayFile::Compressed(whole);
        r.third.replay = third;
        for (const nlohmann::json& p : played) {
            r.whole.score = std::max(r.whole.score, p["score"].get<std::int64_t>());
            r.whole.seconds += p["seconds"].get<double>();
        }
        r.third.score = played[2]["score"].get<std::int64_t>();
        r.third.seconds = played[2]["seconds"].get<double>();
        fs::remove_all(dir);
        return r;
    }();
    return rounds;
}

PostgresCluster& BenchCluster() {
    static std::string why;
    static std::unique_ptr<PostgresCluster> cluster = PostgresCluster::Make(true, why);
    if (!cluster) {
        std::fprintf(stderr, "bench: no PostgreSQL: %s\n", why.c_str());
        std::exit(1);
    }
    return *cluster;
}

// A new database whose board "best" holds `players` players, copied from one filled once.
std::string PreparedPostgres(int players) {
    static std::map<int, std::string> filled;  // players -> the database copied from
    PostgresCluster& cluster = BenchCluster();
    if (!filled.count(players)) {
        std::string name;
        const std::string url = cluster.NewDatabase({}, &name);
        std::string error;
        {
            server::Store store;  // the schema this server makes
            if (!store.OpenPostgres(url, error)) {
                std::fprintf(stderr, "bench: %s\n", error.c_str());
                std::exit(1);
            }
        }
        auto c = server::ConnectPostgres(url, error);
        // Scores spread like a game's: most rounds end early, a few go far.
        std::string fill = R"(BEGIN;
INSERT INTO scores (board, player_id, name, score, reached)
  SELECT 'best', lpad(to_hex(i - 1), 32, '0'), 'Bird', LEAST(floor(-ln(1 - random()) * 60), 5000)::bigint, i
  FROM generate_series(1, PLAYERS) AS i;
INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM scores GROUP BY board, score;
UPDATE counters SET value = PLAYERS WHERE name = 'reached';
SELECT setval('scores_reached', PLAYERS);
COMMIT;
ANALYZE)";
        for (auto at = fill.find("PLAYERS"); at != std::string::npos; at = fill.find("PLAYERS")) {
            fill.replace(at, 7, std::to_string(players));
        }
        if (!c || !c->Script(fill, error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::exit(1);
        }
        filled[players] = name;
    }
    return cluster.NewDatabase(filled[players]);
}

// flapstrike-server on a copy of a prepared folder, or with the store in `database` and an empty
// data folder of its own; stopped (SIGTERM) when this goes.
class RunningServer {
public:
    explicit RunningServer(int players, std::vector<std::string> extra = {}) : RunningServer(PreparedFolder(players), {}, std::move(extra)) {}
    RunningServer(const fs::path& from, const std::string& database, std::vector<std::string> extra = {}) {
        static int count = 0;
        dir_ = BenchRoot() / ("run-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        fs::remove_all(dir_);
        if (from.empty()) {
            fs::create_directories(dir_);
        } else {
            fs::copy(from, dir_, fs::copy_options::recursive);
        }
        const fs::path portFile = dir_ / "port";
        const char* program = std::getenv("FLAPSTRIKE_BENCH_SERVER");
        const std::string path = program && *program ? program : FLAPSTRIKE_SERVER_PROGRAM;
        const std::string data = dir_.string();
        const std::string ports = portFile.string();
        // The bench is one client address: this build's post limit is lifted; another build
        // (FLAPSTRIKE_BENCH_SERVER) is run as it stands.
        const bool own = !(program && *program);
        std::vector<std::string> args = {"flapstrike-server", "--port", "0", "--port-file", ports, "--data-dir", data, "--log", "/dev/null", "--quiet"};
        if (!database.empty()) args.insert(args.end(), {"--database", database});
        if (own) args.insert(args.end(), {"--posts-per-minute", "0"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        for (int i = 0; i < 3000 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::ifstream in(portFile);
            in >> port_;
        }
        if (port_ == 0) {
            std::fprintf(stderr, "bench: %s did not start\n", path.c_str());
            std::exit(1);
        }
    }
    ~RunningServer() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// BelievedPost: the servers check each post with a stand-in for the game that takes the replay's
// word for its score (a process started and ended all the same), so the figure is the post path
// itself, the store's part in it, rather than the checks.
enum class Kind { Date, Board, Post, BelievedPost };

// `count` connections that say nothing, or (one in five) begin a request and never finish it, held
// open while they last.
class IdleClients {
public:
    IdleClients(int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int sock = server_test::ConnectLoopback(port);
            if (sock < 0) continue;
            static const std::string kHalf = "GET /getdate.php HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            if (i % 5 == 0) send(sock, kHalf.data(), kHalf.size(), MSG_NOSIGNAL);
            socks_.push_back(sock);
        }
    }
    ~IdleClients() {
        for (const int sock : socks_) close(sock);
    }
    IdleClients(const IdleClients&) = delete;
    IdleClients& operator=(const IdleClients&) = delete;

private:
    std::vector<int> socks_;
};

// Each post of one client is a fresh player's, so each writes, with a score spread as a game's are
// (most rounds end early, a few go far).
class FreshPlayers {
public:
    explicit FreshPlayers(int client) : client_(static_cast<std::uint64_t>(client)), random_(client_ + 1) {}
    struct Post {
        std::string id;
        std::string secret;
        std::int64_t score = 0;
    };
    Post Next() {
        const std::uint64_t who = 1'000'000'000ull + client_ * 100'000'000ull + n_++;
        return {Id(who, 32), Id(who, 64), static_cast<std::int64_t>(std::min<double>(spread_(random_), 5000))};
    }

private:
    std::uint64_t client_;
    std::uint64_t n_ = 0;
    std::mt19937_64 random_;
    std::exponential_distribution<double> spread_{1.0 / 60};
};

// The processor time a process has taken so far (all its threads, user and system).
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the program's name, which is in parentheses and may hold spaces.
    std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 2)));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::atof(field.c_str());  // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double CpuSeconds(const std::vector<pid_t>& pids) {
    double sum = 0;
    for (const pid_t pid : pids) sum += CpuSeconds(pid);
    return sum;
}

// Requests/s and the 50th and 99th percentile latency over every request of every client; with
// `cpuSeconds` (the servers' processor time over the run) the time for each answer, which on a
// shared machine moves much less with the neighbours than the requests/s do (a database server's
// own time not counted).
void Report(benchmark::State& state, const std::vector<std::vector<double>>& latencies, double seconds, const std::atomic<long>& failed,
            std::optional<double> cpuSeconds = std::nullopt) {
    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto at = [&all](double q) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))]; };
    state.counters["requests_per_s"] = static_cast<double>(all.size()) / seconds;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["failed"] = static_cast<double>(failed.load());
    if (cpuSeconds && !all.empty()) state.counters["server_cpu_us_per_req"] = *cpuSeconds * 1e6 / static_cast<double>(all.size());
}

// `clients` threads, each with the client `make(c)` made for it (a function that sends one request
// and says whether it was answered as asked), sending request after request for a fixed time.
// `servers`: the processes whose processor time is reported.
template <class Make>
void RunClients(benchmark::State& state, int clients, Make make, const std::vector<pid_t>& servers = {}) {
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<long> failed{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                auto once = make(c);
                auto& mine = latencies[static_cast<std::size_t>(c)];
                mine.reserve(200000);
                while (!go) std::this_thread::yield();
                while (!stop) {
                    const auto start = Clock::now();
                    const bool answered = once();
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    if (!answered) {
                        ++failed;
                        continue;
                    }
                    mine.push_back(ms);
                }
            });
        }
        const double cpuBefore = CpuSeconds(servers);
        const auto start = Clock::now();
        go = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(kSecondsPerCase));
        stop = true;
        for (auto& t : threads) t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Report(state, latencies, seconds, failed,
               servers.empty() ? std::nullopt : std::optional<double>(CpuSeconds(servers) - cpuBefore));
    }
}

// `servers`: 1 on SQLite, or that many on one PostgreSQL database.
void Measure(benchmark::State& state, Kind kind, int servers = 0) {
    const int clients = static_cast<int>(state.range(0));
    const int players = static_cast<int>(state.range(1));
    std::vector<std::unique_ptr<RunningServer>> running;
    std::vector<std::string> extra;
    if (kind == Kind::BelievedPost) {
        fs::create_directories(BenchRoot());
        extra = {"--game", WriteBelievingGame(BenchRoot()).string()};
    }
    if (servers == 0) {
        running.push_back(std::make_unique<RunningServer>(players, extra));
    } else {
        const std::string database = PreparedPostgres(players);
        for (int s = 0; s < servers; ++s) running.push_back(std::make_unique<RunningServer>(fs::path(), database, extra));
    }
    const IdleClients idle(running[0]->Port(), state.range(2) > 0 ? static_cast<int>(state.range(2)) : 0);
    std::vector<pid_t> pids;
    for (const auto& r : running) pids.push_back(r->Pid());
    // Each post is checked: it carries a recorded round with its own score.
    const std::string replay = kind == Kind::Post ? engine::ToBase64(RecordedRound().replay) : std::string();
    const std::int64_t roundScore = kind == Kind::Post ? RecordedRound().score : 0;
    RunClients(state, clients, [&](int c) {
        auto client = std::make_shared<httplib::Client>("127.0.0.1", running[static_cast<std::size_t>(c) % running.size()]->Port());
        client->set_keep_alive(true);
        // As the game's client does: a post's body does not wait behind its headers.
        client->set_tcp_nodelay(true);
        client->set_read_timeout(60, 0);
        const std::string read = "/leaderboards/best?player=" + Id(static_cast<std::uint64_t>(c) * 7919 % players, 32);
        return [&, client, read, players = FreshPlayers(c)]() mutable {
            const httplib::Result res = [&] {
                if (kind == Kind::Date) return client->Get("/getdate.php");
                if (kind == Kind::Board) return client->Get(read.c_str());
                const FreshPlayers::Post p = players.Next();
                // A believed post scores as a game's rounds do; a checked one as its recorded round.
                const std::int64_t score = kind == Kind::Post ? roundScore : p.score;
                const std::string body = R"({"playerId":")" + p.id + R"(","secret":")" + p.secret + R"(","name":"Bench","score":)" +
                                         std::to_string(score) + R"(,"replay":")" +
                                         (kind == Kind::Post ? replay : BelievedReplayField(score)) + R"("})";
                return client->Post("/leaderboards/best/scores", body, "application/json");
            }();
            return res && res->status == 200;
        };
    }, pids);
}

// A store's own posts, with no server, no HTTP and no check before them: what the store lets through
// when many come at once. `stores`: 1 on SQLite, or that many on one PostgreSQL database (as that
// many servers would have), the clients shared between them.
void MeasureStorePosts(benchmark::State& state, int stores) {
    const int clients = static_cast<int>(state.range(0));
    const int players = static_cast<int>(state.range(1));
    std::vector<std::unique_ptr<server::Store>> open;
    fs::path copy;
    std::string error;
    for (int s = 0; s < std::max(1, stores); ++s) {
        auto store = std::make_unique<server::Store>();
        bool ok = false;
        if (stores == 0) {
            copy = BenchRoot() / ("store-" + std::to_string(::getpid()));
            fs::remove_all(copy);
            fs::copy(PreparedFolder(players), copy, fs::copy_options::recursive);
            ok = store->Open(copy / server::Store::kFileName, error);
        } else {
            static std::string database;
            if (s == 0) database = PreparedPostgres(players);
            ok = store->OpenPostgres(database, error);
        }
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        open.push_back(std::move(store));
    }
    RunClients(state, clients, [&](int c) {
        return [&store = *open[static_cast<std::size_t>(c) % open.size()], players = FreshPlayers(c)]() mutable {
            const FreshPlayers::Post p = players.Next();
            return store.PostScore("best", p.id, p.secret, "Bench", p.score, "cmVwbGF5").kind == server::PostOutcome::Kind::Stored;
        };
    });
    open.clear();
    std::error_code ec;
    if (!copy.empty()) fs::remove_all(copy, ec);
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int players : {1000, 1000000}) {
        for (int clients : {1, 8, 64}) b->Args({clients, players, 0});
    }
    b->ArgNames({"clients", "players", "idle"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The date beside a thousand connections that hold still (silent, or half a request each).
void IdleCases(benchmark::internal::Benchmark* b) {
    for (int clients : {1, 8, 64}) b->Args({clients, 1000, 1000});
    b->ArgNames({"clients", "players", "idle"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_Date(benchmark::State& state) { Measure(state, Kind::Date); }
void BM_LeaderboardRead(benchmark::State& state) { Measure(state, Kind::Board); }
void BM_Post(benchmark::State& state) { Measure(state, Kind::Post); }
// One check of the recorded round by the game's program, as a worker of the server runs it: its wall
// time, and the processor time the check's process took, whose inverse is the checks a core can do
// each second.
void CheckRound(benchmark::State& state, const Round& round) {
    server::ReplayCheckOptions o;
    o.program = FLAPSTRIKE_GAME_PROGRAM;
    o.workers = 1;
    server::ReplayChecker checker(o);
    double cpu = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const server::CheckVerdict v = checker.CheckNow(round.replay);
        getrusage(RUSAGE_CHILDREN, &after);
        if (v.outcome != server::CheckVerdict::Outcome::Checked || v.score != round.score) {
            state.SkipWithError(("the round did not check: " + v.reason).c_str());
            return;
        }
        auto seconds = [](const rusage& u) {
            return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        cpu += seconds(after) - seconds(before);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["round_s"] = round.seconds;
    state.counters["cpu_s_per_check"] = cpu / n;
    state.counters["checks_per_core_s"] = cpu > 0 ? n / cpu : 0;
    state.counters["replay_bytes"] = static_cast<double>(round.replay.size());
}

// A process's resident memory, in bytes.
double ResidentBytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    }
    return 0;
}

// What `count` HTTPS connections that hold still cost the server, in memory: each past its
// handshake, and (asked) after one answer, waiting for its next request.
void BM_IdleTlsConnections(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool asked = state.range(1) != 0;
    const fs::path pair = BenchRoot() / ("tls-" + std::to_string(::getpid()));
    RunningServer server(1000, {"--tls-self-signed", pair.string()});
    // The bench measures the server: it takes any certificate.
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    struct Held {
        int sock = -1;
        SSL* ssl = nullptr;
    };
    auto open = [&](bool ask) {
        Held h;
        h.sock = server_test::ConnectLoopback(server.Port());
        if (h.sock < 0) return h;
        h.ssl = SSL_new(context);
        SSL_set_fd(h.ssl, h.sock);
        if (SSL_connect(h.ssl) != 1) return h;
        if (!ask) return h;
        static const std::string kAsk = "GET /getdate.php HTTP/1.1\r\nHost: x\r\n\r\n";
        SSL_write(h.ssl, kAsk.data(), static_cast<int>(kAsk.size()));
        std::string answer;
        char bytes[1024];
        // The head and the date's 19 characters.
        while (answer.find("\r\n\r\n") == std::string::npos || answer.size() < answer.find("\r\n\r\n") + 4 + 19) {
            const int n = SSL_read(h.ssl, bytes, sizeof bytes);
            if (n <= 0) break;
            answer.append(bytes, static_cast<std::size_t>(n));
        }
        return h;
    };
    auto close = [](std::vector<Held>& all) {
        for (Held& h : all) {
            SSL_free(h.ssl);
            if (h.sock >= 0) ::close(h.sock);
        }
        all.clear();
    };
    // The server's own first allocations (its loops' and the TLS context's) are made before it is measured.
    std::vector<Held> held;
    for (int i = 0; i < 64; ++i) held.push_back(open(true));
    close(held);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto _ : state) {
        const double before = ResidentBytes(server.Pid());
        // Opened side by side, so the first are still held (not timed out) when the last is made.
        constexpr int kOpeners = 8;
        std::vector<std::vector<Held>> made(kOpeners);
        std::vector<std::thread> openers;
        for (int t = 0; t < kOpeners; ++t) {
            openers.emplace_back([&, t] {
                for (int i = t; i < count; i += kOpeners) made[static_cast<std::size_t>(t)].push_back(open(asked));
            });
        }
        for (auto& t : openers) t.join();
        for (auto& m : made) held.insert(held.end(), m.begin(), m.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double after = ResidentBytes(server.Pid());
        state.counters["kb_per_connection"] = (after - before) / count / 1024;
        close(held);
    }
    SSL_CTX_free(context);
    std::error_code ec;
    fs::remove_all(pair, ec);
}
BENCHMARK(BM_IdleTlsConnections)->Args({1000, 0})->Args({1000, 1})->ArgNames({"clients", "asked"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckRound(benchmark::State& state) { CheckRound(state, RecordedRound()); }
BENCHMARK(BM_CheckRound)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
// The third round of a launch: its own replay, and the whole run up to it that a post carried before.
void BM_CheckThirdRoundAlone(benchmark::State& state) { CheckRound(state, RecordedThreeRounds().third); }
void BM_CheckWholeRunOfThreeRounds(benchmark::State& state) { CheckRound(state, RecordedThreeRounds().whole); }
BENCHMARK(BM_CheckThirdRoundAlone)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckWholeRunOfThreeRounds)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_Date)->Apply(Cases);
BENCHMARK(BM_Date)->Name("BM_DateBesideIdleClients")->Apply(IdleCases);
BENCHMARK(BM_LeaderboardRead)->Apply(Cases);
BENCHMARK(BM_Post)->Apply(Cases);
void BM_LeaderboardReadPostgresTwoServers(benchmark::State& state) { Measure(state, Kind::Board, 2); }
void BM_PostPostgresTwoServers(benchmark::State& state) { Measure(state, Kind::Post, 2); }
BENCHMARK(BM_LeaderboardReadPostgresTwoServers)->Apply(Cases);
BENCHMARK(BM_PostPostgresTwoServers)->Apply(Cases);
void BM_PostBelieved(benchmark::State& state) { Measure(state, Kind::BelievedPost); }
void BM_PostBelievedPostgresTwoServers(benchmark::State& state) { Measure(state, Kind::BelievedPost, 2); }
BENCHMARK(BM_PostBelieved)->Apply(Cases);
BENCHMARK(BM_PostBelievedPostgresTwoServers)->Apply(Cases);
void BM_StorePost(benchmark::State& state) { MeasureStorePosts(state, 0); }
void BM_StorePostPostgresTwoStores(benchmark::State& state) { MeasureStorePosts(state, 2); }
BENCHMARK(BM_StorePost)->Apply(Cases);
BENCHMARK(BM_StorePostPostgresTwoStores)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
