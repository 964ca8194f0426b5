#pragma once
// What /metrics tells an operator, in the Prometheus text format: requests by route and status, and
// how long they took, as a histogram per route. Routes are the table's patterns (never a raw path,
// which a client chooses), so the number of series stays fixed.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace server {

class Metrics {
public:
    void Record(const std::string& route, int status, double seconds);
    // The exposition text; `extra` lines (already formatted) are appended.
    std::string Text(const std::string& extra = {}) const;

private:
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1,    2.5};
    struct Latency {
        std::array<std::uint64_t, kBuckets.size()> below{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Latency> latency_;
};

}  // namespace server
