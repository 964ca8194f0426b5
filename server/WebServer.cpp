/*
 * Answers the HTTP requests for leaderboards, replays, feedback, tuning values and pages from one
 * ordered table of patterns. The constructor hands the listener its steps: Screen judges a request
 * by its head, Answer finds the route and runs its handler, DressError gives bare errors a body,
 * and Done counts and logs the result. Handlers share the store, the rate limits and two caches of
 * ready JSON tied to a board's version. Find reads routes_ without a lock, so routes have to be
 * added before Run starts serving.
 */
#include "server/WebServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "server/BoardCache.h"
#include "server/Limits.h"
#include "server/Listener.h"
#include "server/Metrics.h"
#include "server/PersonalData.h"
#include "server/Pages.h"
#include "server/RateLimit.h"
#include "server/ScoreCheck.h"
#include "server/StaticFiles.h"
#include "server/Store.h"
#include "server/Tls.h"

namespace server {
namespace {

using nlohmann::json;

// Paths whose errors go out as JSON; DressError sends an HTML page for the others.
// "/personal-data/access" is matched whole, so the page at "/personal-data/" still gets HTML
// errors.
bool IsApiPath(std::string_view path) {
    return path.starts_with("/leaderboards/") || path == "/leaderboards" || path.starts_with("/replays/") || path == "/events" ||
           path == "/personal-data/access";
}

std::string_view StatusTitle(int status) {
    switch (status) {
        case 400: return "Bad request";
        case 404: return "Not found";
        case 405: return "Method not allowed";
        case 431: return "Headers too large";
        case 413: return "Too large";
        case 411: return "Length required";
        case 501: return "Not implemented";
        case 415: return "Unsupported content";
        case 429: return "Too many requests";
        case 500: return "Server error";
        default: return "Error";
    }
}

// A status without words of its own, such as 415 or 500, gets the last sentence. Handlers that
// write their own body never reach these texts.
std::string_view StatusDetail(int status) {
    switch (status) {
        case 400: return "The request could not be understood.";
        case 404: return "There is no such page on this server.";
        case 411: return "Send the body with a Content-Length or chunked.";
        case 501: return "The body is in a transfer coding this server does not read; send it chunked or with a Content-Length.";
        case 413: return "The request is larger than this server accepts.";
        case 405: return "This address does not take that kind of request.";
        case 429: return "Too many requests from this address; please wait a little.";
        case 431: return "The request's headers are larger than this server accepts.";
        default: return "The request could not be served.";
    }
}

// A browser says where a form was sent from; a post from another site's page (which could make a
// visitor's browser send anything) is refused. Clients that name no origin are not browsers.
bool FromOwnPage(const httplib::Request& req) {
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    // "none" is a request the user started directly, not one sent by a page.
    if (!site.empty() && site != "same-origin" && site != "none") return false;
    if (!req.has_header("Origin")) return true;
    const std::string origin = req.get_header_value("Origin");
    const std::string host = req.get_header_value("Host");
    // Origin carries a scheme and Host does not, so both schemes are tried. An Origin of "null"
    // equals neither and is refused.
    return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

bool IsChunked(std::string_view coding) {
    // The length is compared first because std::equal runs for the length of coding: "chu" would
    // pass as a match, and a longer text would read beyond the literal. Case does not matter, so
    // "Chunked" passes.
    return coding.size() == 7 && std::equal(coding.begin(), coding.end(), "chunked",
                                            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A request's transfer codings as the server takes them: chunked alone is read (0); a body whose
// last coding is not chunked has no end anyone can find (400); chunked after another coding would
// reach a handler still encoded (501).
int RefusedCodings(std::string_view codings) {
    // Only the part after the last comma decides between 400 and the rest: "chunked" gives 0,
    // "gzip, chunked" gives 501, "chunked, gzip" and an empty value give 400.
    const std::size_t comma = codings.rfind(',');
    if (!IsChunked(Trimmed(comma == std::string_view::npos ? codings : codings.substr(comma + 1)))) return 400;
    return comma == std::string_view::npos ? 0 : 501;
}

json EntryJson(const RankedScore& e) {
    // A score without a replay number says null, so the key is present in each entry.
    return {{"rank", e.rank}, {"playerId", e.playerId}, {"name", e.name}, {"score", e.score},
            {"replay", e.replay > 0 ? json(e.replay) : json(nullptr)}};
}

// A post the server will not take as it is, with the reason in words and as a code the game can
// tell apart.
void Refuse(httplib::Response& res, int status, const std::string& code, const std::string& reason) {
    Json(res, status, {{"error", reason}, {"refused", code}});
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string FormatServerDate(std::time_t when) {
    // The time is in UTC, month first: 0 gives "01-01-1970/00:00:00". tm_mon counts from 0 and
    // tm_year from 1900, hence the additions; gmtime_r fills a local tm, so threads do not share
    // one.
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d/%02d:%02d:%02d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}


namespace {

// Why `host:port` cannot be listened on, asked of the system directly, in words an operator can act on.
std::string WhyNotListen(const std::string& host, int port) {
    // Called after the listener has failed to bind: repeats the attempt on each address the host
    // resolves to, stops at the first failure and turns its errno into words. The trial sockets
    // are closed again, so the port is not held.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return "not an address of this machine";
    int why = 0;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int sock = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        // A family this machine cannot open is passed over. If that happens to all of them, or the
        // port has come free meanwhile, why stays 0 and the last, general answer is given.
        if (sock < 0) continue;
        int yes = 1;
        // Without this, old connections still in TIME_WAIT could make the port look taken.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // errno is saved before close, which may overwrite it.
        why = ::bind(sock, a->ai_addr, a->ai_addrlen) == 0 && ::listen(sock, 1) == 0 ? 0 : errno;
        ::close(sock);
        if (why != 0) break;
    }
    freeaddrinfo(found);
    if (why == EADDRINUSE) return "the port is already in use, perhaps by another flapstrike-server; stop it or choose another --port";
    if (why == EACCES) return "this user may not listen on that port; choose one above 1023";
    if (why == EADDRNOTAVAIL) return "not an address of this machine";
    return why != 0 ? std::string(std::strerror(why)) : "the port could not be taken";
}

}  // namespace

// The configured rates are per minute and are divided by 60 for RateLimit. The steps capture this,
// so the object must stay at its address for as long as the listener can call them.
WebServer::WebServer(ServerConfig config, Store& store, RequestLog* log)
    : config_(std::move(config)),
      store_(store),
      log_(log),
      metrics_(std::make_unique<Metrics>()),
      posts_(std::make_unique<RateLimit>(config_.postBurst, config_.postsPerMinute / 60)),
      feedback_(std::make_unique<RateLimit>(config_.feedbackBurst, config_.feedbackPerMinute / 60)),
      tops_(std::make_unique<BoardCache>(kKeptTops)),
      players_(std::make_unique<BoardCache>(kKeptPlayers)) {
    ListenerSettings settings;
    settings.tls = config_.tls;
    settings.workers = config_.workers;
    ExchangeSteps steps;
    steps.screen = [this](Exchange& ex) { return Screen(ex); };
    steps.answer = [this](Exchange& ex) { Answer(ex); };
    steps.refused = [](Exchange& ex) { DressError(ex.req, ex.res); };
    steps.done = [this](const Exchange& ex) { Done(ex); };
    listener_ = std::make_unique<Listener>(settings, std::move(steps));
    InstallRoutes();
}

// Stops the listener before the members its steps use are destroyed.
WebServer::~WebServer() { Stop(); }

bool WebServer::Bind(const std::string& host, int port, std::string& error) {
    std::string why;
    if (listener_->Bind(host, port, why)) {
        // The listener's port is kept rather than the argument, since for port 0 the system picks
        // a free one.
        port_ = listener_->Port();
        return true;
    }
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + WhyNotListen(host, port);
    return false;
}

// Each pattern is compiled once, here, so a malformed one throws when it is added and not during a
// request. Routes are held by pointer so that their addresses stay the same as the vector grows:
// Find returns them and an Exchange keeps a pointer to the pattern.
void WebServer::AddRoutes(const std::vector<Route>& routes) {
    for (const Route& r : routes) routes_.push_back(std::make_unique<TableRoute>(TableRoute{r, std::regex(r.pattern)}));
}

// Returns the first route, in the order added, whose pattern matches the whole path and whose
// method fits. otherMethod can be set even when a route is found: a POST to "/feedback/" passes
// the GET entry first. So callers look at the result before the flag. The groups hold iterators
// into path, which must outlive them.
const WebServer::TableRoute* WebServer::Find(Method method, const std::string& path, std::smatch* groups, bool* otherMethod) const {
    std::smatch scratch;
    for (const auto& r : routes_) {
        if (!std::regex_match(path, groups ? *groups : scratch, r->regex)) continue;
        if (r->route.method == method) return r.get();
        if (otherMethod) *otherMethod = true;
    }
    return nullptr;
}

// Returns true when ex.res already holds a refusal, and false when the request may go on to
// Answer. For a POST it also sets bodyLimit, the most its body may hold.
bool WebServer::Screen(Exchange& ex) {
    const httplib::Request& req = ex.req;
    httplib::Response& res = ex.res;
    auto refuse = [&](int status) {
        // The rest of what the client sent is not read: the connection ends with this answer.
        res.status = status;
        res.set_header("Connection", "close");
        DressError(req, res);
        return true;
    };
    const bool post = req.method == "POST";
    // HEAD uses the GET routes; a method other than these three has no route, and Answer later
    // settles its 404 or 405.
    const TableRoute* route = post || req.method == "GET" || req.method == "HEAD" ? Find(post ? Method::Post : Method::Get, req.path, nullptr, nullptr) : nullptr;
    // What no route takes is answered quickly too (404, 405).
    ex.quick = !route || route->route.pace == Pace::Quick;
    // The listener's parser has already refused a body with both a length and a coding (which two
    // readers could split differently).
    const bool chunked = req.has_header("Transfer-Encoding");
    if (chunked) {
        if (const int status = RefusedCodings(req.get_header_value("Transfer-Encoding"))) return refuse(status);
    }
    if (!post) return false;
    // A POST that no route takes may still bring a body, so it needs a limit as well.
    ex.bodyLimit = route ? route->route.maxBodyBytes : kMaxBodyBytes;
    // A chunked body is held to the same limit as it arrives (413 at the chunk that passes it).
    if (chunked) return RateLimited(ex);
    const std::string length = req.get_header_value("Content-Length");
    std::size_t bytes = 0;
    const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), bytes);
    // from_chars must use up the whole text: "12abc" stops at the "a", and an empty, signed or
    // overflowing number fails too. Each of these counts as having no usable length.
    if (length.empty() || ec != std::errc() || end != length.data() + length.size()) return refuse(411);
    if (bytes > ex.bodyLimit) return refuse(413);
    // Taken last, so a post refused for its coding or length uses up none of the address's
    // allowance.
    return RateLimited(ex);
}

// Take returns the seconds to wait, or 0 when the post may pass. Screen calls this for POSTs
// alone, so reading pages and boards is not counted.
bool WebServer::RateLimited(Exchange& ex) {
    const httplib::Request& req = ex.req;
    httplib::Response& res = ex.res;
    const int wait = posts_->Take(req.remote_addr);
    if (wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        res.status = 429;
        DressError(req, res);
        return true;
    }
    return false;
}

void WebServer::Answer(Exchange& ex) {
    httplib::Request& req = ex.req;
    httplib::Response& res = ex.res;
    // A HEAD is answered as its GET would be; the listener sends the head alone.
    const std::optional<Method> method = req.method == "GET" || req.method == "HEAD" ? std::optional(Method::Get)
                                         : req.method == "POST"                      ? std::optional(Method::Post)
                                                                                     : std::nullopt;
    bool otherMethod = false;
    // Fills req.matches, from which the handlers read the captured part of the path.
    const TableRoute* route = method ? Find(*method, req.path, &req.matches, &otherMethod) : nullptr;
    // For a method such as DELETE both tables are asked: "/healthz" then gives 405, an unknown
    // path 404.
    if (!method) otherMethod = Find(Method::Get, req.path, nullptr, nullptr) || Find(Method::Post, req.path, nullptr, nullptr);
    if (route) {
        // Set before the handler runs, so that Done can name the route even if the handler throws.
        ex.route = &route->route.pattern;
        try {
            route->route.handler(req, res);
        } catch (const std::exception& e) {
            if (log_) log_->Error("a request failed: " + WithoutControls(e.what()));
            // Drops whatever the handler had half written; the empty body lets DressError supply
            // the 500 text.
            res = httplib::Response();
            res.status = 500;
        }
        // A new httplib response has status -1, so a handler that set none means success.
        if (res.status < 0) res.status = 200;
    } else if (otherMethod) {
        res.status = 405;
        res.set_header("Allow", Find(Method::Get, req.path, nullptr, nullptr) ? "GET, HEAD" : "POST");
    } else {
        res.status = 404;
    }
    DressError(req, res);
}

// Everything that found no route or was refused before one ran (413, 400) gets a body that says so,
// in the form its caller reads.
void WebServer::DressError(const httplib::Request& req, httplib::Response& res) {
    // A body written by a handler is left as it is, which also makes a second call on the same
    // response harmless.
    if (res.status < 400 || !res.body.empty()) return;
    if (IsApiPath(req.path)) {
        JsonError(res, res.status, res.status == 404 ? "no such leaderboard address" : StatusDetail(res.status));
    } else {
        Html(res, res.status, ErrorPage(res.status, StatusTitle(res.status), StatusDetail(res.status)));
    }
}

void WebServer::Done(const Exchange& ex) {
    const httplib::Request& req = ex.req;
    const httplib::Response& res = ex.res;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ex.start).count();
    // Refusals before any route are counted apart.
    static const std::string kNoRoute = "(none)";
    // Metrics are grouped by the route's pattern, not the requested path, so clients asking for
    // made-up addresses cannot add new series.
    const std::string& route = ex.route ? *ex.route : kNoRoute;
    metrics_->Record(route, res.status, seconds);
    if (!log_) return;
    // The time is rounded to a tenth of a millisecond: 0.0123456 s times 1e4 is 123.456, rounds to
    // 123, and is logged as 12.3.
    log_->Entry({{"time", UtcStamp(config_.now())},
                 {"method", WithoutControls(req.method)},
                 {"path", WithoutControls(req.path)},
                 {"route", route},
                 {"status", res.status},
                 {"bytes", res.body.size()},
                 {"ms", std::round(seconds * 1e4) / 10}});
}

bool WebServer::Run() { return listener_->Run(); }
void WebServer::Stop() { listener_->Stop(); }
bool WebServer::IsRunning() const { return listener_->IsRunning(); }

namespace {

// The server's own addresses. Others' come in through AddRoutes().
struct OwnRoute {
    Method method;
    const char* pattern;
    void (WebServer::*handle)(const httplib::Request&, httplib::Response&);
    std::size_t maxBodyBytes = kMaxBodyBytes;
    Pace pace = Pace::Quick;
};

}  // namespace

void WebServer::InstallRoutes() {
    // Find takes the first match, so these come before the routes added below. The handlers for
    // boards, scores and replays rely on group 1 being the name or number. "[^/]+" cannot cross a
    // slash, which keeps "/leaderboards/x/scores" from matching the board's own pattern.
    static const OwnRoute kRoutes[] = {
        {Method::Get, "/getdate.php", &WebServer::ServeDate},
        // Asked when the store may be the trouble: a store that hangs holds an answering thread.
        {Method::Get, "/healthz", &WebServer::ServeHealth, kMaxBodyBytes, Pace::MayWait},
        {Method::Get, "/metrics", &WebServer::ServeMetrics, kMaxBodyBytes, Pace::MayWait},
        {Method::Get, "/remote-config.json", &WebServer::ServeRemoteConfig},
        {Method::Get, "/", &WebServer::ServeHome},
        {Method::Get, "/privacy-policy/", &WebServer::ServePrivacyPolicy},
        {Method::Get, "/feedback/", &WebServer::ServeFeedbackForm},
        {Method::Get, "/(privacy-policy|feedback|personal-data)", &WebServer::RedirectToFolder},
        // Posts write to the store, which may wait on the disk or on another writer; a score waits
        // for the check of its round as well.
        {Method::Post, "/feedback/", &WebServer::ReceiveFeedback, kMaxFeedbackBodyBytes, Pace::MayWait},
        {Method::Post, R"(/leaderboards/([^/]+)/scores)", &WebServer::ReceiveScore, kMaxScoreBodyBytes, Pace::MayWait},
        {Method::Get, R"(/leaderboards/([^/]+))", &WebServer::ServeBoard},
        {Method::Get, R"(/replays/([^/]+))", &WebServer::ServeReplay},
    };
    std::vector<Route> routes;
    for (const OwnRoute& r : kRoutes) {
        // The member pointer is copied into the closure, which binds it to this server.
        routes.push_back({r.method, r.pattern,
                          [this, handle = r.handle](const httplib::Request& req, httplib::Response& res) { (this->*handle)(req, res); },
                          r.maxBodyBytes, r.pace});
    }
    AddRoutes(routes);
    // With an analytics store its routes are added; without one, a plain page answers at
    // "/personal-data/".
    if (config_.events) {
        AddRoutes(AnalyticsRoutes(config_, log_));
    } else {
        AddRoutes({{Method::Get, "/personal-data/", [this](const httplib::Request& req, httplib::Response& res) { ServePersonalData(req, res); },
                    kMaxBodyBytes, Pace::Quick}});
    }
    // The handler captures files by copy, because this local ends with the function.
    const StaticFiles files(config_.webDir, "/play");
    AddRoutes({{Method::Get, files.pattern(), [files](const httplib::Request& req, httplib::Response& res) { files.Serve(req, res); },
                kMaxBodyBytes, Pace::Quick}});
}

void WebServer::ServeDate(const httplib::Request&, httplib::Response& res) {
    PlainText(res, 200, FormatServerDate(config_.now()));
}

// The store's reason goes to the log alone; the caller gets a fixed text and a 503.
void WebServer::ServeHealth(const httplib::Request&, httplib::Response& res) {
    std::string why;
    if (!store_.Reachable(why)) {
        if (log_) log_->Error("health check: the store does not answer: " + why);
        return PlainText(res, 503, "the store does not answer\n");
    }
    PlainText(res, 200, "ok\n");
}

void WebServer::ServeMetrics(const httplib::Request&, httplib::Response& res) {
    std::string why;
    // A store that does not answer is reported as the value 0 rather than as a failed scrape, so
    // the other metrics still arrive.
    const std::string up = std::string("# HELP flapstrike_store_up Whether the store answered this scrape.\n") +
                           "# TYPE flapstrike_store_up gauge\nflapstrike_store_up " + (store_.Reachable(why) ? "1" : "0") + "\n";
    PlainText(res, 200, metrics_->Text(up + (config_.checker ? config_.checker->MetricsText() : std::string())),
              "text/plain; version=0.0.4; charset=utf-8");
}

// The file is read at each request, so an edit takes effect without a restart.
void WebServer::ServeRemoteConfig(const httplib::Request&, httplib::Response& res) {
    const std::filesystem::path file = config_.dataDir / kRemoteConfigFile;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // No file means no overrides: the game's built-in tuning applies.
        Json(res, 200, json::object());
        return;
    }
    // The size is looked at before reading, so an oversized file is never loaded into memory.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxRemoteConfigBytes) {
        JsonError(res, 500, "the tuning file cannot be served");
        if (log_) log_->Error(file.string() + (ec ? " unreadable: " + ec.message() : " is larger than 64 KB"));
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, text that does not parse becomes a discarded value, which is not an
    // object. One test below thus catches both broken JSON and valid JSON of another kind, such as
    // a list; !in catches a file that could not be opened.
    json values = json::parse(text.str(), nullptr, false);
    if (!in || !values.is_object()) {
        // Serving a broken file would make every game fall back to its cache; say so here instead.
        JsonError(res, 500, "the tuning file is not a JSON object");
        if (log_) log_->Error(file.string() + " is not a JSON object; fix it, players keep their cached values");
        return;
    }
    Json(res, 200, values);
}

void WebServer::ServeHome(const httplib::Request&, httplib::Response& res) { Html(res, 200, HomePage()); }

void WebServer::ServePrivacyPolicy(const httplib::Request&, httplib::Response& res) { Html(res, 200, PrivacyPolicyPage()); }

// Without the analytics store there is nothing held on a player but their scores.
void WebServer::ServePersonalData(const httplib::Request&, httplib::Response& res) { Html(res, 200, PersonalDataPage()); }

void WebServer::ServeFeedbackForm(const httplib::Request&, httplib::Response& res) { Html(res, 200, FeedbackPage()); }

// Adds the closing slash under which the page is served: "/feedback" goes to "/feedback/".
void WebServer::RedirectToFolder(const httplib::Request& req, httplib::Response& res) { res.set_redirect(req.path + "/", 301); }

void WebServer::ReceiveFeedback(const httplib::Request& req, httplib::Response& res) {
    if (!HasContentType(req, "application/x-www-form-urlencoded")) {
        Html(res, 415, FeedbackPage("Please send the message from the form on this page."));
        return;
    }
    if (!FromOwnPage(req)) {
        Html(res, 403, FeedbackPage("Please send the message from the form on this page."));
        return;
    }
    // This allowance is separate from the one Screen takes from for all posts, and is spent before
    // the text is looked at: an empty message counts as well.
    if (const int wait = feedback_->Take(req.remote_addr); wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        Html(res, 429, FeedbackPage("Thank you, we have your messages. Please wait a few minutes before sending another."));
        return;
    }
    // Trimmed before the tests, so a message of spaces alone counts as empty.
    const std::string message = Trimmed(FormField(req.body, "message"));
    const std::string contact = Trimmed(FormField(req.body, "contact"));
    std::size_t messageChars = 0;
    std::size_t contactChars = 0;
    // Both fields are examined before an error is chosen, since each result also decides whether
    // that field is put back into the form.
    const bool messageOk = IsPrintableUtf8(message, messageChars, true);
    const bool contactOk = IsPrintableUtf8(contact, contactChars, false);
    std::string error;
    if (message.empty()) {
        error = "Please write a message first.";
    } else if (!messageOk || !contactOk) {
        error = "The message or the address contains characters that cannot be stored.";
    } else if (messageChars > kMaxFeedbackChars) {
        error = "The message is longer than " + std::to_string(kMaxFeedbackChars) + " characters.";
    } else if (contactChars > kMaxContactChars) {
        error = "The address is longer than " + std::to_string(kMaxContactChars) + " characters.";
    }
    if (!error.empty()) {
        // Only well-formed text goes back into the form.
        Html(res, 400, FeedbackPage(error, messageOk ? message : std::string(), contactOk ? contact : std::string()));
        return;
    }
    std::string why;
    std::int64_t id = 0;
    if (!store_.AddFeedback(message, contact, why, &id)) {
        if (log_) log_->Error("feedback not stored: " + why);
        Html(res, 500, FeedbackPage("Your message could not be stored just now. Please try again later.", message, contact));
        return;
    }
    // Sent from the player's own page, the message is listed (and erased) with the rest of their data.
    const std::string session = FormField(req.body, "session");
    // The message is already stored under id, and nothing here looks at the outcome of this call.
    if (config_.events && !session.empty()) TieFeedbackToPlayer(*config_.events, session, id, config_.now());
    Html(res, 200, FeedbackThanksPage());
}

// Works from cheap to costly: the form of the fields, the replay's encoding and size, the replay
// played through, and last the store. A score is written only if the checker's score equals the
// posted one exactly.
void WebServer::ReceiveScore(const httplib::Request& req, httplib::Response& res) {
    const std::string board = req.matches[1];
    if (!IsBoardId(board)) return JsonError(res, 400, "the leaderboard name must be 1 to 64 letters, digits, '_', '-' or '.'");
    if (!HasContentType(req, "application/json")) return JsonError(res, 415, "send the score as application/json");
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) return JsonError(res, 400, "the body is not a JSON object");
    // A missing field and one of another type both read as empty, which the tests below refuse.
    auto text = [&body](const char* key) -> std::string {
        return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
    };
    const std::string playerId = text("playerId");
    const std::string secret = text("secret");
    const std::string name = text("name");
    std::size_t nameChars = 0;
    if (!IsLowerHex(playerId, 32)) return JsonError(res, 400, "playerId must be 32 lower-case hexadecimal characters");
    if (!IsLowerHex(secret, 64)) return JsonError(res, 400, "secret must be 64 lower-case hexadecimal characters");
    if (name.empty() || name.size() > kMaxNameBytes || !IsPrintableUtf8(name, nameChars, false)) {
        return JsonError(res, 400, "name must be 1 to 32 bytes of printable text");
    }
    // The JSON library keeps unsigned and signed numbers apart, and each is compared in its own
    // type: 18446744073709551615 read as signed would become -1. A number written as 5.0 is
    // floating point and is refused. The upper limit, 2^53 - 1, is still exact in a double.
    if (!body.contains("score") || !body["score"].is_number_integer() ||
        (body["score"].is_number_unsigned() ? body["score"].get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxScore)
                                            : (body["score"].get<std::int64_t>() < 0))) {
        return JsonError(res, 400, "score must be a whole number from 0 to 9007199254740991");
    }
    const std::int64_t score = body["score"].get<std::int64_t>();

    // Only a score the server has seen reached: the replay of its round, played through here.
    ScoreChecker* checker = config_.checker;
    // Counts the refusal under its code when there is a checker; these tests run before a missing
    // checker is reported.
    auto refuse = [&](int status, const std::string& code, const std::string& reason) {
        if (checker) checker->Count(code);
        Refuse(res, status, code, reason);
    };
    if (!body.contains("replay") || !body["replay"].is_string()) {
        return refuse(422, "missing", "a score needs the replay of the round that reached it (\"replay\"): this server takes only scores it has checked");
    }
    // Refers into body without a copy. This base64 text, not the decoded bytes, is what the store
    // receives.
    const std::string& replayText = body["replay"].get_ref<const std::string&>();
    std::string replay;
    if (!DecodeBase64(replayText, replay) || replay.empty()) {
        return refuse(422, "damaged", "the replay is damaged: it is not base64");
    }
    if (replay.size() > kMaxReplayBytes) {
        return refuse(422, "too-large", "the replay is larger than the " + std::to_string(kMaxReplayBytes / (1024 * 1024)) +
                                            " MiB this server checks");
    }
    if (!checker) return JsonError(res, 503, "this server cannot check scores just now");
    // A post waits for its verdict on the thread that answers it: half of those threads at most wait
    // so, and the others go on answering everything else.
    const std::size_t waiting = checksWaiting_.fetch_add(1) + 1;
    // Its destructor lowers the count on each way out, exceptions included; a return that missed
    // this would take a waiting place away for good.
    const struct Leave {
        std::atomic<std::size_t>& n;
        ~Leave() { --n; }
    } leave{checksWaiting_};
    CheckVerdict verdict;
    // Starting as Busy sends a post that finds no place down the same path as one the checker
    // itself turns away.
    verdict.outcome = CheckVerdict::Outcome::Busy;
    // waiting includes this post. With 4 workers the limit is 2, so a third post is turned away;
    // with 1 worker, 1 / 2 is 0 and the maximum raises it to 1, or no score could ever be checked.
    if (waiting <= std::max<std::size_t>(1, config_.workers / 2)) verdict = checker->Check(replay);
    switch (verdict.outcome) {
        case CheckVerdict::Outcome::Busy:
            checker->Count("busy");
            res.set_header("Retry-After", "10");
            return JsonError(res, 503, "the server is checking as many rounds as it can; please send the score again in a little while");
        case CheckVerdict::Outcome::Failed:
            checker->Count("failed");
            if (log_) log_->Error("score not checked: " + verdict.reason);
            return JsonError(res, 503, "the score could not be checked just now");
        case CheckVerdict::Outcome::Refused:
            checker->Count(verdict.code, verdict.seconds);
            return Refuse(res, 422, verdict.code, "the replay was refused: " + verdict.reason);
        case CheckVerdict::Outcome::Checked:
            break;
    }
    if (verdict.score != score) {
        checker->Count("mismatch", verdict.seconds);
        return Refuse(res, 422, "mismatch",
                      "the replay's best round scored " + std::to_string(verdict.score) + ", not the " + std::to_string(score) + " posted");
    }
    // Counts the checker's verdict, before the store has its say: a post with the wrong secret is
    // counted here too.
    checker->Count("accepted", verdict.seconds);
    const PostOutcome outcome = store_.PostScore(board, playerId, secret, name, score, replayText);
    switch (outcome.kind) {
        case PostOutcome::Kind::Stored:
        case PostOutcome::Kind::Kept: {
            // Both outcomes answer 200; "stored" tells the client whether this score was the one
            // taken.
            json answer = {{"stored", outcome.kind == PostOutcome::Kind::Stored}, {"best", outcome.best}, {"rank", outcome.rank}};
            if (outcome.replay > 0) answer["replay"] = outcome.replay;
            return Json(res, 200, answer);
        }
        case PostOutcome::Kind::WrongSecret:
            return JsonError(res, 403, "this player identifier belongs to another secret");
        case PostOutcome::Kind::Failed:
            if (log_) log_->Error("score not stored: " + outcome.error);
            return JsonError(res, 500, "the score could not be stored just now");
    }
}

void WebServer::ServeBoard(const httplib::Request& req, httplib::Response& res) {
    const std::string board = req.matches[1];
    if (!IsBoardId(board)) return JsonError(res, 400, "the leaderboard name must be 1 to 64 letters, digits, '_', '-' or '.'");
    int limit = kTopEntries;
    if (req.has_param("limit")) {
        const std::string text = req.get_param_value("limit");
        int value = 0;
        // The whole text must be the number: "10x", "+5" and an empty value are refused, as is
        // anything outside 1 to kTopEntries.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kTopEntries) {
            return JsonError(res, 400, "limit must be a whole number from 1 to 100");
        }
        limit = value;
    }
    auto unread = [&](const std::string& why) {
        if (log_) log_->Error("leaderboard not read: " + why);
        JsonError(res, 500, "the leaderboard could not be read just now");
    };
    // The board's number first: what is read after it is at least as new as it says.
    std::int64_t version = 0;
    std::string why;
    // Suppose 7 is read here and a new score makes it 8 before Top runs: the newer entries are
    // kept under 7, and a request that sees 8 reads again. Read afterwards, 8 could be attached to
    // the older entries, which would then be served until the next change.
    if (!store_.BoardVersion(board, version, why)) return unread(why);
    // The answer is {"board", "entries"[, "player"]} in that order, as the JSON writer orders keys:
    // the top is kept without its closing brace, and the player's part is added after it.
    const std::string topKey = std::to_string(limit) + "/" + board;
    std::shared_ptr<const std::string> top = tops_->Find(topKey, version);
    if (!top) {
        std::vector<RankedScore> entries;
        if (!store_.Top(board, limit, entries, why)) return unread(why);
        json list = json::array();
        for (const RankedScore& e : entries) list.push_back(EntryJson(e));
        std::string text = JsonDump({{"board", board}, {"entries", std::move(list)}});
        // Removes the closing brace, which is put back when the body is assembled.
        text.pop_back();
        // Shared and const, so the cache and several answers can use one text at once without
        // copying or locking it.
        top = std::make_shared<const std::string>(std::move(text));
        tops_->Keep(topKey, version, top);
    }
    std::shared_ptr<const std::string> mine;
    if (req.has_param("player")) {
        const std::string playerId = req.get_param_value("player");
        if (!IsLowerHex(playerId, 32)) return JsonError(res, 400, "player must be 32 lower-case hexadecimal characters");
        const std::string playerKey = playerId + "/" + board;
        mine = players_->Find(playerKey, version);
        if (!mine) {
            std::optional<RankedScore> player;
            if (!store_.Player(board, playerId, player, why)) return unread(why);
            // A player with no score here is kept as "null", so asking again at the same version
            // does not go to the store.
            mine = std::make_shared<const std::string>(player ? JsonDump(EntryJson(*player)) : std::string("null"));
            players_->Keep(playerKey, version, mine);
        }
    }
    std::string body;
    // The player's key with its comma, quotes and colon takes 10 characters and the brace 1, so 12
    // leaves one to spare; without a player only the brace is added.
    body.reserve(top->size() + (mine ? mine->size() + 12 : 1));
    body += *top;
    if (mine) (body += ",\"player\":") += *mine;
    body += '}';
    JsonText(res, 200, std::move(body));
}

void WebServer::ServeReplay(const httplib::Request& req, httplib::Response& res) {
    const std::string text = req.matches[1];
    std::int64_t id = 0;
    // The same strict reading as for limit: "7x", 0 and a number too large for 64 bits all give
    // 400, before the store is asked.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id < 1) return JsonError(res, 400, "a replay is named by its number");
    std::string kept, why;
    bool found = false;
    // A false return is a failure of the store; a number that is simply not there comes back
    // through found, and gives 404.
    if (!store_.Replay(id, kept, found, why)) {
        if (log_) log_->Error("replay not read: " + why);
        return JsonError(res, 500, "the replay could not be read just now");
    }
    if (!found) return JsonError(res, 404, "no score on the leaderboards has a replay of that number");
    std::string bytes;
    // The store holds the base64 text that ReceiveScore decoded when it was posted, so a failure
    // here is the server's trouble and not the caller's: 500, with the number logged.
    if (!DecodeBase64(kept, bytes)) {
        if (log_) log_->Error("replay " + std::to_string(id) + " is damaged in the store");
        return JsonError(res, 500, "the replay could not be read just now");
    }
    res.status = 200;
    SecurityHeaders(res);
    // A kept replay never changes: a bettered score's goes, and the new one has a new number.
    res.set_header("Cache-Control", "public, max-age=86400, immutable");
    // Built from the parsed number, not the text in the path, so only digits reach the header.
    res.set_header("Content-Disposition", "attachment; filename=\"flapstrike-round-" + std::to_string(id) + ".replay\"");
    res.set_content(std::move(bytes), "application/octet-stream");
}

}  // namespace server
