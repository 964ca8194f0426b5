/*
 * Counts answered requests and renders the counts as Prometheus text. Record() adds one request to
 * two maps keyed by route, and Text() walks those maps in key order. One mutex guards both, so
 * requests may be recorded from several threads while another reads.
 */
#include "server/Metrics.h"

#include <cstdio>

namespace server {

namespace {

// A route pattern as a label value: backslashes and quotes escaped.
std::string Label(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        // A raw newline would end the sample line in the middle of its label, so it is written as
        // a backslash and an n.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

void Metrics::Record(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    Latency& l = latency_[route];
    // Buckets are cumulative, as the format's le label requires: 0.003 s skips the first three and
    // raises the nine from 0.005 up. A request of 3 s raises none and shows only in count, which
    // Text() prints as +Inf.
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) ++l.below[i];
    }
    ++l.count;
    l.sum += seconds;
}

std::string Metrics::Text(const std::string& extra) const {
    // Held until the text is complete, so a route's buckets, sum and count come from the same
    // moment.
    std::lock_guard lock(mutex_);
    std::string out;
    out += "# HELP flapstrike_requests_total Requests answered, by route and status.\n";
    out += "# TYPE flapstrike_requests_total counter\n";
    for (const auto& [key, n] : requests_) {
        out += "flapstrike_requests_total{route=\"" + Label(key.first) + "\",status=\"" + std::to_string(key.second) + "\"} " +
               std::to_string(n) + "\n";
    }
    out += "# HELP flapstrike_request_seconds Time from a request's headers to its answer, by route.\n";
    out += "# TYPE flapstrike_request_seconds histogram\n";
    for (const auto& [route, l] : latency_) {
        const std::string r = "route=\"" + Label(route) + "\"";
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            out += "flapstrike_request_seconds_bucket{" + r + ",le=\"" + Number(kBuckets[i]) + "\"} " + std::to_string(l.below[i]) + "\n";
        }
        out += "flapstrike_request_seconds_bucket{" + r + ",le=\"+Inf\"} " + std::to_string(l.count) + "\n";
        out += "flapstrike_request_seconds_sum{" + r + "} " + Number(l.sum) + "\n";
        out += "flapstrike_request_seconds_count{" + r + "} " + std::to_string(l.count) + "\n";
    }
    out += extra;
    return out;
}

}  // namespace server
