#pragma once
// The game's web server: the date for the daily rewards, the tuning values, the privacy, feedback
// and personal-data pages and the online leaderboard. It keeps no state of its own beyond the Store,
// so several copies can serve one shared store.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "server/Http.h"
#include "server/RequestLog.h"

#include "server/Events.h"

namespace httplib {
struct Request;
struct Response;
}

namespace server {

class Store;
class ScoreChecker;
class EventStore;
struct SimulatorRun;
class RateLimit;
class Metrics;
class TlsCertificates;
class Listener;
class BoardCache;
struct Exchange;


struct ServerConfig {
    // Holds remote-config.json and the store.
    std::filesystem::path dataDir;
    // The server's own clock, as seconds since 1970 (tests set it).
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // HTTPS with these certificates (none: plain HTTP).
    TlsCertificates* tls = nullptr;
    // Threads answering the routes that may wait (posts; Route::pace): one waiting holds one. The
    // quick routes are answered by the threads that read the connections, and a connection
    // waiting for its client holds no thread at all.
    std::size_t workers = 32;
    // The analytics events, the personal-data pages and the dashboard (none: not served).
    EventStore* events = nullptr;
    EventLimits eventLimits;
    // The dashboard's operator token (empty: the dashboard is off) and a simulator run to show
    // beside the players' figures.
    std::string operatorToken;
    std::shared_ptr<const SimulatorRun> simulator;
    // Posts of any kind one client (one address) may make: a burst, then this many a minute. 0: no limit.
    double postsPerMinute = 60;
    double postBurst = 120;
    // Feedback messages one client may send: a few at once, then one every two minutes.
    double feedbackPerMinute = 0.5;
    double feedbackBurst = 5;
    // The browser build served under /play/ (server/StaticFiles.h); empty: none.
    std::filesystem::path webDir;
    // Plays each posted round's replay for its score (server/ScoreCheck.h). None: no score is
    // taken, as none could be checked.
    ScoreChecker* checker = nullptr;
};

// The analytics routes (EventRoutes.cpp): POST /events, the personal-data page and its access, the
// operator's dashboard.
std::vector<Route> AnalyticsRoutes(const ServerConfig& config, RequestLog* log);

// month-day-year/hour:minute:second in UTC, two digits each and four for the year.
std::string FormatServerDate(std::time_t when);

class WebServer {
public:
    static constexpr const char* kRemoteConfigFile = "remote-config.json";

    WebServer(ServerConfig config, Store& store, RequestLog* log);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // More addresses, from code of its own file; before Run(). Every route gets the same error
    // pages, limits and request log as the server's own.
    void AddRoutes(const std::vector<Route>& routes);

    // Port 0 picks a free one; Port() tells which. A port another program (or another copy of this
    // server) already listens on is refused: two servers splitting one port's requests between two
    // stores would lose players' scores from view.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const { return port_; }
    // Serves until Stop(); false when it could not listen.
    bool Run();
    void Stop();
    bool IsRunning() const;

private:
    struct TableRoute {
        Route route;
        std::regex regex;
    };
    void InstallRoutes();
    // The first route whose pattern matches the whole path and takes `method`; `otherMethod` is set
    // when a route matches the path for another method.
    const TableRoute* Find(Method method, const std::string& path, std::smatch* groups, bool* otherMethod) const;
    // What every request meets with its head, before its body is read: limits that hold whatever
    // the body's encoding. True when it answered the request itself.
    bool Screen(Exchange& ex);
    // A post past this client's rate: answered with 429 (true).
    bool RateLimited(Exchange& ex);
    void Answer(Exchange& ex);
    static void DressError(const httplib::Request& req, httplib::Response& res);
    // The request log and the figures, once the answer has gone.
    void Done(const Exchange& ex);

    // The server's own routes (the table in WebServer.cpp names them).
    void ServeDate(const httplib::Request& req, httplib::Response& res);
    void ServeHealth(const httplib::Request& req, httplib::Response& res);
    void ServeMetrics(const httplib::Request& req, httplib::Response& res);
    void ServeRemoteConfig(const httplib::Request& req, httplib::Response& res);
    void ServeHome(const httplib::Request& req, httplib::Response& res);
    void ServePrivacyPolicy(const httplib::Request& req, httplib::Response& res);
    void ServePersonalData(const httplib::Request& req, httplib::Response& res);
    void ServeFeedbackForm(const httplib::Request& req, httplib::Response& res);
    void ReceiveFeedback(const httplib::Request& req, httplib::Response& res);
    void ReceiveScore(const httplib::Request& req, httplib::Response& res);
    void ServeBoard(const httplib::Request& req, httplib::Response& res);
    void ServeReplay(const httplib::Request& req, httplib::Response& res);
    void RedirectToFolder(const httplib::Request& req, httplib::Response& res);

    ServerConfig config_;
    Store& store_;
    RequestLog* log_;
    // Each pattern string stays where it is: the log and the figures point at it.
    std::vector<std::unique_ptr<TableRoute>> routes_;
    int port_ = 0;
    std::unique_ptr<Metrics> metrics_;
    std::unique_ptr<RateLimit> posts_;
    std::unique_ptr<RateLimit> feedback_;
    // The leaderboard answers as sent, by board and query: the tops (a few shapes a board, up to
    // 12 KB each) and the players' own entries (a few hundred bytes each).
    static constexpr std::size_t kKeptTops = 1024;
    static constexpr std::size_t kKeptPlayers = 65536;
    std::unique_ptr<BoardCache> tops_;
    std::unique_ptr<BoardCache> players_;
    // Posts waiting for the verdict on their round.
    std::atomic<std::size_t> checksWaiting_{0};
    // Last: it goes first, while what its steps use is still there.
    std::unique_ptr<Listener> listener_;
};

}  // namespace server
