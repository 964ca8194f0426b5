#pragma once
// How often one client may do one thing: a bucket of `burst` requests that refills at `perSecond`.
// A client is known by its address; a busy server forgets clients whose bucket is full again, so the
// table holds only those who asked lately.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // perSecond 0: no limit.
    RateLimit(double burst, double perSecond) : burst_(burst), perSecond_(perSecond) {}

    // 0 when the request may go ahead (and is counted), else the whole seconds until one may.
    int Take(const std::string& client, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
    };
    double burst_;
    double perSecond_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
