#pragma once
// The player's own page: what the server holds for their identifier, as a page, as a JSON download,
// and its erasure. The game proves the identity with the secret in a POST and gets an access token
// that works once, for a few minutes; the page it opens trades it for a session token that its
// buttons carry in their form bodies. No secret or lasting token is ever part of an address, so
// browser histories and request logs hold nothing that opens the page again.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/Events.h"

namespace server {

class EventStore;

constexpr std::int64_t kAccessTokenSeconds = 10 * 60;
constexpr std::int64_t kSessionSeconds = 30 * 60;

struct PageAnswer {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string logLine;
};

// POST /personal-data/access {"playerId", "secret"} -> {"access": TOKEN, "expiresIn": seconds}.
ApiAnswer RequestPersonalDataAccess(EventStore& store, std::string_view contentType, std::string_view body, std::int64_t now);
// GET /personal-data/?access=TOKEN
PageAnswer OpenPersonalDataPage(EventStore& store, std::string_view accessToken, std::int64_t now);
// POST /personal-data/download, /personal-data/erase (form field "session"; erase also "confirm").
PageAnswer DownloadPersonalData(EventStore& store, std::string_view session, std::int64_t now);
PageAnswer ErasePersonalData(EventStore& store, std::string_view session, bool confirmed, std::int64_t now);
// A feedback message sent from the page with its session belongs to that player; false when the
// session is not a live one.
bool TieFeedbackToPlayer(EventStore& store, std::string_view session, std::int64_t feedbackId, std::int64_t now);

}  // namespace server
