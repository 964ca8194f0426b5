// The browser build under /play/ on a loopback server: types, caching, gzip copies, and the names it
// refuses.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "server/StaticFiles.h"
#include "server/Store.h"
#include "server/WebServer.h"

namespace {

// The dash, sixteen lowercase hex digits and extension match the shape IsHashedName accepts below;
// the test for immutable caching needs such a name.
constexpr const char* kWasm = "flapstrike-0123456789abcdef.wasm";

// Gives each test its own folder and server. The constructor only writes files; a test must call
// Start before it uses client_.
class StaticFilesTest : public ::testing::Test {
protected:
    StaticFilesTest() {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart and the counter keeps fixtures within
        // one process apart. Leftovers under a reused id are deleted first.
        dir_ = std::filesystem::temp_directory_path() /
               ("flapstrike-static-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "web" / "inner");
        Write("web/index.html", "<!doctype html><title>page</title>");
        // The length is passed because the text begins with a zero byte; without it the string
        // would end there and the file would be empty.
        Write(std::string("web/") + kWasm, std::string("\0asm-program", 12));
        // Not real gzip data, just different text, so the body shows which of the two files was
        // sent.
        Write(std::string("web/") + kWasm + ".gz", "packed-program");
        // From here on come the files that must stay unreachable: an unserved type, a dot file,
        // one in a subfolder and one beside the web folder.
        Write("web/notes.txt", "not for the public");
        Write("web/.hidden.js", "hidden");
        Write("web/inner/deep.js", "deep");
        Write("outside.js", "outside");
    }
    // Stop comes before join, since the thread is inside Run. The joinable check covers a Start
    // that failed before the thread was made. The error_code overload keeps a failed delete from
    // throwing out of the destructor.
    ~StaticFilesTest() override {
        if (web_) {
            web_->Stop();
            if (thread_.joinable()) thread_.join();
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // A failed ASSERT here returns from Start only, not from the calling test.
    void Start(bool withBuild) {
        std::string error;
        ASSERT_TRUE(store_.Open(dir_ / server::Store::kFileName, error)) << error;
        server::ServerConfig config;
        config.dataDir = dir_;
        if (withBuild) config.webDir = dir_ / "web";
        web_ = std::make_unique<server::WebServer>(config, store_, nullptr);
        // Port 0 lets the system pick a free port, which Port() reports afterwards.
        ASSERT_TRUE(web_->Bind("127.0.0.1", 0, error)) << error;
        thread_ = std::thread([this] { web_->Run(); });
        // Run starts on another thread, so wait for it in 1 ms steps, 2000 at most, before
        // connecting.
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", web_->Port());
        client_->set_keep_alive(false);
        // Bodies must arrive as sent: "packed-program" could not be unpacked.
        client_->set_decompress(false);
    }

    std::filesystem::path dir_;
    // Declared before web_, so it is destroyed after the server that was built with it.
    server::Store store_;
    std::unique_ptr<server::WebServer> web_;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(StaticFilesTest, ServesTheBuildWithItsTypesAndCaching) {
    Start(true);
    auto folder = client_->Get("/play");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->status, 301);
    EXPECT_EQ(folder->get_header_value("Location"), "/play/");

    // The page is checked again on every visit; a file named after its content is kept for good.
    auto page = client_->Get("/play/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(page->body, "<!doctype html><title>page</title>");
    const std::string tag = page->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());

    // Sending the tag back gives 304 without a body; a tag that doesn't match gives the full page
    // again.
    auto again = client_->Get("/play/", {{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    auto other = client_->Get("/play/", {{"If-None-Match", "\"another\""}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);

    const std::string wasmPath = std::string("/play/") + kWasm;
    auto plain = client_->Get(wasmPath);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->get_header_value("Content-Type"), "application/wasm");
    // 31536000 seconds is 365 days.
    EXPECT_EQ(plain->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(plain->body, std::string("\0asm-program", 12));

    auto packed = client_->Get(wasmPath, {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->status, 200);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    // Vary tells caches to keep the packed and plain answers apart, as both share one URL.
    EXPECT_EQ(packed->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(packed->body, "packed-program");
}

TEST_F(StaticFilesTest, RefusesWhatIsNotPartOfTheBuild) {
    Start(true);
    // %2e%2e decodes to "..", so the climb out of the folder is tried both plain and escaped.
    // "/player" shares the prefix's letters but lies outside /play/.
    for (const char* path : {"/play/notes.txt", "/play/.hidden.js", "/play/inner/deep.js", "/play/../outside.js",
                             "/play/%2e%2e/outside.js", "/play/missing.js", "/play/index.html.gz", "/player"}) {
        auto res = client_->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        // Two of the paths contain "outside" themselves, so this also fails if the error page
        // repeats the requested path.
        EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
        EXPECT_EQ(res->body.find("not for the public"), std::string::npos) << path;
    }
}

TEST_F(StaticFilesTest, SaysSoWithoutABuild) {
    Start(false);
    auto res = client_->Get("/play/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // The 404 must name the option that supplies a build.
    EXPECT_NE(res->body.find("--web-dir"), std::string::npos);
}

TEST(StaticFilesNames, TypesAndHashedNames) {
    EXPECT_EQ(server::StaticFiles::ContentType("a.wasm"), "application/wasm");
    EXPECT_EQ(server::StaticFiles::ContentType("a.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(server::StaticFiles::ContentType("a.data"), "application/octet-stream");
    // An empty type marks a name that has none to serve, as with notes.txt above. ".wasm" gets the
    // same answer because nothing stands before the dot.
    EXPECT_EQ(server::StaticFiles::ContentType("a.txt"), "");
    EXPECT_EQ(server::StaticFiles::ContentType(".wasm"), "");
    EXPECT_TRUE(server::StaticFiles::IsHashedName("flapstrike-0123456789abcdef.js"));
    EXPECT_FALSE(server::StaticFiles::IsHashedName("flapstrike.js"));
    // Uppercase digits don't count as a hash, nor does an underscore in place of the dash.
    EXPECT_FALSE(server::StaticFiles::IsHashedName("flapstrike-0123456789ABCDEF.js"));
    EXPECT_FALSE(server::StaticFiles::IsHashedName("flapstrike_0123456789abcdef.js"));
    EXPECT_FALSE(server::StaticFiles::IsHashedName("-0123456789abcdef"));
}

}  // namespace
