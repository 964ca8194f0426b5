// Each case starts flapstrike-server on a prepared data folder, lets N clients (each on its own
// kept-alive connection) send one kind of request for a fixed time, and reports requests/s and the
// 50th and 99th percentile latency over every request of every client; the date also with a thousand
// idle or slow connections held open beside them. The boards are filled
// straight into the store, in one transaction, since a million posts one by one would take hours.
// The PostgreSQL cases run two servers on one database (a PostgreSQL server of the bench's own,
// with its durable defaults), the clients shared between them.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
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
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/Replay.h"
#include "engine/base/Base64.h"
#include "server/ScoreCheck.h"
#include "server/Store.h"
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
    sqlite3_prepare_v2(db, "INSERT INTO players (player_id, secret_hash) VALUES (?1, ?2)", -1, &player, nullptr);
    std::mt19937_64 random(3);
    const std::string hash = server::Sha256Hex(std::string(64, 'a'));
    for (int i = 0; i < players; ++i) {
        const std::string id = Id(static_cast<std::uint64_t>(i), 32);
        // Scores spread like a game's: most rounds end early, a few go far.
        const auto value = static_cast<std::int64_t>(std::min<double>(std::exponential_distribution<double>(1.0 / 60)(random), 5000));
        sqlite3_bind_text(score, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(score, 2, value);
        sqlite3_bind_int64(score, 3, i + 1);
        sqlite3_step(score);
        sqlite3_reset(score);
        sqlite3_bind_text(player, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(player, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(player);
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

const Round& RecordedRound() {
    static const Round round = [] {
        Round r;
        const fs::path dir = BenchRoot() / ("round-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        const std::string data = (dir / "data").string(), file = (dir / "round.replay").string(), report = (dir / "round.jsonl").string();
        const pid_t child = fork();
        if (child == 0) {
            execl(FLAPSTRIKE_GAME_PROGRAM, "flapstrike", "--headless", "--bot", "--bot-rounds", "1", "--seed", "5", "--data-dir",
                  data.c_str(), "--record", file.c_str(), "--bot-report", report.c_str(), "--log-level", "off",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream lines(report);
        std::string line;
        std::getline(lines, line);
        const nlohmann::json played = nlohmann::json::parse(line, nullptr, false);
        if (text.empty() || !played.is_object()) {
            std::fprintf(stderr, "bench: the game did not record a round\n");
            std::exit(1);
        }
        r.replay = engine::ReplayFile::Compressed(text);
        r.score = played["score"].get<std::int64_t>();
        r.seconds = played["seconds"].get<double>();
        fs::remove_all(dir);
        return r;
    }();
    return round;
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
        // The board's change number would be moved on a million times in one transaction, each
        // move a new version of one row: it is left as a board nobody has changed has it.
        std::string fill = R"(BEGIN;
ALTER TABLE scores DISABLE TRIGGER scores_touch_boards;
INSERT INTO scores (board, player_id, name, score, reached)
  SELECT 'best', lpad(to_hex(i - 1), 32, '0'), 'Bird', LEAST(floor(-ln(1 - random()) * 60), 5000)::bigint, i
  FROM generate_series(1, PLAYERS) AS i;
INSERT INTO score_counts (board, score, players) SELECT board, score, COUNT(*) FROM scores GROUP BY board, score;
UPDATE counters SET value = PLAYERS WHERE name = 'reached';
ALTER TABLE scores ENABLE TRIGGER scores_touch_boards;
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
    explicit RunningServer(int players) : RunningServer(PreparedFolder(players), {}) {}
    RunningServer(const fs::path& from, const std::string& database) {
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
        pid_ = fork();
        if (pid_ == 0) {
            // The bench is one client address: this build's post limit is lifted; another build
            // (FLAPSTRIKE_BENCH_SERVER) is run as it stands.
            const bool own = !(program && *program);
            if (!database.empty()) {
                execl(path.c_str(), "flapstrike-server", "--port", "0", "--port-file", ports.c_str(), "--data-dir",
                      data.c_str(), "--log", "/dev/null", "--quiet", "--database", database.c_str(),
                      own ? "--posts-per-minute" : static_cast<char*>(nullptr), "0", static_cast<char*>(nullptr));
            }
            execl(path.c_str(), "flapstrike-server", "--port", "0", "--port-file", ports.c_str(), "--data-dir", data.c_str(),
                  "--log", "/dev/null", "--quiet", own ? "--posts-per-minute" : static_cast<char*>(nullptr), "0",
                  static_cast<char*>(nullptr));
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
    // The processor time the server has taken so far (its own threads, user and system).
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields after the program's name, which is in parentheses and may hold spaces.
        std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 2)));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14) ticks += std::atof(field.c_str());
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

enum class Kind { Date, Board, Post };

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

// `servers`: 1 on SQLite, or that many on one PostgreSQL database.
void Measure(benchmark::State& state, Kind kind, int servers = 0) {
    const int clients = static_cast<int>(state.range(0));
    const int players = static_cast<int>(state.range(1));
    std::vector<std::unique_ptr<RunningServer>> running;
    if (servers == 0) {
        running.push_back(std::make_unique<RunningServer>(players));
    } else {
        const std::string database = PreparedPostgres(players);
        for (int s = 0; s < servers; ++s) running.push_back(std::make_unique<RunningServer>(fs::path(), database));
    }
    const IdleClients idle(running[0]->Port(), state.range(2) > 0 ? static_cast<int>(state.range(2)) : 0);
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<long> failed{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    // Each post is checked: it carries a recorded round with its own score.
    const std::string replay = kind == Kind::Post ? engine::ToBase64(RecordedRound().replay) : std::string();
    const std::int64_t roundScore = kind == Kind::Post ? RecordedRound().score : 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", running[static_cast<std::size_t>(c) % running.size()]->Port());
                client.set_keep_alive(true);
                // As the game's client does: a post's body does not wait behind its headers.
                client.set_tcp_nodelay(true);
                client.set_read_timeout(60, 0);
                auto& mine = latencies[static_cast<std::size_t>(c)];
                mine.reserve(200000);
                const std::string read = "/leaderboards/best?player=" + Id(static_cast<std::uint64_t>(c) * 7919 % players, 32);
                std::uint64_t n = 0;
                while (!go) std::this_thread::yield();
                while (!stop) {
                    const auto start = Clock::now();
                    const httplib::Result res = [&] {
                        if (kind == Kind::Date) return client.Get("/getdate.php");
                        if (kind == Kind::Board) return client.Get(read.c_str());
                        // Fresh players, so each post writes.
                        const std::uint64_t who = 1'000'000'000ull + static_cast<std::uint64_t>(c) * 100'000'000ull + n++;
                        const std::string body = R"({"playerId":")" + Id(who, 32) + R"(","secret":")" + Id(who, 64) +
                                                 R"(","name":"Bench","score":)" + std::to_string(roundScore) +
                                                 R"(,"replay":")" + replay + R"("})";
                        return client.Post("/leaderboards/best/scores", body, "application/json");
                    }();
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    if (!res || res->status != 200) {
                        ++failed;
                        continue;
                    }
                    mine.push_back(ms);
                }
            });
        }
        double cpuBefore = 0;
        for (const auto& r : running) cpuBefore += r->CpuSeconds();
        const auto start = Clock::now();
        go = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(kSecondsPerCase));
        stop = true;
        for (auto& t : threads) t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        double cpu = -cpuBefore;
        for (const auto& r : running) cpu += r->CpuSeconds();
        std::vector<double> all;
        for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        auto at = [&all](double q) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))]; };
        state.counters["requests_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["failed"] = static_cast<double>(failed.load());
        // On a shared machine the requests/s move with the neighbours; the servers' processor time
        // for each answer (a database server's own not counted) much less.
        state.counters["server_cpu_us_per_req"] = all.empty() ? 0.0 : cpu * 1e6 / static_cast<double>(all.size());
    }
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
void BM_CheckRound(benchmark::State& state) {
    const Round& round = RecordedRound();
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
}
BENCHMARK(BM_CheckRound)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_Date)->Apply(Cases);
BENCHMARK(BM_Date)->Name("BM_DateBesideIdleClients")->Apply(IdleCases);
BENCHMARK(BM_LeaderboardRead)->Apply(Cases);
BENCHMARK(BM_Post)->Apply(Cases);
void BM_LeaderboardReadPostgresTwoServers(benchmark::State& state) { Measure(state, Kind::Board, 2); }
void BM_PostPostgresTwoServers(benchmark::State& state) { Measure(state, Kind::Post, 2); }
BENCHMARK(BM_LeaderboardReadPostgresTwoServers)->Apply(Cases);
BENCHMARK(BM_PostPostgresTwoServers)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
