/*
 * Asks the web server for the date and turns its text into a date value. OnCreate builds the
 * address, GetTime starts a routine that sends the request and waits, and TakeReply logs, checks
 * and stores the answer. The flag _wasTimeRetrieved tells whether the last fetch succeeded; a
 * failed one leaves the date and time of an earlier success in place, so callers must read the
 * flag before the values.
 */
#include "game/data/TimeManager.h"

#include <charconv>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/Printable.h"
#include "engine/routine/Time.h"
#include "platform/BuildSettings.h"
#include "platform/HttpClient.h"
#include "platform/Services.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Digits only: no sign, no fraction, nothing that overflows.
bool ParseNumber(std::string_view text, int& value) {
    text = Trim(text);
    // Nine digits give at most 999999999, which fits a 32-bit int, so the conversion below cannot
    // overflow and its result needs no check.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

// Splits `text` at `separator` into exactly three numbers; with `ignoreRest`, a fourth separator
// ends the third number and whatever follows it is dropped.
bool ParseThree(std::string_view text, char separator, bool ignoreRest, int (&numbers)[3]) {
    for (int i = 0; i < 3; ++i) {
        // For "12-17-2026" the passes take "12", "17" and "2026", and the third finds no
        // separator, so its piece is the whole remaining text.
        const std::size_t cut = text.find(separator);
        std::string_view piece = text.substr(0, cut);
        if (i < 2 && cut == std::string_view::npos) return false;
        // A fourth part makes a date invalid, while a time such as 16:05:09:123 passes with
        // ignoreRest and keeps 9 as its seconds.
        if (i == 2 && cut != std::string_view::npos && !ignoreRest) return false;
        if (!ParseNumber(piece, numbers[i])) return false;
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
    return true;
}

// What the log shows of a reply: short and on one line whatever the server sent.
std::string Printable(std::string_view text) {
    constexpr std::size_t kShown = 64;
    // One cut-off reply shows 64 characters' worth of text and then "...", so a long error page
    // cannot flood the log.
    return engine::Printable(text.substr(0, kShown)) + (text.size() > kShown ? "..." : "");
}

std::string FormatDateTime(const nrbf::DateTime& d) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;
    d.ToCivil(year, month, day, hour, minute, second, fraction);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

}  // namespace

bool ParseServerDateReply(std::string_view body, ServerDateReply& out, std::string& why) {
    const std::size_t slash = body.find('/');
    if (slash == std::string_view::npos) {
        why = "no \"/\" between the date and the time";
        return false;
    }
    const std::string_view datePart = body.substr(0, slash);
    std::string_view timePart = body.substr(slash + 1);
    // Without a second "/" the find gives npos and substr keeps the whole time part.
    timePart = timePart.substr(0, timePart.find('/'));
    int date[3] = {};
    int time[3] = {};
    if (!ParseThree(datePart, '-', false, date)) {
        why = "the date is not three numbers month-day-year";
        return false;
    }
    if (!ParseThree(timePart, ':', true, time)) {
        why = "the time is not three numbers hour:minute:second";
        return false;
    }
    // The numbers arrive as month, day, year, while FromCivil takes the year first, hence the
    // index order 2, 0, 1. The clock ranges are tested here; a day that the month does not have is
    // left to FromCivil.
    if (time[0] > 23 || time[1] > 59 || time[2] > 59 ||
        !nrbf::DateTime::FromCivil(date[2], date[0], date[1], time[0], time[1], time[2], out.dateTime)) {
        why = "no such date or time";
        return false;
    }
    // Both texts are stored as the server sent them, with any whitespace, and only once the whole
    // reply has been accepted.
    out.datePart.assign(datePart);
    out.timePart.assign(timePart);
    return true;
}

void TimeManager::OnCreate() {
    const platform::BuildSettings* settings = platform::Services::Current().settings;
    // An empty address stands for "no server" and makes GetTimeRoutine end before it sends
    // anything.
    _url = settings ? settings->ServerUrl(kPath) : std::string();
}

engine::RoutineHandle TimeManager::GetTime() { return StartRoutine(GetTimeRoutine()); }

engine::Routine TimeManager::GetTimeRoutine() {
    // Cleared before anything can fail, so an earlier success is not taken for the result of this
    // fetch.
    _wasTimeRetrieved = false;
    engine::Log::Info("==> step 1. Getting info from internet now!");
    platform::HttpClient* http = platform::Services::Current().http;
    if (!http || _url.empty()) {
        engine::Log::Info("Server time not retrieved");
        engine::Log::Info(_url.empty() ? "No web server is set for this build" : "No web client in this run");
        co_return;
    }
    platform::HttpGetOptions options;
    options.timeout = std::chrono::milliseconds(static_cast<int>(kTimeoutSeconds * 1000));
    options.maxBodyBytes = kMaxReplyBytes;
    platform::HttpRequest request = http->Get(_url, options);
    // The web client keeps its own time-out on the real clock; this one keeps the game's clock honest
    // too, so a start-up never waits longer than the time-out on either.
    const double deadline = engine::Time::unscaledTime() + kTimeoutSeconds;
    // The lambda may hold the request by reference because the request lives in the routine's own
    // frame, which outlasts the wait.
    co_await engine::Until([&request, deadline] { return request.IsDone() || engine::Time::unscaledTime() >= deadline; });
    // The order of the tests matters: the response is looked at only once the request is done,
    // since the wait may also have ended by the deadline.
    if (!request.IsDone() || request.Response().networkError) {
        engine::Log::Info("Server time not retrieved");
        engine::Log::Info("Server date request failed: " +
                          (request.IsDone() ? request.Response().error : std::string("no answer within 2 seconds")));
        co_return;  // dropping the handle releases the request, finished or not
    }
    TakeReply(request.Response().body, request.Response().status);
}

void TimeManager::TakeReply(std::string body, long status) {
    engine::Log::Info("==> step 2. Got the info from internet!");
    // The raw body is kept even when the reply is then refused.
    _timeData = std::move(body);
    const std::size_t slash = _timeData.find('/');
    engine::Log::Info("The date is : " + Printable(std::string_view(_timeData).substr(0, slash)));
    engine::Log::Info("The time is : " +
                      Printable(slash == std::string::npos ? std::string_view() : std::string_view(_timeData).substr(slash + 1)));
    if (status < 200 || status >= 300) {
        engine::Log::Warning("Server date refused: the server answered with status " + std::to_string(status));
        return;
    }
    // Parsing goes into a local reply, so a refused one leaves the stored date, its texts and the
    // flag untouched.
    ServerDateReply reply;
    std::string why;
    if (!ParseServerDateReply(_timeData, reply, why)) {
        engine::Log::Warning("Server date refused: " + why + " in \"" + Printable(_timeData) + "\"");
        return;
    }
    _currentDateTime = reply.dateTime;
    engine::Log::Info(FormatDateTime(_currentDateTime));
    _currentDate = std::move(reply.datePart);
    _currentTime = std::move(reply.timePart);
    _wasTimeRetrieved = true;
}
