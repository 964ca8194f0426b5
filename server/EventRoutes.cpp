// The HTTP side of the analytics: each route hands plain values to Events, PersonalData and
// Dashboard and writes their answer back, so the logic knows nothing of the HTTP layer.
#include <httplib.h>

#include "server/Dashboard.h"
#include "server/EventStore.h"
#include "server/Events.h"
#include "server/Pages.h"
#include "server/PersonalData.h"
#include "server/WebServer.h"

namespace server {
namespace {

void Common(httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    // Personal and operator data: never kept by a browser or a proxy.
    res.set_header("Cache-Control", "no-store");
}

void Send(httplib::Response& res, const ApiAnswer& a, RequestLog* log) {
    Common(res);
    res.status = a.status;
    if (a.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(a.retryAfterSeconds));
    if (!a.logLine.empty() && log) log->Write(a.logLine);
    res.set_content(a.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void Send(httplib::Response& res, const PageAnswer& a, RequestLog* log) {
    Common(res);
    res.status = a.status;
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    for (const auto& [name, value] : a.headers) res.set_header(name, value);
    if (!a.logLine.empty() && log) log->Write(a.logLine);
    res.set_content(a.body, a.contentType);
}

// Forms post their fields url-encoded; anything else is not from the page.
bool FromForm(const httplib::Request& req) { return HasMediaType(req.get_header_value("Content-Type"), "application/x-www-form-urlencoded"); }

}  // namespace

std::vector<Route> AnalyticsRoutes(const ServerConfig& config, RequestLog* log) {
    EventStore& store = *config.events;
    const auto now = config.now;
    const EventLimits limits = config.eventLimits;

    std::vector<Route> routes;
    routes.push_back({Method::Post, "/events", [&store, now, limits, log](const httplib::Request& req, httplib::Response& res) {
        Send(res, PostEvents(store, req.get_header_value("Content-Type"), req.body, now(), limits), log);
    }});

    routes.push_back({Method::Post, "/personal-data/access", [&store, now, log](const httplib::Request& req, httplib::Response& res) {
        Send(res, RequestPersonalDataAccess(store, req.get_header_value("Content-Type"), req.body, now()), log);
    }});
    routes.push_back({Method::Get, "/personal-data/", [&store, now, log](const httplib::Request& req, httplib::Response& res) {
        Send(res, OpenPersonalDataPage(store, req.get_param_value("access"), now()), log);
    }});
    routes.push_back({Method::Post, "/personal-data/download", [&store, now, log](const httplib::Request& req, httplib::Response& res) {
        if (!FromForm(req)) return Send(res, PageAnswer{415, "text/plain; charset=utf-8", "send the form of the page\n", {}, {}}, log);
        Send(res, DownloadPersonalData(store, FormField(req.body, "session"), now()), log);
    }});
    routes.push_back({Method::Post, "/personal-data/erase", [&store, now, log](const httplib::Request& req, httplib::Response& res) {
        if (!FromForm(req)) return Send(res, PageAnswer{415, "text/plain; charset=utf-8", "send the form of the page\n", {}, {}}, log);
        Send(res, ErasePersonalData(store, FormField(req.body, "session"), FormField(req.body, "confirm") == "yes", now()), log);
    }});

    const DashboardAccess access{config.operatorToken};
    const std::shared_ptr<const SimulatorRun> sim = config.simulator;
    routes.push_back({Method::Get, "/dashboard", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/dashboard/", 301); }});
    routes.push_back({Method::Get, "/dashboard/", [&store, now, access, sim, log](const httplib::Request& req, httplib::Response& res) {
        if (access.token.empty()) {
            return Send(res, PageAnswer{403, "text/html; charset=utf-8", Page("Dashboard", "<p>The dashboard is off: this server was started "
                                                                                           "without an operator token.</p>"), {}, {}}, log);
        }
        if (!access.Allows(req.get_header_value("Authorization"), req.get_header_value("Cookie"), now())) {
            return Send(res, DashboardLoginPage("", 401), log);
        }
        Send(res, DashboardPage(store, req.get_param_value("from"), req.get_param_value("to"), sim.get(), now()), log);
    }});
    routes.push_back({Method::Post, "/dashboard/login", [now, access, log](const httplib::Request& req, httplib::Response& res) {
        if (access.token.empty() || !FromForm(req)) return Send(res, DashboardLoginPage("Log in with the form of this page.", 400), log);
        const std::string given = FormField(req.body, "token");
        if (!access.Allows("Bearer " + given, "", now())) return Send(res, DashboardLoginPage("That is not the operator token.", 401), log);
        const std::int64_t expires = now() + kDashboardLoginSeconds;
        // The cookie holds a keyed hash of its end, never the token, and is sent back to the dashboard only.
        res.set_header("Set-Cookie", std::string(kDashboardCookie) + "=" + DashboardAccess::Cookie(access.token, expires) +
                                         "; Path=/dashboard/; Max-Age=" + std::to_string(kDashboardLoginSeconds) +
                                         "; HttpOnly; SameSite=Strict" + (req.has_header("X-Forwarded-Proto") && req.get_header_value("X-Forwarded-Proto") == "https" ? "; Secure" : ""));
        Common(res);
        res.status = 303;
        res.set_header("Location", "/dashboard/");
    }});
    return routes;
}

}  // namespace server
