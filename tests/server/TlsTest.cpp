// The server over HTTPS on loopback with the game's own HTTP client and services: a certificate the
// game is told to trust is taken, any other is refused, and a pair loaded again while serving is
// the one new connections see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "engine/base/Log.h"
#include "platform/BuildSettings.h"
#include "platform/HttpClient.h"
#include "platform/LocalServices.h"
#include "server/Store.h"
#include "server/Tls.h"
#include "server/WebServer.h"

namespace {

namespace fs = std::filesystem;

class TlsTest : public ::testing::Test {
protected:
    TlsTest() {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() / ("flapstrike-tls-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "server");
        std::string error;
        for (const char* pair : {"a", "b"}) {
            EXPECT_TRUE(server::MakeSelfSignedPair(Cert(pair), Key(pair), error)) << error;
        }
        engine::Log::SetStderrLevel(engine::LogLevel::Off);
    }
    ~TlsTest() override {
        if (web_) {
            web_->Stop();
            thread_.join();
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path Cert(const std::string& pair) const { return dir_ / pair / "cert.pem"; }
    fs::path Key(const std::string& pair) const { return dir_ / pair / "key.pem"; }

    void Start() {
        std::string error;
        ASSERT_TRUE(tls_.Load(Cert("a"), Key("a"), error)) << error;
        ASSERT_TRUE(store_.Open(dir_ / "server" / server::Store::kFileName, error)) << error;
        server::ServerConfig config;
        config.dataDir = dir_ / "server";
        config.tls = &tls_;
        web_ = std::make_unique<server::WebServer>(config, store_, nullptr);
        ASSERT_TRUE(web_->Bind("127.0.0.1", 0, error)) << error;
        thread_ = std::thread([this] { web_->Run(); });
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(web_->Port()) + path; }

    // One GET with a client that trusts only `pem` (empty: the system's authorities).
    platform::HttpResponse Fetch(const std::string& pem) {
        platform::HttpClient http({}, pem);
        platform::HttpRequest request = http.Get(Url("/getdate.php"), std::chrono::milliseconds(5000));
        http.WaitForAll(std::chrono::milliseconds(10000));
        return request.Response();
    }

    fs::path dir_;
    server::TlsCertificates tls_;
    server::Store store_;
    std::unique_ptr<server::WebServer> web_;
    std::thread thread_;
};

TEST_F(TlsTest, TheGameTrustsTheCertificateItIsGivenAndNoOther) {
    Start();
    const platform::HttpResponse trusted = Fetch(Cert("a").string());
    EXPECT_TRUE(trusted.Ok()) << trusted.error;
    EXPECT_EQ(trusted.body.size(), 19u);
    for (const std::string& other : {std::string(), Cert("b").string()}) {
        SCOPED_TRACE(other);
        const platform::HttpResponse refused = Fetch(other);
        EXPECT_TRUE(refused.networkError);
        EXPECT_NE(refused.error.find("certificate"), std::string::npos) << refused.error;
    }
    // The key is the server's alone.
    EXPECT_EQ(fs::status(Key("a")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TlsTest, APairLoadedAgainServesNewConnectionsAndABrokenOneLeavesTheOldInPlace) {
    Start();
    std::string error;
    EXPECT_FALSE(tls_.Load(Cert("a"), Key("b"), error));
    EXPECT_NE(error.find("does not belong"), std::string::npos) << error;
    std::ofstream(dir_ / "empty.pem") << "";
    EXPECT_FALSE(tls_.Load(dir_ / "empty.pem", Key("a"), error));
    EXPECT_TRUE(Fetch(Cert("a").string()).Ok());

    ASSERT_TRUE(tls_.Load(Cert("b"), Key("b"), error)) << error;
    EXPECT_TRUE(Fetch(Cert("b").string()).Ok());
    EXPECT_TRUE(Fetch(Cert("a").string()).networkError);
}

TEST_F(TlsTest, TheGamesServicesReachTheServerOverHttpsWithTheCertificateSetting) {
    std::ofstream(dir_ / "server" / server::WebServer::kRemoteConfigFile) << R"({"EnemyMoveSpeed": 2.5})";
    Start();
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told);
        platform::BuildSettings settings;
        ASSERT_TRUE(settings.Set(platform::BuildSettings::kWebServer, Url("")));
        if (told) {
            ASSERT_TRUE(settings.Set(platform::BuildSettings::kWebServerCertificate, Cert("a").string()));
        }
        const fs::path game = dir_ / (told ? "told" : "untold");
        {
            platform::LocalServices services(settings, game);
            for (int i = 0; i < 2000 && !services.GetRemoteConfig().HasRefreshArrived(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            services.GetRemoteConfig().Poll();
        }
        // Fetched tuning applies from the next start.
        platform::LocalServices next(settings, game);
        EXPECT_FLOAT_EQ(next.GetRemoteConfig().GetFloat("EnemyMoveSpeed", 2.0f), told ? 2.5f : 2.0f);
    }
}

}  // namespace
