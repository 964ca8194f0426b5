#pragma once
// The game's web server: the date for the daily rewards, the tuning values, the privacy, feedback
// and personal-data pages and the online leaderboard. It keeps no state of its own beyond the Store,
// so several copies can serve one shared store.
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/Events.h"

namespace httplib {
class Server;
}

namespace server {

class Store;
class EventStore;
struct SimulatorRun;

// One line per request: time, method, path without its query, status and body size. Never the body
// or the query, which may carry a player's secret or words.
class RequestLog {
public:
    // An empty path logs to standard output only; `echo` also copies file lines there.
    bool Open(const std::filesystem::path& file, bool echo, std::string& error);
    void Write(std::string_view line);
    ~RequestLog();

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool echo_ = true;
};

struct ServerConfig {
    // Holds remote-config.json and the store.
    std::filesystem::path dataDir;
    // The server's own clock, as seconds since 1970 (tests set it).
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // The analytics events, the personal-data pages and the dashboard (none: not served).
    EventStore* events = nullptr;
    EventLimits eventLimits;
    // The dashboard's operator token (empty: the dashboard is off) and a simulator run to show
    // beside the players' figures.
    std::string operatorToken;
    std::shared_ptr<const SimulatorRun> simulator;
    // The browser build served under /play/ (server/StaticFiles.h); empty: none.
    std::filesystem::path webDir;
};

// The analytics routes (EventRoutes.cpp): POST /events, the personal-data page and its access, the
// operator's dashboard.
void InstallAnalyticsRoutes(httplib::Server& server, const ServerConfig& config, RequestLog* log);

// month-day-year/hour:minute:second in UTC, two digits each and four for the year.
std::string FormatServerDate(std::time_t when);

class WebServer {
public:
    static constexpr const char* kRemoteConfigFile = "remote-config.json";

    WebServer(ServerConfig config, Store& store, RequestLog* log);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Port 0 picks a free one; Port() tells which.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const { return port_; }
    // Serves until Stop(); false when it could not listen.
    bool Run();
    void Stop();
    bool IsRunning() const;

private:
    void InstallRoutes();

    ServerConfig config_;
    Store& store_;
    RequestLog* log_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
};

}  // namespace server
