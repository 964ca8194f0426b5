#pragma once
// Shared pieces of the platform tests: a scratch data directory, log capture and a loopback web server.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "platform/GamesService.h"
#include "platform/HttpClient.h"
#include "platform/RewardedVideo.h"

// Readable failure messages for the value types the tests compare.
namespace platform {
inline void PrintTo(const LeaderboardEntry& e, std::ostream* os) {
    *os << "{" << e.rank << ", " << e.playerName << ", " << e.score << (e.isLocalPlayer ? ", local}" : "}");
}
inline void PrintTo(const RewardedVideoNotice& n, std::ostream* os) {
    *os << ToString(n.kind);
    if (n.kind == RewardedVideoNotice::Kind::Loaded || n.kind == RewardedVideoNotice::Kind::Closed) {
        *os << "(" << (n.flag ? "true" : "false") << ")";
    }
    if (n.kind == RewardedVideoNotice::Kind::Finished) *os << "(" << n.amount << ", " << n.name << ")";
}
}  // namespace platform

namespace platform_test {

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("flapstrike-platform-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Captures the engine log for one test and keeps stderr quiet.
class LogCapture {
public:
    LogCapture() : level_(engine::Log::StderrLevel()) {
        engine::Log::SetStderrLevel(engine::LogLevel::Off);
        engine::Log::ClearCaptured();
        engine::Log::StartCapture();
    }
    ~LogCapture() {
        engine::Log::StopCapture();
        engine::Log::ClearCaptured();
        engine::Log::SetStderrLevel(level_);
    }
    int Warnings() const { return Count(engine::LogLevel::Warning); }
    int Errors() const { return Count(engine::LogLevel::Error); }
    int Count(engine::LogLevel level) const {
        int n = 0;
        for (const auto& line : engine::Log::Captured()) n += line.level == level;
        return n;
    }
    int Count(engine::LogLevel level, std::string_view needle) const {
        return engine::Log::CountCaptured(level, needle);
    }

private:
    engine::LogLevel level_;
};

// A safety net against a hung test, not a timing assertion.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline bool WaitFor(const platform::HttpRequest& request) {
    return WaitUntil([&] { return request.IsDone(); });
}

// An httplib server on 127.0.0.1 with a port of its own, running on a thread for the test's life.
class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {}
    ~LoopbackServer() { Stop(); }

    httplib::Server& Routes() { return *server_; }

    // Call after the routes are set.
    void Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        WaitUntil([this] { return server_->is_running(); });
    }
    void Stop() {
        if (!thread_.joinable()) return;
        server_->stop();
        thread_.join();
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// A port on this machine where nothing listens.
int ClosedPort();

}  // namespace platform_test
