/*
 * Lets a player see, download and erase what the store holds under their identifier.
 * RequestPersonalDataAccess checks the identity and issues an access token, OpenPersonalDataPage
 * redeems that token and issues a session token, and the page's forms send the session back to the
 * download, erase and feedback handlers. Each handler looks the player up from its token and takes
 * no identifier from the form, so a request reaches just the data of the player its token was
 * issued for. All state, tokens included, lives in the EventStore; refusals and store failures
 * come back as complete answers.
 */
#include "server/PersonalData.h"

#include <ctime>

#include "server/EventStore.h"
#include "server/Limits.h"
#include "server/Pages.h"

namespace server {
namespace {

using nlohmann::json;

// Takes seconds since 1970 and drops the odd seconds: 90061 gives "1970-01-02 01:01 UTC". gmtime_r
// fills the local struct instead of a shared one, so requests on several threads do not overwrite
// each other's result. Years count from 1900 and months from 0 in std::tm, hence the two
// additions.
std::string Utc(std::int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d UTC", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min);
    return text;
}

// Takes plain text: the detail is escaped here and the title inside Page. Each refusal ends with
// the way back in, because a new token has to come from the game.
PageAnswer Refused(int status, std::string_view title, std::string_view detail) {
    PageAnswer a;
    a.status = status;
    a.body = Page(title, "<p>" + HtmlEscape(detail) +
                             "</p>\n<p>Open the page again from the game: <strong>Settings</strong>, <strong>Privacy</strong>, "
                             "<strong>No thanks</strong>.</p>");
    return a;
}

// The player gets a general text with status 500, while the store's own reason goes into logLine
// alone and stays out of the page.
PageAnswer StoreFailed(const std::string& why) {
    PageAnswer a = Refused(500, "Not available just now", "The server could not read its store. Please try again later.");
    a.logLine = "error: personal data: " + why;
    return a;
}

// Each form on the page carries the token in a hidden field, so it travels in the body of a POST
// and not in the address.
std::string HiddenSession(std::string_view session) {
    return "<input type=\"hidden\" name=\"session\" value=\"" + HtmlEscape(session) + "\">";
}

// Builds the download. An empty firstSeen becomes null rather than an empty string.
json HeldJson(std::string_view playerId, const EventStore::Held& held) {
    json scores = json::array();
    for (const auto& s : held.scores) scores.push_back({{"board", s.board}, {"name", s.name}, {"score", s.score}});
    json events = json::array();
    for (const auto& e : held.events) {
        // The parameters are stored as JSON text and parsed here, so they nest as values in the
        // download instead of appearing as one quoted string.
        events.push_back({{"uid", e.uid}, {"time", Utc(e.at)}, {"event", e.name}, {"params", json::parse(e.params, nullptr, false)}});
    }
    json feedback = json::array();
    for (const auto& f : held.feedback) feedback.push_back({{"received", f.received}, {"message", f.message}, {"contact", f.contact}});
    return {{"playerId", playerId},
            {"firstSeen", held.firstSeen.empty() ? json(nullptr) : json(held.firstSeen)},
            {"scores", std::move(scores)},
            {"feedback", std::move(feedback)},
            {"eventCounts", held.eventCounts},
            {"eventsDroppedOnTheDevice", held.droppedReported},
            {"events", std::move(events)}};
}

// Builds the visible listing. Names, messages and event parameters come from outside, so each goes
// through HtmlEscape before it joins the markup.
std::string HeldHtml(std::string_view playerId, const EventStore::Held& held) {
    std::string b = "<p>Your game's identifier: <code>" + HtmlEscape(playerId) + "</code></p>\n";
    if (held.Empty()) {
        b += "<p><strong>This server holds nothing for this identifier.</strong></p>\n";
        return b;
    }
    if (!held.firstSeen.empty()) b += "<p>First stored: " + HtmlEscape(held.firstSeen) + "</p>\n";
    b += "<h2>Leaderboard entries (" + std::to_string(held.scores.size()) + ")</h2>\n";
    if (held.scores.empty()) {
        b += "<p>None.</p>\n";
    } else {
        b += "<table><tr><th>Board</th><th>Name</th><th>Best score</th></tr>\n";
        for (const auto& s : held.scores) {
            b += "<tr><td>" + HtmlEscape(s.board) + "</td><td>" + HtmlEscape(s.name) + "</td><td>" + std::to_string(s.score) + "</td></tr>\n";
        }
        b += "</table>\n";
    }
    b += "<h2>Feedback messages (" + std::to_string(held.feedback.size()) + ")</h2>\n";
    if (held.feedback.empty()) {
        b += "<p>None tied to this identifier.</p>\n";
    } else {
        for (const auto& f : held.feedback) {
            b += "<p><strong>" + HtmlEscape(f.received) + "</strong>: " + HtmlEscape(f.message) + "</p>\n";
        }
    }
    b += "<h2>Game events (" + std::to_string(held.events.size()) + ")</h2>\n";
    if (held.events.empty()) {
        b += "<p>None.</p>\n";
    } else {
        // front and back are valid because this branch has at least one event. The range, and the
        // "latest" rows below, rely on Holdings returning the events oldest first.
        b += "<p>From " + HtmlEscape(Utc(held.events.front().at)) + " to " + HtmlEscape(Utc(held.events.back().at)) + ".</p>\n";
        b += "<table><tr><th>Event</th><th>Count</th></tr>\n";
        for (const auto& [name, n] : held.eventCounts) {
            b += "<tr><td>" + HtmlEscape(name) + "</td><td>" + std::to_string(n) + "</td></tr>\n";
        }
        b += "</table>\n";
        constexpr std::size_t kShown = 50;
        b += "<p class=\"hint\">The latest " + std::to_string(std::min(kShown, held.events.size())) +
             " (the download has every one):</p>\n<table><tr><th>Time</th><th>Event</th><th>Details</th></tr>\n";
        // Walks backwards from the newest event and stops after kShown rows. With 120 events i
        // runs from 119 down to 70, which is 50 rows; with 12 it runs from 11 to 0. The test i-- >
        // 0 compares before it decrements, so the body never sees an unsigned index that has
        // wrapped.
        for (std::size_t i = held.events.size(); i-- > 0 && held.events.size() - i <= kShown;) {
            const auto& e = held.events[i];
            b += "<tr><td>" + HtmlEscape(Utc(e.at)) + "</td><td>" + HtmlEscape(e.name) + "</td><td><code>" + HtmlEscape(e.params) +
                 "</code></td></tr>\n";
        }
        b += "</table>\n";
    }
    if (held.droppedReported > 0) {
        b += "<p class=\"hint\">Your device also reported " + std::to_string(held.droppedReported) +
             " events it dropped for lack of room; only that number is stored.</p>\n";
    }
    return b;
}

}  // namespace

// The checks run from cheap to costly: media type (415), JSON shape and identity fields (400),
// then the secret in the store (403). A token is issued after all of them have passed.
ApiAnswer RequestPersonalDataAccess(EventStore& store, std::string_view contentType, std::string_view body, std::int64_t now) {
    const auto refuse = Refusal;
    if (!HasMediaType(contentType, "application/json")) return refuse(415, "send the identity as application/json");
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so ends in the same 400 as a valid array or number.
    const json request = json::parse(body, nullptr, false);
    if (!request.is_object()) return refuse(400, "the body is not a JSON object");
    std::string playerId, secret;
    if (const std::string why = ReadIdentity(request, playerId, secret); !why.empty()) return refuse(400, why);
    std::string error;
    switch (store.CheckSecret(playerId, secret, error)) {
        case EventStore::Proof::WrongSecret:
            return refuse(403, "this player identifier belongs to another secret");
        case EventStore::Proof::Failed: {
            ApiAnswer a = refuse(500, "the store cannot be read just now");
            a.logLine = "error: personal-data access: " + error;
            return a;
        }
        case EventStore::Proof::Matches:
        case EventStore::Proof::Unknown:
            // An identifier the server never saw gets its page too: it says that nothing is held.
            break;
    }
    std::string token;
    // The purpose "access" must be the same word that OpenPersonalDataPage redeems with; the
    // buttons' tokens use "session".
    if (!store.IssueToken(playerId, "access", now, kAccessTokenSeconds, token, error)) {
        ApiAnswer a = refuse(500, "the store cannot be written just now");
        a.logLine = "error: personal-data access: " + error;
        return a;
    }
    return {200, json{{"access", token}, {"expiresIn", kAccessTokenSeconds}}, 0, {}};
}

// A visit without a token gets the instructions with status 200. A token is used up by opening the
// page, so reloading the same address gives the 403 below.
PageAnswer OpenPersonalDataPage(EventStore& store, std::string_view accessToken, std::int64_t now) {
    if (accessToken.empty()) {
        PageAnswer a;
        a.body = PersonalDataPage();
        return a;
    }
    // Text that is not 64 lowercase hex digits is turned away before the store is asked. The last
    // argument is true here, for a link that works once, and false where a session is redeemed,
    // since its buttons may be pressed repeatedly.
    const auto playerId = IsLowerHexText(accessToken, 64) ? store.RedeemToken(accessToken, "access", now, true) : std::nullopt;
    if (!playerId) return Refused(403, "This link has expired", "The link to this page works once, for ten minutes, and this one is spent.");
    EventStore::Held held;
    std::string error;
    // The data is read before the session is issued, so a failed read leaves no unused session
    // behind. The access token is spent by now, which is why the failure page sends the player
    // back to the game.
    if (!store.Holdings(*playerId, held, error)) return StoreFailed(error);
    std::string session;
    if (!store.IssueToken(*playerId, "session", now, kSessionSeconds, session, error)) return StoreFailed(error);
    std::string body = HeldHtml(*playerId, held);
    body += "<form method=\"post\" action=\"/personal-data/download\">" + HiddenSession(session) +
            "<button type=\"submit\">Download as JSON</button></form>\n";
    // The erase form appears when there is something to erase; the download and feedback forms are
    // offered either way.
    if (!held.Empty()) {
        body += "<h2>Erase</h2>\n<form method=\"post\" action=\"/personal-data/erase\">" + HiddenSession(session) +
                "<label><input type=\"checkbox\" name=\"confirm\" value=\"yes\" required> Erase everything listed here, "
                "from every leaderboard too. This cannot be undone.</label>"
                "<button type=\"submit\">Erase my data</button></form>\n"
                "<p class=\"hint\">While the game has your consent it sends new events after the next round; answer "
                "<strong>No thanks</strong> under Settings, Privacy, to stop that.</p>\n";
    }
    body += "<h2>Send feedback as this player</h2>\n<form method=\"post\" action=\"/feedback/\">" + HiddenSession(session) +
            "<label for=\"message\">Your message</label><textarea id=\"message\" name=\"message\" required maxlength=\"" +
            std::to_string(kMaxFeedbackChars) + "\"></textarea>"
            "<button type=\"submit\">Send</button></form>\n"
            "<p class=\"hint\">A message sent here is listed on this page and erased with the rest. Messages sent from the "
            "ordinary <a href=\"/feedback/\">feedback page</a> carry no identifier, so they cannot be shown here; to have one "
            "removed, say so there.</p>\n";
    // Written out by hand, as in the two expiry refusals below; it has to agree with
    // kSessionSeconds, 30 * 60.
    body += "<p class=\"hint\">These buttons work for 30 minutes.</p>";
    PageAnswer a;
    a.body = Page("Your data", body);
    return a;
}

PageAnswer DownloadPersonalData(EventStore& store, std::string_view session, std::int64_t now) {
    const auto playerId = IsLowerHexText(session, 64) ? store.RedeemToken(session, "session", now, false) : std::nullopt;
    if (!playerId) return Refused(403, "This page has expired", "Its buttons work for 30 minutes after the game opened it.");
    EventStore::Held held;
    std::string error;
    if (!store.Holdings(*playerId, held, error)) return StoreFailed(error);
    PageAnswer a;
    a.contentType = "application/json";
    // Names and messages may hold bytes that are not valid UTF-8. The default error handler would
    // throw on them; replace writes the substitution character instead, so the download still
    // succeeds.
    a.body = HeldJson(*playerId, held).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    // Makes the browser save the answer under this name instead of showing it.
    a.headers.push_back({"Content-Disposition", "attachment; filename=\"flapstrike-personal-data.json\""});
    return a;
}

// The message must already be stored, since its id is needed here. With a dead or malformed
// session the result is false and the store's TieFeedback is not called.
bool TieFeedbackToPlayer(EventStore& store, std::string_view session, std::int64_t feedbackId, std::int64_t now) {
    const auto playerId = IsLowerHexText(session, 64) ? store.RedeemToken(session, "session", now, false) : std::nullopt;
    return playerId && store.TieFeedback(*playerId, feedbackId);
}

// The session is checked before the confirmation, and without the confirmation nothing is changed.
// The form's checkbox is marked required, but only the browser enforces that, so the flag is
// tested here too.
PageAnswer ErasePersonalData(EventStore& store, std::string_view session, bool confirmed, std::int64_t now) {
    const auto playerId = IsLowerHexText(session, 64) ? store.RedeemToken(session, "session", now, false) : std::nullopt;
    if (!playerId) return Refused(403, "This page has expired", "Its buttons work for 30 minutes after the game opened it.");
    if (!confirmed) {
        PageAnswer a = Refused(400, "Nothing was erased", "Tick the box to confirm, then press the button again.");
        return a;
    }
    std::string error;
    if (!store.Erase(*playerId, error)) return StoreFailed(error);
    // The answer is what the store holds now, not what it was asked to do.
    EventStore::Held held;
    if (!store.Holdings(*playerId, held, error)) return StoreFailed(error);
    // Anything still held after a successful Erase is reported as a failure and logged with the
    // identifier, so the page below is sent only when the second read found nothing.
    if (!held.Empty()) return StoreFailed("data left after erasing " + *playerId);
    PageAnswer a;
    a.body = Page("Erased", "<p>Everything this server held for <code>" + HtmlEscape(*playerId) +
                                "</code> is erased: leaderboard entries on every board, game events and counts.</p>\n"
                                "<p><strong>The server now holds nothing for this identifier.</strong></p>");
    return a;
}

}  // namespace server
