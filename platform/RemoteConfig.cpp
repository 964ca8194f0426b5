/*
 * Answers typed lookups from one map whose values remember their own type. Each lookup finds the
 * key, asks which type is held, and converts only where the rules for that type allow it; every
 * other path ends at the caller's fallback.
 */
#include "platform/RemoteConfig.h"

#include <cmath>
#include <limits>

namespace platform {

int RemoteValues::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    if (const auto* i = std::get_if<std::int64_t>(&it->second)) {
        // The stored integer is 64 bits wide, so 3000000000 answers the fallback instead of being
        // cut down to a wrong int.
        return (*i >= lo && *i <= hi) ? static_cast<int>(*i) : fallback;
    }
    if (const auto* d = std::get_if<double>(&it->second)) {
        // The range test must come before the cast, because converting a double outside int range
        // is undefined. 40.0 gives 40, while 40.5 fails the trunc comparison and falls through to
        // the fallback.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= lo && *d <= hi) return static_cast<int>(*d);
    }
    return fallback;
}

float RemoteValues::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // Large integers round to the nearest float: 16777217 comes back as 16777216.
    if (const auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<float>(*i);
    if (const auto* d = std::get_if<double>(&it->second)) {
        // A double beyond float range would turn into infinity, which no tuning value can use.
        if (std::isfinite(*d) && std::fabs(*d) <= std::numeric_limits<float>::max()) return static_cast<float>(*d);
    }
    return fallback;
}

bool RemoteValues::GetBool(std::string_view key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const auto* b = std::get_if<bool>(&it->second)) return *b;
    return fallback;
}

}  // namespace platform
