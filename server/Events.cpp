/*
 * Checks the events a game device posts and works out which daily figures each event adds to.
 * PostEvents is the way in for a request: it tests the media type, the JSON body, the identity and
 * the batch size, runs each event through ValidateEvent, and hands the ones that pass to the store
 * in a single call. ValidateEvent goes by the fixed table of event kinds, so a new event or
 * parameter needs an entry there first. Contributions takes a name and its parameters and turns
 * them into metric, bucket and amount rows. Nothing changeable is shared between calls; the tables
 * are built once and then only read.
 */
#include "server/Events.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "server/EventStore.h"

namespace server {
namespace {

using nlohmann::json;

enum class Type { Whole, Text };

// Both ends of the range are allowed values. Unused slots in `choices` are null, so whoever walks
// the array must skip them.
struct Param {
    const char* name;
    Type type;
    std::int64_t min = 0;  // whole numbers: the range; text: one of `choices`
    std::int64_t max = 0;
    std::array<const char*, 4> choices{};
};

struct Kind {
    const char* name;
    std::vector<Param> params;  // every one optional: older builds of the game send fewer
};

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMaxScore = 1'000'000'000;
// Limits the part after the prefix, not the whole event name.
constexpr std::size_t kMaxSkinNameChars = 64;
constexpr const char* kSkinPrefix = "PurchasedSkin";

// The game's events, each with the parameters it may carry. Anything else is refused, so the
// store holds only what the privacy policy says it does.
const std::vector<Kind>& Kinds() {
    // Built on the first call and never changed afterwards, which is what lets FindKind hand out
    // pointers into it.
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> k;
        k.push_back({"GameTime",
                     {{"gameTime", Type::Whole, 0, 7 * kDay},
                      {"score", Type::Whole, 0, kMaxScore},
                      {"kills", Type::Whole, 0, 1'000'000},
                      {"cause", Type::Text, 0, 0, {"arrow", "ground", "archer", "none"}}}});
        // These carry no parameters: with an empty list, any key under "params" gets the event
        // refused, while an absent or empty "params" passes.
        for (const char* n : {"RoundsPlayed1", "RoundsPlayed5", "RoundsPlayed10", "RoundsPlayed20", "RoundsPlayed30",
                              "RoundsPlayed40", "RoundsPlayed50", "HighScoreAbove800", "HighScoreAbove500", "HighScoreAbove200",
                              "HighScoreLessThan200", "AdContinue", "CoinContinue", "AdCoins", "ContinueOffered"}) {
            k.push_back({n, {}});
        }
        k.push_back({"NewHighScore", {{"highScore", Type::Whole, 0, kMaxScore}}});
        k.push_back({"ContinuePaid", {{"with", Type::Text, 0, 0, {"video", "coins"}}}});
        k.push_back({"DailyRewardClaimed", {{"day", Type::Whole, 1, 5}}});
        return k;
    }();
    return kinds;
}

// Compares plain ASCII ranges, so the result does not depend on the locale. An empty name fails,
// which makes the bare prefix an unknown event.
bool IsSkinName(std::string_view s) {
    if (s.empty() || s.size() > kMaxSkinNameChars) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Exact names win; after that, the prefix with a well-formed skin name behind it matches one
// shared kind without parameters. "PurchasedSkinRed_2" is found, "PurchasedSkin" and
// "PurchasedSkin-x" give null. The pointer refers to static data and stays valid.
const Kind* FindKind(std::string_view name) {
    static const Kind kSkin{kSkinPrefix, {}};
    for (const Kind& k : Kinds()) {
        if (name == k.name) return &k;
    }
    if (name.substr(0, std::string_view(kSkinPrefix).size()) == kSkinPrefix &&
        IsSkinName(name.substr(std::string_view(kSkinPrefix).size()))) {
        return &kSkin;
    }
    return nullptr;
}

// "2027-01-02T20:31:04.123Z" (the milliseconds optional) as seconds since 1970, or false.
bool ParseUtc(std::string_view text, std::int64_t& out) {
    // 20 characters is the form without a fraction, 24 the form with three digits of milliseconds.
    if (text.size() < 20 || text.size() > 24 || text.back() != 'Z') return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail[8] = {};
    const std::string copy(text);
    // The copy gives sscanf the terminating zero a string_view need not have. %7s fills at most
    // seven of the eight bytes in `tail`, leaving one for the terminator. The fraction is not
    // used: the result is in whole seconds.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &y, &mo, &d, &h, &mi, &s, tail) < 7) return false;
    // Second 60 is let through for leap seconds; timegm carries it over into the next minute.
    if (y < 2000 || y > 2999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // timegm reads the fields as UTC; mktime would shift the result by the server's own time zone.
    out = static_cast<std::int64_t>(timegm(&t));
    return true;
}

}  // namespace

// Upper-case digits are refused, so one identifier cannot arrive in two spellings.
bool IsLowerHexText(std::string_view s, std::size_t length) {
    if (s.size() != length) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The character after the type must end it: "application/json; charset=utf-8" passes,
// "application/jsonp" does not. The length is compared before that character is read, so an exact
// match never indexes past the end. Letter case matters.
bool HasMediaType(std::string_view value, std::string_view type) {
    return value.substr(0, type.size()) == type &&
           (value.size() == type.size() || value[type.size()] == ';' || value[type.size()] == ' ');
}

// A bucket is named by its lower edge: single seconds below 600, steps of ten below 3600, then one
// bucket for the rest. So 599 stays 599, 754 becomes 750 and 4000 becomes 3600. This keeps the
// number of distinct buckets bounded.
std::int64_t SurvivalBucket(std::int64_t seconds) {
    if (seconds < 600) return std::max<std::int64_t>(seconds, 0);
    if (seconds < 3600) return seconds / 10 * 10;
    return 3600;
}

// The steps widen with the score: 299 stays 299, 1234 becomes 1230, 12345 becomes 12300, and
// everything from 30000 up shares one bucket. Integer division does the rounding down.
std::int64_t ScoreBucket(std::int64_t score) {
    if (score < 300) return std::max<std::int64_t>(score, 0);
    if (score < 3000) return score / 10 * 10;
    if (score < 30000) return score / 100 * 100;
    return 30000;
}

// Returns an empty string when the event is good, otherwise the reason. `out` is filled along the
// way, so after a refusal it may be half written and must not be used.
std::string ValidateEvent(const json& e, std::int64_t now, std::int64_t retentionDays, ValidEvent& out) {
    if (!e.is_object()) return "an event is not a JSON object";
    for (const auto& [key, value] : e.items()) {
        if (key != "uid" && key != "time" && key != "event" && key != "params") return "unknown field \"" + key.substr(0, 32) + "\"";
    }
    if (!e.contains("uid") || !e["uid"].is_string() || !IsLowerHexText(e["uid"].get<std::string>(), 16)) {
        return "uid must be 16 lower-case hexadecimal characters";
    }
    out.uid = e["uid"].get<std::string>();
    if (!e.contains("event") || !e["event"].is_string()) return "event must be a name";
    out.name = e["event"].get<std::string>();
    const Kind* kind = FindKind(out.name);
    if (!kind) return "unknown event \"" + out.name.substr(0, 80) + "\"";
    // Rebuilt from checked values instead of copying what was sent; an event without parameters is
    // kept as "{}".
    json params = json::object();
    if (e.contains("params")) {
        if (!e["params"].is_object()) return "params must be an object";
        for (const auto& [key, value] : e["params"].items()) {
            const auto p = std::find_if(kind->params.begin(), kind->params.end(), [&key](const Param& candidate) { return key == candidate.name; });
            if (p == kind->params.end()) return out.name + " has no parameter \"" + key.substr(0, 32) + "\"";
            if (p->type == Type::Whole) {
                // A number written with a fraction, even 5.0, is held as floating point and fails
                // here.
                if (!value.is_number_integer()) return std::string(p->name) + " must be a whole number";
                // An unsigned value beyond the signed range would turn negative when read as
                // int64: 18446744073709551615 reads as -1. It is therefore compared unsigned
                // first, which relies on `max` never being negative.
                const bool tooBig = value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(p->max);
                if (tooBig || value.get<std::int64_t>() < p->min || value.get<std::int64_t>() > p->max) {
                    return std::string(p->name) + " must be from " + std::to_string(p->min) + " to " + std::to_string(p->max);
                }
                params[key] = value.get<std::int64_t>();
            } else {
                if (!value.is_string()) return std::string(p->name) + " must be text";
                const std::string text = value.get<std::string>();
                // The test for null comes first because comparing a string with a null pointer is
                // undefined.
                if (std::none_of(p->choices.begin(), p->choices.end(), [&text](const char* c) { return c && text == c; })) {
                    return std::string(p->name) + " is not one of the known values";
                }
                params[key] = text;
            }
        }
    }
    out.params = params.dump();
    // The arrival time stands unless the device sent a time inside the window: at most 600 seconds
    // ahead of `now` and less than `retentionDays` days old. A malformed time refuses the event;
    // one outside the window does not.
    out.at = now;
    if (e.contains("time")) {
        std::int64_t at = 0;
        if (!e["time"].is_string() || !ParseUtc(e["time"].get<std::string>(), at)) return "time must be an ISO 8601 UTC time";
        // A device's clock may be wrong; an event from the future or from before the kept period
        // counts as arriving now rather than being lost or landing where no one looks.
        if (at <= now + 600 && at > now - retentionDays * kDay) out.at = at;
    }
    return {};
}

// Appends to `out` without clearing it. A GameTime with gameTime 754, score 1234 and cause "arrow"
// gives nine rows, among them survival bucket 750 with 1, survival_sum with 754, score bucket 1230
// with 1 and score_sum with 1234.
void Contributions(std::string_view name, const json& params, std::vector<Contribution>& out) {
    out.push_back({"event", std::string(name), 1});
    // Leaves `v` alone and returns false when the value is missing or of another type. The
    // contains test must come first, since [] on a const object is undefined for a missing key.
    auto whole = [&params](const char* key, std::int64_t& v) {
        if (!params.is_object() || !params.contains(key) || !params[key].is_number_integer()) return false;
        v = params[key].get<std::int64_t>();
        return true;
    };
    auto text = [&params](const char* key) {
        return params.is_object() && params.contains(key) && params[key].is_string() ? params[key].get<std::string>() : std::string();
    };
    std::int64_t v = 0;
    if (name == "GameTime") {
        out.push_back({"rounds", "", 1});
        // The buckets round, so the exact sum is kept beside them. Its own round count is needed
        // because gameTime is optional: a mean divided by "rounds" would come out too low whenever
        // some rounds lack it.
        if (whole("gameTime", v)) {
            out.push_back({"survival", std::to_string(SurvivalBucket(v)), 1});
            out.push_back({"survival_sum", "", v});
            out.push_back({"survival_rounds", "", 1});
        }
        if (whole("score", v)) {
            out.push_back({"score", std::to_string(ScoreBucket(v)), 1});
            out.push_back({"score_sum", "", v});
            out.push_back({"score_rounds", "", 1});
        }
        const std::string cause = text("cause");
        // A round sent without a cause lands in "unknown", apart from "none", which is a value the
        // game itself may send.
        out.push_back({"cause", cause.empty() ? "unknown" : cause, 1});
    } else if (name == "ContinueOffered") {
        out.push_back({"continue", "shown", 1});
    } else if (name == "AdContinue" || name == "CoinContinue") {
        // Shown, taken and paid are buckets of one metric, so the stages can be compared; how the
        // player continued goes into a separate metric.
        out.push_back({"continue", "taken", 1});
        out.push_back({"continue_taken", name == "AdContinue" ? "video" : "coins", 1});
    } else if (name == "ContinuePaid") {
        out.push_back({"continue", "paid", 1});
        out.push_back({"continue_paid", text("with"), 1});
    } else if (name == "DailyRewardClaimed") {
        if (whole("day", v)) out.push_back({"daily_reward", std::to_string(v), 1});
    } else if (name.substr(0, std::string_view(kSkinPrefix).size()) == kSkinPrefix) {
        // The bucket is the name without its prefix: "PurchasedSkinRed" counts under "Red".
        out.push_back({"skin", std::string(name.substr(std::string_view(kSkinPrefix).size())), 1});
    }
}

ApiAnswer Refusal(int status, std::string why) { return ApiAnswer{status, json{{"error", std::move(why)}}, 0, {}}; }

// A missing or non-text field reads as empty and then fails the length check, so one message
// covers both. Only the form is checked here; whether the secret fits the player is for the store
// to say.
std::string ReadIdentity(const json& body, std::string& playerId, std::string& secret) {
    auto text = [&body](const char* key) {
        return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
    };
    playerId = text("playerId");
    secret = text("secret");
    if (!IsLowerHexText(playerId, 32)) return "playerId must be 32 lower-case hexadecimal characters";
    if (!IsLowerHexText(secret, 64)) return "secret must be 64 lower-case hexadecimal characters";
    return {};
}

// A fault in the request itself refuses the whole batch, while a fault in one event only puts that
// event on the `refused` list and the rest go on. The answer can thus be 200 with nothing stored.
ApiAnswer PostEvents(EventStore& store, std::string_view contentType, std::string_view body, std::int64_t now,
                     const EventLimits& limits) {
    const auto refuse = Refusal;
    if (!HasMediaType(contentType, "application/json")) return refuse(415, "send the events as application/json");
    // With exceptions switched off, broken JSON yields a discarded value, which is not an object
    // and so gets the 400 below.
    const json batch = json::parse(body, nullptr, false);
    if (!batch.is_object()) return refuse(400, "the body is not a JSON object");
    std::string playerId, secret;
    if (const std::string why = ReadIdentity(batch, playerId, secret); !why.empty()) return refuse(400, why);
    std::int64_t dropped = 0;
    if (batch.contains("dropped")) {
        // Negative and fractional numbers are not unsigned and are refused; the upper limit makes
        // the later read as int64 fit.
        if (!batch["dropped"].is_number_unsigned() || batch["dropped"].get<std::uint64_t>() > 1'000'000'000) {
            return refuse(400, "dropped must be a whole number from 0");
        }
        dropped = batch["dropped"].get<std::int64_t>();
    }
    if (!batch.contains("events") || !batch["events"].is_array()) return refuse(400, "events must be a list");
    if (batch["events"].size() > limits.maxEventsPerBatch) {
        return refuse(400, "at most " + std::to_string(limits.maxEventsPerBatch) + " events a batch");
    }
    std::vector<ValidEvent> valid;
    json refused = json::array();
    for (const json& e : batch["events"]) {
        ValidEvent v;
        const std::string why = ValidateEvent(e, now, limits.retentionDays, v);
        if (why.empty()) {
            valid.push_back(std::move(v));
        } else {
            refused.push_back({{"uid", e.is_object() && e.contains("uid") && e["uid"].is_string() ? e["uid"].get<std::string>().substr(0, 16) : ""},
                               {"reason", why}});
        }
    }
    // Called even when no event passed, so the identity and the dropped count still reach the
    // store.
    const EventStore::AddOutcome outcome = store.AddEvents(playerId, secret, valid, dropped, now, limits);
    switch (outcome.kind) {
        case EventStore::AddOutcome::Kind::Stored:
            return {200, json{{"stored", outcome.stored}, {"duplicates", outcome.duplicates}, {"refused", std::move(refused)}}, 0, {}};
        case EventStore::AddOutcome::Kind::WrongSecret:
            return refuse(403, "this player identifier belongs to another secret");
        case EventStore::AddOutcome::Kind::RateLimited: {
            ApiAnswer a = refuse(429, "too many events from this player this hour; send them later");
            a.retryAfterSeconds = outcome.retryAfterSeconds;
            return a;
        }
        // Leaves the switch instead of returning, so the 500 below is also the answer for any
        // outcome without a case.
        case EventStore::AddOutcome::Kind::Failed:
            break;
    }
    ApiAnswer failed = refuse(500, "the events could not be stored just now");
    // The store's own error text goes into the log line only; the device gets the general message.
    failed.logLine = "error: events not stored: " + outcome.error;
    return failed;
}

}  // namespace server
