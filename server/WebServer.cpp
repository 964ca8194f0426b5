#include "server/WebServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "server/Limits.h"
#include "server/PersonalData.h"
#include "server/Pages.h"
#include "server/StaticFiles.h"
#include "server/Store.h"

namespace server {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// What a client may send

bool IsLowerHex(std::string_view s, std::size_t length) {
    if (s.size() != length) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool IsBoardId(std::string_view s) {
    if (s.empty() || s.size() > kMaxBoardChars) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Well-formed UTF-8 without control characters; counts the characters into `chars`.
bool IsPrintableUtf8(std::string_view s, std::size_t& chars, bool allowNewlines) {
    chars = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size() && extra > 0) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        const bool newline = code == '\n' || code == '\r' || code == '\t';
        if ((code < 0x20 && !(allowNewlines && newline)) || code == 0x7f || (code >= 0x80 && code < 0xa0)) return false;
        i += extra + 1;
        ++chars;
    }
    return true;
}

std::string WithoutControls(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    return out;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsApiPath(std::string_view path) {
    return StartsWith(path, "/leaderboards/") || path == "/leaderboards" || path == "/events" || path == "/personal-data/access";
}

// ---------------------------------------------------------------------------------------------
// Answers

void SecurityHeaders(httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
}

void Html(httplib::Response& res, int status, std::string page) {
    res.status = status;
    SecurityHeaders(res);
    // The pages need nothing but their own inline style and their own form target.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    res.set_content(std::move(page), "text/html; charset=utf-8");
}

void Json(httplib::Response& res, int status, const json& body) {
    res.status = status;
    SecurityHeaders(res);
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void JsonError(httplib::Response& res, int status, std::string_view message) {
    Json(res, status, json{{"error", message}});
}

std::string_view StatusTitle(int status) {
    switch (status) {
        case 400: return "Bad request";
        case 404: return "Not found";
        case 405: return "Method not allowed";
        case 413: return "Too large";
        case 415: return "Unsupported content";
        case 500: return "Server error";
        default: return "Error";
    }
}

std::string_view StatusDetail(int status) {
    switch (status) {
        case 400: return "The request could not be understood.";
        case 404: return "There is no such page on this server.";
        case 413: return "The request is larger than this server accepts.";
        default: return "The request could not be served.";
    }
}

bool HasContentType(const httplib::Request& req, std::string_view type) {
    const std::string value = req.get_header_value("Content-Type");
    return StartsWith(value, type) && (value.size() == type.size() || value[type.size()] == ';' || value[type.size()] == ' ');
}

json EntryJson(const RankedScore& e) {
    return {{"rank", e.rank}, {"playerId", e.playerId}, {"name", e.name}, {"score", e.score}};
}

std::string UtcStamp(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string FormatServerDate(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d/%02d:%02d:%02d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

bool RequestLog::Open(const std::filesystem::path& file, bool echo, std::string& error) {
    echo_ = echo;
    if (file.empty()) return true;
    file_ = std::fopen(file.c_str(), "a");
    if (!file_) {
        error = "cannot open the request log " + file.string();
        return false;
    }
    return true;
}

void RequestLog::Write(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    if (echo_ || !file_) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

RequestLog::~RequestLog() {
    if (file_) std::fclose(file_);
}

WebServer::WebServer(ServerConfig config, Store& store, RequestLog* log)
    : config_(std::move(config)), store_(store), log_(log), http_(std::make_unique<httplib::Server>()) {
    http_->set_payload_max_length(kMaxBodyBytes);
    // A client that stops half-way through a request does not hold a thread for long.
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
    // An idle kept-alive connection holds a thread and holds up a stop; games reconnect cheaply.
    http_->set_keep_alive_timeout(1);
    InstallRoutes();
}

WebServer::~WebServer() { Stop(); }

bool WebServer::Bind(const std::string& host, int port, std::string& error) {
    if (port == 0) {
        port_ = http_->bind_to_any_port(host);
        if (port_ > 0) return true;
    } else if (http_->bind_to_port(host, port)) {
        port_ = port;
        return true;
    }
    error = "cannot listen on " + host + ":" + std::to_string(port) + " (in use, or not an address of this machine)";
    return false;
}

bool WebServer::Run() { return http_->listen_after_bind(); }
void WebServer::Stop() {
    if (http_->is_running()) http_->stop();
}
bool WebServer::IsRunning() const { return http_->is_running(); }

void WebServer::InstallRoutes() {
    httplib::Server& s = *http_;

    s.Get("/getdate.php", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        SecurityHeaders(res);
        res.set_content(FormatServerDate(config_.now()), "text/plain; charset=utf-8");
    });

    s.Get("/remote-config.json", [this](const httplib::Request&, httplib::Response& res) {
        const std::filesystem::path file = config_.dataDir / kRemoteConfigFile;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            // No file means no overrides: the game's built-in tuning applies.
            Json(res, 200, json::object());
            return;
        }
        const auto size = std::filesystem::file_size(file, ec);
        if (ec || size > kMaxRemoteConfigBytes) {
            JsonError(res, 500, "the tuning file cannot be served");
            if (log_) log_->Write("error: " + file.string() + (ec ? " unreadable: " + ec.message() : " is larger than 64 KB"));
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        json values = json::parse(text.str(), nullptr, false);
        if (!in || !values.is_object()) {
            // Serving a broken file would make every game fall back to its cache; say so here instead.
            JsonError(res, 500, "the tuning file is not a JSON object");
            if (log_) log_->Write("error: " + file.string() + " is not a JSON object; fix it, players keep their cached values");
            return;
        }
        Json(res, 200, values);
    });

    s.Get("/", [](const httplib::Request&, httplib::Response& res) { Html(res, 200, HomePage()); });
    s.Get(StaticFiles(config_.webDir, "/play").pattern(), [files = StaticFiles(config_.webDir, "/play")](const httplib::Request& req, httplib::Response& res) { files.Serve(req, res); });
    s.Get("/privacy-policy/", [](const httplib::Request&, httplib::Response& res) { Html(res, 200, PrivacyPolicyPage()); });
    if (config_.events) {
        InstallAnalyticsRoutes(s, config_, log_);
    } else {
        s.Get("/personal-data/", [](const httplib::Request&, httplib::Response& res) { Html(res, 200, PersonalDataPage()); });
    }
    for (const char* page : {"/privacy-policy", "/feedback", "/personal-data"}) {
        s.Get(page, [page](const httplib::Request&, httplib::Response& res) { res.set_redirect(std::string(page) + "/", 301); });
    }
    s.Get("/feedback/", [](const httplib::Request&, httplib::Response& res) { Html(res, 200, FeedbackPage()); });
    s.Post("/feedback/", [this](const httplib::Request& req, httplib::Response& res) {
        if (!HasContentType(req, "application/x-www-form-urlencoded")) {
            Html(res, 415, FeedbackPage("Please send the message from the form on this page."));
            return;
        }
        const std::string message = Trimmed(req.get_param_value("message"));
        const std::string contact = Trimmed(req.get_param_value("contact"));
        std::size_t messageChars = 0;
        std::size_t contactChars = 0;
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
            if (log_) log_->Write("error: feedback not stored: " + why);
            Html(res, 500, FeedbackPage("Your message could not be stored just now. Please try again later.", message, contact));
            return;
        }
        // Sent from the player's own page, the message is listed (and erased) with the rest of their data.
        if (config_.events && req.has_param("session")) {
            TieFeedbackToPlayer(*config_.events, req.get_param_value("session"), id, config_.now());
        }
        Html(res, 200, FeedbackThanksPage());
    });

    s.Post(R"(/leaderboards/([^/]+)/scores)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string board = req.matches[1];
        if (!IsBoardId(board)) return JsonError(res, 400, "the leaderboard name must be 1 to 64 letters, digits, '_', '-' or '.'");
        if (!HasContentType(req, "application/json")) return JsonError(res, 415, "send the score as application/json");
        const json body = json::parse(req.body, nullptr, false);
        if (!body.is_object()) return JsonError(res, 400, "the body is not a JSON object");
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
        if (!body.contains("score") || !body["score"].is_number_integer() ||
            (body["score"].is_number_unsigned() ? body["score"].get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxScore)
                                                : (body["score"].get<std::int64_t>() < 0))) {
            return JsonError(res, 400, "score must be a whole number from 0 to 9007199254740991");
        }
        const std::int64_t score = body["score"].get<std::int64_t>();
        const PostOutcome outcome = store_.PostScore(board, playerId, secret, name, score);
        switch (outcome.kind) {
            case PostOutcome::Kind::Stored:
            case PostOutcome::Kind::Kept:
                return Json(res, 200, {{"stored", outcome.kind == PostOutcome::Kind::Stored}, {"best", outcome.best}, {"rank", outcome.rank}});
            case PostOutcome::Kind::WrongSecret:
                return JsonError(res, 403, "this player identifier belongs to another secret");
            case PostOutcome::Kind::Failed:
                if (log_) log_->Write("error: score not stored: " + outcome.error);
                return JsonError(res, 500, "the score could not be stored just now");
        }
    });

    s.Get(R"(/leaderboards/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string board = req.matches[1];
        if (!IsBoardId(board)) return JsonError(res, 400, "the leaderboard name must be 1 to 64 letters, digits, '_', '-' or '.'");
        int limit = kTopEntries;
        if (req.has_param("limit")) {
            const std::string text = req.get_param_value("limit");
            int value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kTopEntries) {
                return JsonError(res, 400, "limit must be a whole number from 1 to 100");
            }
            limit = value;
        }
        std::vector<RankedScore> top;
        std::string why;
        if (!store_.Top(board, limit, top, why)) {
            if (log_) log_->Write("error: leaderboard not read: " + why);
            return JsonError(res, 500, "the leaderboard could not be read just now");
        }
        json entries = json::array();
        for (const RankedScore& e : top) entries.push_back(EntryJson(e));
        json answer = {{"board", board}, {"entries", std::move(entries)}};
        if (req.has_param("player")) {
            const std::string playerId = req.get_param_value("player");
            if (!IsLowerHex(playerId, 32)) return JsonError(res, 400, "player must be 32 lower-case hexadecimal characters");
            std::optional<RankedScore> player;
            if (!store_.Player(board, playerId, player, why)) {
                if (log_) log_->Write("error: leaderboard not read: " + why);
                return JsonError(res, 500, "the leaderboard could not be read just now");
            }
            answer["player"] = player ? EntryJson(*player) : json(nullptr);
        }
        Json(res, 200, answer);
    });

    // Everything that found no route or was refused before one ran (413, 400) gets a body that says so,
    // in the form its caller reads.
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (IsApiPath(req.path)) {
            JsonError(res, res.status, res.status == 404 ? "no such leaderboard address" : StatusDetail(res.status));
        } else {
            Html(res, res.status, ErrorPage(res.status, StatusTitle(res.status), StatusDetail(res.status)));
        }
    });
    s.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        std::string what = "unknown";
        try {
            if (e) std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
        if (log_) log_->Write("error: a request failed: " + WithoutControls(what));
        res.status = 500;
        res.body.clear();
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!log_) return;
        log_->Write(UtcStamp(config_.now()) + " " + WithoutControls(req.method) + " " + WithoutControls(req.path) + " " +
                    std::to_string(res.status) + " " + std::to_string(res.body.size()));
    });
}

}  // namespace server
