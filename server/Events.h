#pragma once
// The game's analytics events on the server: what a batch may hold, what each event adds to the
// dashboard's daily figures, and the POST /events answer. Independent of the HTTP layer, so the
// route that serves it is a few lines.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class EventStore;

struct EventLimits {
    std::size_t maxEventsPerBatch = 200;
    // Per player and clock hour: a keen player makes a few hundred; a backlog of a full queue fits.
    std::int64_t eventsPerHour = 3000;
    std::int64_t batchesPerHour = 240;
    // Events older than this are not taken: they would be deleted at once.
    std::int64_t retentionDays = 400;
};

// One event as stored: `at` in seconds since 1970 (UTC), `params` a canonical JSON object.
struct ValidEvent {
    std::string uid;
    std::int64_t at = 0;
    std::string name;
    std::string params;
};

// Empty when `e` is an event of the game's own, with known parameters of the right types and
// sizes; else why not. A time the device cannot have meant (the future, before retention) becomes
// the arrival time `now`.
std::string ValidateEvent(const nlohmann::json& e, std::int64_t now, std::int64_t retentionDays, ValidEvent& out);

// What one event adds to the daily figures: counts by metric and bucket (rounds, players are
// counted by the store, survival seconds, score, cause of death, continues, rewards, skins).
struct Contribution {
    std::string metric;
    std::string bucket;
    std::int64_t n = 1;
};
void Contributions(std::string_view name, const nlohmann::json& params, std::vector<Contribution>& out);

// The bucket a survival time or a score falls in: exact for small values, coarser above, so a year
// of figures stays a few hundred rows a day. Buckets are named by their lowest value.
std::int64_t SurvivalBucket(std::int64_t seconds);
std::int64_t ScoreBucket(std::int64_t score);

struct ApiAnswer {
    int status = 200;
    nlohmann::json body;
    int retryAfterSeconds = 0;  // for 429
    std::string logLine;        // for the operator's log, never for the client
};

// An answer refusing the request with `why` in its "error".
ApiAnswer Refusal(int status, std::string why);
// The {"playerId", "secret"} of a request's JSON body: empty when both are of the game's form,
// else what is wrong.
std::string ReadIdentity(const nlohmann::json& body, std::string& playerId, std::string& secret);

// POST /events: {"playerId", "secret", "dropped", "events": [{"uid", "time", "event", "params"}]}.
ApiAnswer PostEvents(EventStore& store, std::string_view contentType, std::string_view body, std::int64_t now,
                     const EventLimits& limits);

// Shared checks of what a client sends.
bool IsLowerHexText(std::string_view s, std::size_t length);
bool HasMediaType(std::string_view contentType, std::string_view type);

}  // namespace server
