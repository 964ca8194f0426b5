#pragma once
// What the server accepts from a client, in one place so the pages, the checks and the tests agree.
#include <cstddef>
#include <cstdint>

namespace server {

// Any request body larger than this is refused with 413 before a handler sees it.
constexpr std::size_t kMaxBodyBytes = 16 * 1024;
constexpr std::size_t kMaxFeedbackChars = 4000;
// The feedback form's body: 4,000 characters of any script (up to 4 bytes each in UTF-8, 3 bytes a
// byte once form-encoded) and the address.
constexpr std::size_t kMaxFeedbackBodyBytes = 64 * 1024;
constexpr std::size_t kMaxContactChars = 200;
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::size_t kMaxBoardChars = 64;
constexpr int kTopEntries = 100;
// Scores stay exact in every JSON reader.
constexpr std::int64_t kMaxScore = 9'007'199'254'740'991;
constexpr std::size_t kMaxRemoteConfigBytes = 64 * 1024;
// A posted round's replay, compressed: hours of play fit in far less (a minute's round from a first
// launch, its menus included, is 15 KB of text and 2.3 KB compressed).
constexpr std::size_t kMaxReplayBytes = 2 * 1024 * 1024;
// A score's post: the replay as base64 (4 characters for 3 bytes) and the rest of the fields.
constexpr std::size_t kMaxScoreBodyBytes = kMaxReplayBytes / 3 * 4 + 16 * 1024;
// A request's line and header lines together, and how many header lines; past either it is refused
// with 431 and its connection closed.
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
constexpr std::size_t kMaxHeaderFields = 100;
// Requests one kept-alive connection may carry before the server closes it.
constexpr std::size_t kMaxRequestsPerConnection = 1000;

}  // namespace server
