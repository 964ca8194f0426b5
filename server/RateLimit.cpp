/*
 * Keeps a token bucket for each client, refilled by arithmetic from the time since its last
 * request, so no timer is needed and one mutex guards the table.
 */
#include "server/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {
// Past this many clients the full buckets are dropped: they would start full anyway.
constexpr std::size_t kClientsBeforeSweep = 100'000;
}  // namespace

int RateLimit::Take(const std::string& client, Clock::time_point now) {
    if (perSecond_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    auto refilled = [&](const Bucket& b) {
        const double seconds = std::chrono::duration<double>(now - b.last).count();
        return std::min(burst_, b.tokens + seconds * perSecond_);
    };
    if (buckets_.size() >= kClientsBeforeSweep) {
        std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second) >= burst_; });
    }
    auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst_, now});
    Bucket& b = it->second;
    b.tokens = fresh ? burst_ : refilled(b);
    b.last = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    // Rounds up so that a client waiting this long finds a whole token: with 0.25 tokens at 0.5 a
    // second, 0.75 / 0.5 is 1.5, so 2.
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_)));
}

}  // namespace server
