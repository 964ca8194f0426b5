// The game's games service against flapstrike-server on loopback: two players on two data
// directories share the online board, and a score posted while the server is down is not lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/base/Log.h"
#include "platform/HttpClient.h"
#include "platform/LocalGamesService.h"
#include "server/Store.h"
#include "server/WebServer.h"
#include "tests/server/BelievingChecker.h"
#include "tests/server/ServerScratch.h"

namespace {

namespace fs = std::filesystem;

class OnlineLeaderboard : public ::testing::Test, protected ServerScratch {
protected:
    OnlineLeaderboard() : ServerScratch("flapstrike-online-") {}
    ~OnlineLeaderboard() override { StopServer(); }

    void StartServer(int port = 0) {
        store_ = std::make_unique<server::Store>();
        std::string error;
        ASSERT_TRUE(store_->Open(root_ / "server" / server::Store::kFileName, error)) << error;
        server::ServerConfig config;
        config.dataDir = root_ / "server";
        config.checker = &checker_;
        web_ = std::make_unique<server::WebServer>(config, *store_, nullptr);
        ASSERT_TRUE(web_->Bind("127.0.0.1", port, error)) << error;
        port_ = web_->Port();
        thread_ = std::thread([this] { web_->Run(); });
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void StopServer() {
        if (!web_) return;
        web_->Stop();
        thread_.join();
        web_.reset();
        store_.reset();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Answers every request the service has sent, as the game's frames would.
    void Settle(platform::LocalGamesService& games) {
        for (int i = 0; i < 100 && (games.PendingRequests() > 0 || i == 0); ++i) {
            http_.WaitForAll(std::chrono::seconds(10));
            games.Poll();
        }
    }
    // Signed in, with a replay the server's checker believes going with every score it posts.
    void SignIn(platform::LocalGamesService& games) {
        games.SetRoundReplays([](std::int64_t score) { return BelievedReplay(score); });
        games.SignIn(true, nullptr);
        games.Poll();
        Settle(games);
    }
    platform::LeaderboardResult Show(platform::LocalGamesService& games) {
        platform::LeaderboardResult shown;
        games.ShowLeaderboard("flapstrike_high_score", [&](const platform::LeaderboardResult& r) { shown = r; });
        Settle(games);
        games.Poll();
        return shown;
    }

    platform::HttpClient http_;
    BelievingChecker checker_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::WebServer> web_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(OnlineLeaderboard, TwoDataDirectoriesPostToOneBoardAndEachSeesItself) {
    StartServer();
    platform::LocalGamesService ada(root_ / "ada", "Ada", Address(), &http_);
    platform::LocalGamesService bo(root_ / "bo", "Bo", Address(), &http_);
    SignIn(ada);
    SignIn(bo);
    ada.ReportScore("flapstrike_high_score", 420);
    bo.ReportScore("flapstrike_high_score", 615);
    ada.ReportScore("flapstrike_high_score", 300);  // not a best: nothing is sent
    Settle(ada);
    Settle(bo);

    const platform::LeaderboardResult seenByAda = Show(ada);
    ASSERT_TRUE(seenByAda.ok) << seenByAda.error;
    EXPECT_EQ(seenByAda.entries, (std::vector<platform::LeaderboardEntry>{{1, "Bo", 615, false}, {2, "Ada", 420, true}}));
    const platform::LeaderboardResult seenByBo = Show(bo);
    ASSERT_TRUE(seenByBo.ok) << seenByBo.error;
    EXPECT_EQ(seenByBo.entries, (std::vector<platform::LeaderboardEntry>{{1, "Bo", 615, true}, {2, "Ada", 420, false}}));
    // Each directory keeps its own identity for the next launch, readable by the player alone.
    for (const char* who : {"ada", "bo"}) {
        const fs::path file = root_ / who / platform::LocalGamesService::kPlayerFileName;
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << who;
    }
}

TEST_F(OnlineLeaderboard, AnIdentityFileOthersCouldReadIsMadePrivateAndKept) {
    StartServer();
    const fs::path file = root_ / "ada" / platform::LocalGamesService::kPlayerFileName;
    const std::string identity = R"({"id": ")" + std::string(32, 'a') + R"(", "secret": ")" + std::string(64, 'b') + "\"}\n";
    std::ofstream(file) << identity;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    platform::LocalGamesService ada(root_ / "ada", "Ada", Address(), &http_);
    SignIn(ada);
    ada.ReportScore("flapstrike_high_score", 12);
    Settle(ada);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const platform::LeaderboardResult seen = Show(ada);
    ASSERT_TRUE(seen.ok) << seen.error;
    ASSERT_EQ(seen.entries.size(), 1u);
    std::ifstream in(file);
    std::ostringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), identity);
}

TEST_F(OnlineLeaderboard, AScorePostedWhileTheServerIsDownIsSentWithItsReplayAtTheNextStart) {
    StartServer();
    const int port = port_;
    StopServer();
    {
        platform::LocalGamesService ada(root_ / "ada", "Ada", Address(), &http_);
        SignIn(ada);
        ada.ReportScore("flapstrike_high_score", 777);
        Settle(ada);
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, "Score not posted to the online leaderboard"), 1);
        // The board on this device stands in, with one plain sentence for the player.
        const platform::LeaderboardResult down = Show(ada);
        ASSERT_TRUE(down.ok);
        EXPECT_EQ(down.notice, "Offline: the scores on this device");
        EXPECT_EQ(down.entries, (std::vector<platform::LeaderboardEntry>{{1, "Ada", 777, true}}));
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Info, "The online leaderboard did not answer"), 1);
    }
    StartServer(port);
    // A new start has played no round yet: the score goes with the replay kept from the round that
    // reached it, which the server checks.
    platform::LocalGamesService ada(root_ / "ada", "Ada", Address(), &http_);
    ada.SignIn(true, nullptr);
    ada.Poll();
    Settle(ada);
    const platform::LeaderboardResult up = Show(ada);
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_EQ(up.entries, (std::vector<platform::LeaderboardEntry>{{1, "Ada", 777, true}}));
    // Taken, it is kept no longer.
    std::ifstream in(root_ / "ada" / platform::LocalGamesService::kFileName);
    std::ostringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str().find("unsent"), std::string::npos) << file.str();
}

}  // namespace
