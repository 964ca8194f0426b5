/*
 * Runs HttpClient against a web server on the loopback address and checks what its HttpRequest
 * handles report. The fixture registers routes and starts the server before a test body runs; the
 * tests then send requests, wait for them and read the Response. One test records a run through an
 * HttpTap, then plays the same vector back to a second client, with BeginFrame deciding when an
 * answer becomes visible. The others cover replies of different kinds, refused addresses, a client
 * destroyed while requests run, an empty handle and a self-signed certificate.
 */
#include "platform/HttpClient.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

#include "TestSupport.h"

namespace {

using platform::HttpClient;
using platform::HttpGetOptions;
using platform::HttpRequest;
using platform_test::LoopbackServer;
using platform_test::WaitFor;
using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = server_.Routes();
        r.Get("/date", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("12-17-2026/16:05:09", "text/plain");
        });
        r.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/date"); });
        // Redirects to itself, so following it never reaches a final reply and the client has to
        // give up by its own count.
        r.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        r.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // Four times the 1024 bytes the test allows. set_content announces the length in a
            // header, so the excess is known before the body arrives.
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
        // Also 4 x 1024 = 4096 bytes, but chunked replies carry no total length: the excess shows
        // only while the body is being received.
        r.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::string chunk(1024, 'y');
                for (int i = 0; i < 4; ++i) sink.write(chunk.data(), chunk.size());
                sink.done();
                return true;
            });
        });
        r.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the reply until TearDown sets release_, or for ten seconds at most, so that a
            // client with a shorter timeout gives up first.
            platform_test::WaitUntil([this] { return release_.load(); }, std::chrono::seconds(10));
            res.set_content("late", "text/plain");
        });
        server_.Start();
    }
    void TearDown() override {
        // Must come before Stop, which joins the server thread: a /slow handler still waiting
        // would otherwise hold up the join until its ten seconds are over.
        release_ = true;
        server_.Stop();
    }

    LoopbackServer server_;
    // Written by the test thread and read by the server's handler, hence atomic.
    std::atomic<bool> release_{false};
};

// One address and the reply expected from it. A null body means the text is not compared, as for
// the server's own 404 page.
struct GetCase {
    const char* path;
    bool networkError;
    long status;
    const char* body;
    const char* errorPart;  // part of the reason, for failures
};

TEST_F(HttpClientTest, AnswersEachKindOfReplyWhileRunningSideBySide) {
    // A 404 is an answer, not a network error: the server was reached and the status is kept.
    // Failures instead report status 0. "imeout" leaves out the first letter so that either
    // capitalization matches.
    const GetCase cases[] = {
        {"/date", false, 200, "12-17-2026/16:05:09", ""},
        {"/missing", false, 404, nullptr, ""},
        {"/moved", false, 200, "12-17-2026/16:05:09", ""},
        {"/loop", true, 0, "", "redirect"},
        {"/big", true, 0, "", "larger than 1024"},
        {"/big-chunked", true, 0, "", "larger than 1024"},
        {"/slow", true, 0, "", "imeout"},
    };
    HttpClient client;
    HttpGetOptions options;
    options.timeout = 300ms;
    options.maxBodyBytes = 1024;
    std::vector<HttpRequest> requests;
    // All requests are started before the first is waited for, so /slow runs into its 300 ms limit
    // while the others are being served.
    for (const GetCase& c : cases) requests.push_back(client.Get(server_.Url(c.path), options));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const GetCase& c = cases[i];
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(WaitFor(requests[i]));
        const auto& r = requests[i].Response();
        EXPECT_EQ(r.networkError, c.networkError) << r.error;
        EXPECT_EQ(r.status, c.status);
        // Ok() asks for more than a reply: /missing has networkError false but status 404, so it
        // is not Ok.
        EXPECT_EQ(r.Ok(), !c.networkError && c.status == 200);
        if (c.body) {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
}

TEST_F(HttpClientTest, ARecordedRunsAnswersArePlayedBackOnTheirFramesWithoutTheNetwork) {
    std::atomic<int> asked{0};
    // Counts the posts that reach the server; the playback below must leave the number unchanged.
    // It is raised on a server thread, so it is atomic.
    server_.Routes().Post("/scores", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.status = 503;
        res.set_content("{\"error\": \"busy\"}", "application/json");
    });
    HttpGetOptions options;
    options.timeout = 2s;
    std::vector<platform::HttpExchange> recorded;
    {
        // The tap's first pointer is where exchanges are written, the second where they are read
        // from; a client here gets one or the other.
        HttpClient client(platform::HttpTap{&recorded, nullptr});
        client.BeginFrame(0);
        HttpRequest date = client.Get(server_.Url("/date"), options);
        HttpRequest post = client.Post(server_.Url("/scores"), "{}", "application/json", options);
        // The line break in the content type would start a second header, so the request fails
        // with an error mentioning "one line". The failure is recorded like any other answer.
        HttpRequest refused = client.Post(server_.Url("/scores"), "{}", "text/plain\r\nX: y", options);
        ASSERT_TRUE(client.WaitForAll(5s));
        // Arrived, but the game sees an answer only once a frame lets it through.
        EXPECT_FALSE(date.IsDone() || post.IsDone() || refused.IsDone());
        EXPECT_TRUE(date.Response().networkError);
        // Frames need not be consecutive. The three requests made in frame 0 are stamped with
        // frame 3, the one that let their answers through.
        client.BeginFrame(3);
        ASSERT_TRUE(date.IsDone() && post.IsDone() && refused.IsDone());
        EXPECT_EQ(date.Response().body, "12-17-2026/16:05:09");
        HttpRequest late = client.Get(server_.Url("/missing"), options);
        ASSERT_TRUE(client.WaitForAll(5s));
        client.BeginFrame(4);
        client.BeginFrame(7);  // already through at frame 4
        ASSERT_TRUE(late.IsDone());
        HttpRequest unseen = client.Get(server_.Url("/slow"), options);  // never answered while the run lasts
    }
    // Five requests were made, but the one to /slow was unanswered when the client was destroyed
    // and leaves no entry.
    ASSERT_EQ(recorded.size(), 4u);
    struct Seen {
        long long frame, sequence;
        const char* method;
        bool networkError;
        long status;
    } const expected[] = {{3, 0, "GET", false, 200}, {3, 1, "POST", false, 503}, {3, 2, "POST", true, 0}, {4, 3, "GET", false, 404}};
    // The sequence numbers follow the order of the requests, 0 to 3, whatever order the replies
    // arrived in.
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorded[i].frame, expected[i].frame);
        EXPECT_EQ(recorded[i].sequence, expected[i].sequence);
        EXPECT_EQ(recorded[i].method, expected[i].method);
        EXPECT_EQ(recorded[i].response.networkError, expected[i].networkError);
        EXPECT_EQ(recorded[i].response.status, expected[i].status);
    }
    EXPECT_EQ(recorded[1].response.body, "{\"error\": \"busy\"}");
    EXPECT_NE(recorded[2].response.error.find("one line"), std::string::npos);
    const int askedWhileRecording = asked.load();

    // Played back: the same requests in the same order get the recorded answers on the recorded frames,
    // and the server is never asked; a request the recording did not make stays unanswered.
    platform_test::LogCapture log;
    HttpClient client(platform::HttpTap{nullptr, &recorded});
    client.BeginFrame(0);
    HttpRequest date = client.Get(server_.Url("/date"), options);
    HttpRequest post = client.Post(server_.Url("/scores"), "{}", "application/json", options);
    HttpRequest refused = client.Post(server_.Url("/scores"), "{}", "text/plain\r\nX: y", options);
    // Returns true even with no time to wait, since playback has nothing under way on the network.
    EXPECT_TRUE(client.WaitForAll(0ms));
    for (long long frame = 1; frame < 3; ++frame) {
        client.BeginFrame(frame);
        EXPECT_FALSE(date.IsDone() || post.IsDone() || refused.IsDone()) << frame;
    }
    client.BeginFrame(3);
    ASSERT_TRUE(date.IsDone() && post.IsDone() && refused.IsDone());
    EXPECT_EQ(date.Response().body, "12-17-2026/16:05:09");
    EXPECT_EQ(post.Response().status, 503);
    EXPECT_TRUE(refused.Response().networkError);
    // Playback compares requests with the recording by position. This fourth one asks for /date
    // where /missing was recorded, so it counts as a stray, logs a warning and is still unanswered
    // at frame 50, long past the recorded frame 4.
    HttpRequest stray = client.Get(server_.Url("/date"), options);  // the recording's fourth was /missing
    client.BeginFrame(4);
    client.BeginFrame(50);
    EXPECT_FALSE(stray.IsDone());
    EXPECT_EQ(client.strayRequests(), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "/missing in the recording"), 1);
    EXPECT_EQ(asked.load(), askedWhileRecording);

    // A recording that ends on the frame that makes a request (a round's replay ends on its score's
    // post) never saw the answer: that request is no stray, one before the last frame is.
    const std::vector<platform::HttpExchange> none;
    platform::HttpTap ending{nullptr, &none};
    // With an empty recording both posts go unmatched, but only the one made in frame 5 counts as
    // a stray; the one made in frame 9, the last, is excused.
    ending.lastFrame = 9;
    HttpClient last(ending);
    last.BeginFrame(5);
    HttpRequest early = last.Post(server_.Url("/scores"), "{}", "application/json", options);
    last.BeginFrame(9);
    HttpRequest onLast = last.Post(server_.Url("/scores"), "{}", "application/json", options);
    EXPECT_EQ(last.strayRequests(), 1);
    EXPECT_FALSE(early.IsDone() || onLast.IsDone());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "was not made in the recording"), 1);
    EXPECT_EQ(asked.load(), askedWhileRecording);
}

TEST_F(HttpClientTest, RefusesAddressesItMustNotFetch) {
    HttpClient client;
    // The ftp address names the port the test server listens on, so that case does not fail merely
    // for want of a listener, as the closed port does.
    const std::string addresses[] = {
        "",
        "http://127.0.0.1:" + std::to_string(platform_test::ClosedPort()) + "/date",
        "file:///etc/hostname",
        "ftp://127.0.0.1:" + std::to_string(server_.Port()) + "/date",
        "not an address",
    };
    for (const std::string& url : addresses) {
        SCOPED_TRACE(url);
        HttpRequest request = client.Get(url, 2s);
        ASSERT_TRUE(WaitFor(request));
        EXPECT_TRUE(request.Response().networkError);
        EXPECT_EQ(request.Response().status, 0);
        EXPECT_TRUE(request.Response().body.empty());
        EXPECT_FALSE(request.Response().error.empty());
    }
}

TEST_F(HttpClientTest, ShuttingDownEndsRunningRequestsAsFailures) {
    HttpRequest request;
    {
        HttpClient client;
        request = client.Get(server_.Url("/slow"), 60s);
        // Declared after the client and so destroyed before it: this handle is dropped while its
        // request is still running.
        HttpRequest other = client.Get(server_.Url("/slow"), 60s);
        EXPECT_FALSE(request.IsDone());
    }
    // The client is gone, the server still holds the reply: the handle must already be finished.
    ASSERT_TRUE(request.IsDone());
    EXPECT_TRUE(request.Response().networkError);
    EXPECT_NE(request.Response().error.find("shut down"), std::string::npos);
}

// A handle that belongs to no request can still be read: Response() gives a failure, as it does
// for a request whose answer has not been let through.
TEST(HttpRequestTest, UnfinishedHandlesReadAsFailures) {
    HttpRequest empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.IsDone());
    EXPECT_TRUE(empty.Response().networkError);
    EXPECT_FALSE(empty.Response().Ok());
}

// A self-signed certificate made for this test only.
struct SelfSignedFiles {
    platform_test::TempDir dir;
    std::string cert = (dir / "cert.pem").string();
    std::string key = (dir / "key.pem").string();

    SelfSignedFiles() {
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x509 = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
        X509_gmtime_adj(X509_getm_notBefore(x509), 0);
        // Valid for one hour from now, so that expiry is not the reason for the refusal.
        X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
        X509_set_pubkey(x509, pkey);
        X509_NAME* name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same and the key signs its own certificate, so no authority
        // vouches for it. The signature covers the fields set above and has to come after them.
        X509_set_issuer_name(x509, name);
        X509_sign(x509, pkey, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "wb");
        PEM_write_X509(f, x509);
        std::fclose(f);
        f = std::fopen(key.c_str(), "wb");
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        // The certificate holds its own reference to the key, so both are freed here.
        X509_free(x509);
        EVP_PKEY_free(pkey);
    }
};

TEST(HttpClientTlsTest, AnUntrustedCertificateIsANetworkError) {
    SelfSignedFiles files;
    // The server loads both files by path, so files is declared first and its folder outlasts the
    // server.
    LoopbackServer server(std::make_unique<httplib::SSLServer>(files.cert.c_str(), files.key.c_str()));
    server.Routes().Get("/date", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("12-17-2026/16:05:09", "text/plain");
    });
    server.Start();
    HttpClient client;
    HttpRequest request = client.Get(server.Url("/date", "https"), 5s);
    ASSERT_TRUE(WaitFor(request));
    EXPECT_TRUE(request.Response().networkError);
    EXPECT_TRUE(request.Response().body.empty());
    EXPECT_NE(request.Response().error.find("certificate"), std::string::npos) << request.Response().error;
}

}  // namespace
