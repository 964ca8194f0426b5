// Scores the server has checked, on real rounds: the game plays a short scripted round against the
// server, which plays the posted replay through with the game's own program before it takes the
// score. A forged score, a round under the player's own tuning, and damaged, other-version and
// too-slow replays are refused with their reasons.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/app/Replay.h"
#include "engine/base/Base64.h"
#include "server/ScoreCheck.h"
#include "server/Store.h"
#include "server/WebServer.h"
#include "tests/server/ServerScratch.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kBoard = "flapstrike_high_score";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// The game's program with `args`, its output kept in `dir`.
Ran RunGame(const std::vector<std::string>& args, const fs::path& dir) {
    const std::string outFile = (dir / "game.out").string();
    const std::string errFile = (dir / "game.err").string();
    std::vector<std::string> all = {FLAPSTRIKE_GAME_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Ran ran;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    ran.out = ReadAll(outFile);
    ran.err = ReadAll(errFile);
    return ran;
}

class ScoreCheck : public ::testing::Test, protected ServerScratch {
protected:
    ScoreCheck() : ServerScratch("flapstrike-check-") {}
    ~ScoreCheck() override { StopServer(); }

    server::ReplayCheckOptions CheckOptions() const {
        server::ReplayCheckOptions o;
        o.program = FLAPSTRIKE_GAME_PROGRAM;
        o.tuningFile = root_ / "server" / server::WebServer::kRemoteConfigFile;
        o.workers = 2;
#if defined(FLAPSTRIKE_SANITIZED)
        // The sanitised game reserves terabytes of address space it never uses.
        o.memoryMegabytes = 0;
#endif
        return o;
    }

    void StartServer() {
        checker_ = std::make_unique<server::ReplayChecker>(CheckOptions());
        store_ = std::make_unique<server::Store>();
        std::string error;
        ASSERT_TRUE(store_->Open(root_ / "server" / server::Store::kFileName, error)) << error;
        server::ServerConfig config;
        config.dataDir = root_ / "server";
        config.checker = checker_.get();
        web_ = std::make_unique<server::WebServer>(config, *store_, nullptr);
        ASSERT_TRUE(web_->Bind("127.0.0.1", 0, error)) << error;
        thread_ = std::thread([this] { web_->Run(); });
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", web_->Port());
        client_->set_read_timeout(60, 0);
    }
    void StopServer() {
        if (!web_) return;
        web_->Stop();
        thread_.join();
        client_.reset();
        web_.reset();
        store_.reset();
        checker_.reset();
    }

    // The scripted round from a first launch in `player`'s data folder, posted when it ends.
    Ran PlayShortRound(const std::string& player) {
        return RunGame({"--headless", "--frames", "1300", "--seed", "3", "--input", FLAPSTRIKE_SHORT_ROUND, "--data-dir",
                        (root_ / player).string(), "--set", "webServer=http://127.0.0.1:" + std::to_string(web_->Port())},
                       root_ / player);
    }
    json Board() {
        auto res = client_->Get((std::string("/leaderboards/") + kBoard).c_str());
        EXPECT_TRUE(res && res->status == 200);
        return res ? json::parse(res->body) : json();
    }
    std::string Metrics() {
        auto res = client_->Get("/metrics");
        return res ? res->body : std::string();
    }

    std::unique_ptr<server::ReplayChecker> checker_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::WebServer> web_;
    std::unique_ptr<httplib::Client> client_;
    std::thread thread_;
};

TEST_F(ScoreCheck, AGenuineRoundIsTakenItsReplayPlaysBackToTheScoreAndAForgedScoreIsNot) {
    StartServer();
    const Ran played = PlayShortRound("ada");
    ASSERT_EQ(played.status, 0) << played.err;
    const json board = Board();
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump() << played.err;
    const json entry = board["entries"][0];
    ASSERT_TRUE(entry["replay"].is_number_integer()) << entry.dump();
    const std::int64_t score = entry["score"];

    // Anyone can fetch the round and watch it; it plays to the score the board shows.
    auto fetched = client_->Get(("/replays/" + std::to_string(entry["replay"].get<std::int64_t>())).c_str());
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->status, 200);
    const fs::path file = root_ / "bo" / "round.replay";
    std::ofstream(file, std::ios::binary) << fetched->body;
    // The post carried the round alone, from the load of its scene on, not the launch before it.
    engine::ReplayFile kept;
    std::string text, why;
    ASSERT_TRUE(engine::ReplayFile::Unpacked(fetched->body, text, why) && engine::ReplayFile::Parse(text, kept, why))
        << why;
    EXPECT_TRUE(kept.beginsInMidRun());
    const Ran checked = RunGame({"--check-replay", file.string()}, root_ / "bo");
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(json::parse(checked.out)["score"], score) << checked.out;
    EXPECT_EQ(RunGame({"--headless", "--replay", file.string(), "--log-level", "error"}, root_ / "bo").status, 0);
    EXPECT_EQ(client_->Get("/replays/999")->status, 404);

    // The same round under a bigger score, from someone else, is refused for what it scored.
    const json forged = {{"playerId", std::string(32, 'b')}, {"secret", std::string(64, 'b')}, {"name", "Mallory"},
                         {"score", score + 1000}, {"replay", engine::ToBase64(fetched->body)}};
    auto refused = client_->Post((std::string("/leaderboards/") + kBoard + "/scores").c_str(), forged.dump(), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    EXPECT_EQ(json::parse(refused->body)["refused"], "mismatch") << refused->body;
    EXPECT_EQ(Board()["entries"].size(), 1u);
    const std::string metrics = Metrics();
    EXPECT_NE(metrics.find("flapstrike_score_posts_total{outcome=\"accepted\"} 1\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("flapstrike_score_posts_total{outcome=\"mismatch\"} 1\n"), std::string::npos);
    EXPECT_NE(metrics.find("flapstrike_score_check_queue 0\n"), std::string::npos);
}

TEST_F(ScoreCheck, ARoundPlayedUnderThePlayersOwnTuningIsRefusedAndTheGameSaysWhy) {
    StartServer();
    // The player made their bird invulnerable in their own tuning cache; the server serves none.
    std::ofstream(root_ / "ada" / "remote-config.json") << R"({"PlayerInvulnerable": true})";
    const Ran played = PlayShortRound("ada");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_TRUE(Board()["entries"].empty());
    EXPECT_NE(played.err.find("refused by the online leaderboard"), std::string::npos) << played.err;
    EXPECT_NE(played.err.find("other tuning values than this server's (PlayerInvulnerable)"), std::string::npos) << played.err;
    EXPECT_NE(Metrics().find("flapstrike_score_posts_total{outcome=\"tuning\"} 1\n"), std::string::npos);
}

TEST_F(ScoreCheck, DamagedOtherVersionAndTooSlowReplaysAreRefusedWithTheirReasons) {
    StartServer();
    // A genuine round to spoil.
    ASSERT_EQ(PlayShortRound("ada").status, 0);
    const json entry = Board()["entries"][0];
    const std::string genuine = client_->Get(("/replays/" + std::to_string(entry["replay"].get<std::int64_t>())).c_str())->body;
    std::string text, error;
    ASSERT_TRUE(engine::ReplayFile::Unpacked(genuine, text, error)) << error;
    engine::ReplayFile replay;
    ASSERT_TRUE(engine::ReplayFile::Parse(text, replay, error)) << error;
    auto with = [&replay](auto change) {
        engine::ReplayFile r = replay;
        change(r);
        return engine::ReplayFile::Compressed(r.Serialize());
    };
    std::string flipped = text;
    flipped[flipped.size() / 2] ^= 1;

    // Two seconds of processor time, and room on the clock for a machine busy with other work.
    server::ReplayCheckOptions quick = CheckOptions();
    quick.cpuSeconds = 2;
    quick.wallSeconds = 20;
    server::ReplayChecker checker(quick);
    struct Case {
        const char* what;
        std::string bytes;
        const char* code;
        const char* says;
    };
    const Case cases[] = {
        {"cut short", genuine.substr(0, genuine.size() / 2), "damaged", "damaged"},
        {"a byte changed", flipped, "damaged", "damaged"},
        {"not a replay", "hello", "damaged", ""},
        {"another version", with([](engine::ReplayFile& r) { r.version = "0.0.1"; }), "version", "recorded by Flapstrike 0.0.1"},
        // Ten days of frames: no check gets through them.
        {"too long to play", with([](engine::ReplayFile& r) { r.frames = 60LL * 60 * 60 * 24 * 10; }), "too-slow", "longer to play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const server::CheckVerdict v = checker.Check(c.bytes);
        ASSERT_EQ(v.outcome, server::CheckVerdict::Outcome::Refused) << v.reason;
        EXPECT_EQ(v.code, c.code) << v.reason;
        EXPECT_NE(v.reason.find(c.says), std::string::npos) << v.reason;
    }
    // The untouched round still checks, with the server's own limits.
    const server::CheckVerdict v = checker_->Check(genuine);
    ASSERT_EQ(v.outcome, server::CheckVerdict::Outcome::Checked) << v.reason;
    EXPECT_EQ(v.score, entry["score"]);
}

TEST(ScoreCheckQueue, AFullQueueAnswersBusyAtOnceAndTheWaitingChecksAllGetVerdicts) {
    // A "game" that takes a while over every check: a shell that sleeps, then prints a verdict.
    const fs::path dir = fs::temp_directory_path() / ("flapstrike-queue-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "slow-game";
    std::ofstream(program) << "#!/bin/sh\nsleep 1\necho '{\"score\": 7, \"rounds\": 1, \"frames\": 1}'\n";
    fs::permissions(program, fs::perms::owner_all);
    server::ReplayCheckOptions o;
    o.program = program;
    o.workers = 1;
    o.queueLength = 2;
    o.memoryMegabytes = 0;
    server::ReplayChecker checker(o);
    std::vector<std::thread> posts;
    std::vector<server::CheckVerdict> verdicts(3);
    // One running, then two waiting.
    posts.emplace_back([&] { verdicts[0] = checker.Check("replay"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 1; i < 3; ++i) posts.emplace_back([&, i] { verdicts[i] = checker.Check("replay"); });
    for (int i = 0; i < 500 && checker.QueueLength() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(checker.QueueLength(), 2u);
    const server::CheckVerdict busy = checker.Check("one too many");
    EXPECT_EQ(busy.outcome, server::CheckVerdict::Outcome::Busy);
    for (std::thread& t : posts) t.join();
    for (const server::CheckVerdict& v : verdicts) {
        EXPECT_EQ(v.outcome, server::CheckVerdict::Outcome::Checked) << v.reason;
        EXPECT_EQ(v.score, 7);
    }
    EXPECT_EQ(checker.QueueLength(), 0u);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
