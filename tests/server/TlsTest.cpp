// The server over HTTPS on loopback with the game's own HTTP client and services: a certificate the
// game is told to trust is taken, any other is refused, and a pair loaded again while serving is
// the one new connections see; the listener's TLS connections keep its limits and deadlines.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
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
#include "server/Listener.h"
#include "server/WebServer.h"
#include "tests/server/LoopbackSocket.h"

namespace {

namespace fs = std::filesystem;

// Runs the server's TLS side for real on a loopback port and checks what clients see of it. The
// fixture makes two self-signed pairs, a and b, in a scratch folder; Start loads pair a into tls_,
// opens the store and runs the web server on thread_, and must come before Url or Fetch, which
// need its port. The server holds a pointer to tls_, so a later Load reaches it while it runs. The
// listener's test leaves Start out: it gives tls_ to a Listener with small deadlines and speaks to
// it through RawTlsClient, whose Handshake must come before Send and Read.
class TlsTest : public ::testing::Test {
protected:
    TlsTest() {
        // The process number keeps test programs running side by side apart, and the counter does
        // so for tests within one process.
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
        // web_ is null in a test that never called Start. Stop comes before join, which waits for
        // Run to return, and thread_ must be joined before its destructor runs, or the program is
        // terminated.
        if (web_) {
            web_->Stop();
            thread_.join();
        }
        // With an error code given, a failed removal is passed over instead of throwing out of a
        // destructor.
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
        // Port 0 has the system choose a free port. Binding before the thread starts means
        // web_->Port() can be asked as soon as Start returns.
        ASSERT_TRUE(web_->Bind("127.0.0.1", 0, error)) << error;
        thread_ = std::thread([this] { web_->Run(); });
        // Gives up after 2000 sleeps of 1 ms, so a server that never comes up shows as a failed
        // fetch and not as a hang.
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(web_->Port()) + path; }

    // One GET with a client that trusts only `pem` (empty: the system's authorities).
    platform::HttpResponse Fetch(const std::string& pem) {
        // A fresh client for each call makes a fresh handshake, so the result tells of the pair
        // served now and not of a connection kept from before.
        platform::HttpClient http({}, pem);
        platform::HttpRequest request = http.Get(Url("/getdate.php"), std::chrono::milliseconds(5000));
        http.WaitForAll(std::chrono::milliseconds(10000));
        return request.Response();
    }

    fs::path dir_;
    // Members are destroyed in reverse order, so web_ goes before the store_ and tls_ it was
    // given.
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
        // The error must speak of the certificate, or a server that was merely out of reach would
        // pass as a refusal.
        EXPECT_NE(refused.error.find("certificate"), std::string::npos) << refused.error;
    }
    // The key is the server's alone.
    EXPECT_EQ(fs::status(Key("a")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TlsTest, APairLoadedAgainServesNewConnectionsAndABrokenOneLeavesTheOldInPlace) {
    Start();
    std::string error;
    // Both files are sound by themselves, but b's key does not match a's certificate, so Load has
    // to compare the two.
    EXPECT_FALSE(tls_.Load(Cert("a"), Key("b"), error));
    EXPECT_NE(error.find("does not belong"), std::string::npos) << error;
    std::ofstream(dir_ / "empty.pem") << "";
    EXPECT_FALSE(tls_.Load(dir_ / "empty.pem", Key("a"), error));
    // Neither failed Load may have touched the pair in use, so a client trusting a still gets its
    // answer.
    EXPECT_TRUE(Fetch(Cert("a").string()).Ok());

    ASSERT_TRUE(tls_.Load(Cert("b"), Key("b"), error)) << error;
    EXPECT_TRUE(Fetch(Cert("b").string()).Ok());
    // Shows that b took a's place and was not added beside it: a client trusting a alone is now
    // turned away.
    EXPECT_TRUE(Fetch(Cert("a").string()).networkError);
}

TEST_F(TlsTest, TheGamesServicesReachTheServerOverHttpsWithTheCertificateSetting) {
    // Written before Start, so the file is in the server's data folder from its first request on.
    std::ofstream(dir_ / "server" / server::WebServer::kRemoteConfigFile) << R"({"EnemyMoveSpeed": 2.5})";
    Start();
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told);
        platform::BuildSettings settings;
        ASSERT_TRUE(settings.Set(platform::BuildSettings::kWebServer, Url("")));
        if (told) {
            ASSERT_TRUE(settings.Set(platform::BuildSettings::kWebServerCertificate, Cert("a").string()));
        }
        // Each pass has a game folder of its own, so tuning kept by one cannot show up in the
        // other.
        const fs::path game = dir_ / (told ? "told" : "untold");
        {
            platform::LocalServices services(settings, game);
            // Waits about ten seconds at most (2000 times 5 ms) and then goes on without failing,
            // since the untold pass still has its default to check.
            for (int i = 0; i < 2000 && !services.GetRemoteConfig().HasRefreshArrived(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            services.GetRemoteConfig().Poll();
        }
        // Fetched tuning applies from the next start.
        platform::LocalServices next(settings, game);
        // 2.0 is the fallback passed in here and 2.5 the server's value, so the result shows
        // whether the tuning got through.
        EXPECT_FLOAT_EQ(next.GetRemoteConfig().GetFloat("EnemyMoveSpeed", 2.0f), told ? 2.5f : 2.0f);
    }
}

// A TLS client of the test's own on a plain socket, to speak to the listener byte by byte. It takes
// any certificate: these tests are of the server's side.
class RawTlsClient {
public:
    explicit RawTlsClient(int port) : context_(SSL_CTX_new(TLS_client_method())), sock_(server_test::ConnectLoopback(port)) {
        // Five seconds without a byte make a read fail, so a server that neither answers nor
        // closes cannot hang the test.
        timeval wait{5, 0};
        setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawTlsClient() {
        // SSL_free accepts the null left when Handshake was never called. SSL_set_fd does not hand
        // over the socket, so it is closed here.
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        if (sock_ >= 0) close(sock_);
    }
    int Socket() const { return sock_; }
    bool Handshake() {
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, sock_);
        // A server that ends the connection without its close_notify has ended it all the same.
        SSL_set_options(ssl_, SSL_OP_IGNORE_UNEXPECTED_EOF);
        return SSL_connect(ssl_) == 1;
    }
    void Send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            // Pieces of at most 16384 bytes, the most one TLS record carries. A failed write ends
            // the sending quietly, because a server may refuse a request before its whole body is
            // sent and its answer is still to be read.
            const int n = SSL_write(ssl_, bytes.data() + sent, static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1 << 14)));
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Until the server ends the connection (closed true) or `answers` answers have come.
    std::string Read(std::size_t answers, bool* closed = nullptr) {
        std::string got;
        char bytes[4096];
        for (;;) {
            std::size_t seen = 0;
            for (std::size_t at = got.find("HTTP/1.1 "); at != std::string::npos; at = got.find("HTTP/1.1 ", at + 1)) ++seen;
            // The last status line only shows that the last answer has begun; the closing "ok"
            // shows that it has ended. For three answers, a read that stops inside the third one's
            // headers has the count but not the ending, so reading goes on.
            if (seen >= answers && got.size() >= 4 && got.compare(got.size() - 2, 2, "ok") == 0) break;
            const int n = SSL_read(ssl_, bytes, sizeof bytes);
            // closed is written only here, so it keeps the caller's value when the answers arrive.
            if (n <= 0) {
                // Not a time-out of the test's own.
                if (closed) *closed = SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN;
                break;
            }
            got.append(bytes, static_cast<std::size_t>(n));
        }
        return got;
    }
    // Whether the server closed the socket within `wait` (before the handshake: nothing to read but the end).
    bool ClosedWithin(std::chrono::milliseconds wait) {
        // Splits the wait into seconds and microseconds: 1500 ms becomes 1 and 500000. It replaces
        // the constructor's five seconds on this socket.
        timeval t{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
        setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        char byte = 0;
        // Zero is an orderly end of the stream. A time-out or a reset gives -1 and a byte sent
        // gives 1, and none of these counts as closed.
        return recv(sock_, &byte, 1, 0) == 0;
    }

private:
    SSL_CTX* context_;
    int sock_;
    SSL* ssl_ = nullptr;
};

TEST_F(TlsTest, TheListenersTlsConnectionsKeepItsDeadlinesLimitsAndOrder) {
    std::string error;
    ASSERT_TRUE(tls_.Load(Cert("a"), Key("a"), error)) << error;
    server::ListenerSettings settings;
    settings.tls = &tls_;
    settings.loops = 2;
    settings.workers = 2;
    // Both deadlines are far below the client's own waits of three and five seconds, so the
    // server's cut comes first.
    settings.requestTimeout = std::chrono::milliseconds(300);
    settings.keepAliveTimeout = std::chrono::milliseconds(300);
    server::ExchangeSteps steps;
    steps.screen = [](server::Exchange& ex) {
        ex.bodyLimit = 1000;
        return false;
    };
    // Every answer ends in "ok" so the client can tell where it ends.
    steps.answer = [](server::Exchange& ex) {
        const std::string what = ex.req.path == "/big" ? std::string(100000, 'b') : ex.req.path;
        ex.res.set_content(what + " " + std::to_string(ex.req.body.size()) + " ok", "text/plain");
    };
    steps.refused = [](server::Exchange& ex) { ex.res.set_content("refused ok", "text/plain"); };
    steps.done = [](const server::Exchange&) {};
    server::Listener listener(settings, steps);
    ASSERT_TRUE(listener.Bind("127.0.0.1", 0, error)) << error;
    std::thread running([&] { listener.Run(); });
    const int port = listener.Port();

    {
        SCOPED_TRACE("a client that never begins its handshake is cut at the deadline");
        RawTlsClient silent(port);
        EXPECT_TRUE(silent.ClosedWithin(std::chrono::milliseconds(3000)));
    }
    {
        SCOPED_TRACE("half a request is cut at the deadline");
        RawTlsClient slow(port);
        ASSERT_TRUE(slow.Handshake());
        // The last header has no line end, so the request stays unfinished.
        slow.Send("GET /slow HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        bool closed = false;
        // No answer is expected, just the end; closed tells that end from the client's own
        // time-out, which would also leave the text empty.
        EXPECT_EQ(slow.Read(1, &closed), "");
        EXPECT_TRUE(closed);
    }
    {
        SCOPED_TRACE("pipelined requests are answered in their order, then an idle connection is ended");
        RawTlsClient kept(port);
        ASSERT_TRUE(kept.Handshake());
        std::string three;
        for (const char* path : {"/a", "/b", "/c"}) three += std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
        // All three go out in one Send, before any answer is read.
        kept.Send(three);
        const std::string answers = kept.Read(3);
        const std::size_t a = answers.find("/a 0 ok"), b = answers.find("/b 0 ok"), c = answers.find("/c 0 ok");
        ASSERT_NE(c, std::string::npos) << answers;
        // A missing /a or /b fails here too: find then gives npos, the largest value, which is
        // less than nothing.
        EXPECT_LT(a, b);
        EXPECT_LT(b, c);
        bool closed = false;
        EXPECT_EQ(kept.Read(1, &closed), "");
        EXPECT_TRUE(closed);
    }
    {
        SCOPED_TRACE("a chunked body is read whole, and one past the limit is refused and its answer arrives");
        RawTlsClient poster(port);
        ASSERT_TRUE(poster.Handshake());
        poster.Send("POST /small HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
        EXPECT_NE(poster.Read(1).find("/small 5 ok"), std::string::npos);
        std::string chunks;
        // 3e8 is 1000 in hexadecimal, so the first chunk just fills the body limit of 1000 and the
        // second goes past it, out of 300000 bytes in all.
        for (int i = 0; i < 300; ++i) chunks += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
        poster.Send("POST /large HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
        const std::string refused = poster.Read(1);
        // rfind from position 0 matches at the very start only, so the 413 must be the first thing
        // read.
        EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused.substr(0, 200);
    }
    {
        SCOPED_TRACE("an answer of many records goes out whole");
        RawTlsClient reader(port);
        ASSERT_TRUE(reader.Handshake());
        reader.Send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
        const std::string answer = reader.Read(1);
        // 100000 bytes need at least seven records of 16384. Searching from the blank line through
        // to the ending finds any byte lost, doubled or out of place.
        EXPECT_NE(answer.find("\r\n\r\n" + std::string(100000, 'b') + " 0 ok"), std::string::npos) << answer.size();
    }
    listener.Stop();
    running.join();
}

}  // namespace
