/*
 * Answers lookups from values read out of the cache file in the constructor, while a single
 * background download prepares the next launch. Poll() waits for that download and hands its
 * answer to FinishRefresh(), which rewrites the cache file and leaves values_ alone. Both the
 * cache and the server's answer go through ParseRemoteValues(), so the same rules decide which
 * entries count.
 */
#include "platform/LocalRemoteConfig.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>

#include "engine/base/Log.h"
#include "platform/DataFiles.h"

namespace platform {
namespace {

constexpr std::chrono::seconds kRefreshTimeout{10};
constexpr std::size_t kMaxDocumentBytes = 256 * 1024;

}  // namespace

// Collects into a local set and moves it out at the end, so on failure `values` keeps what it held
// and `why` gets the reason.
bool ParseRemoteValues(std::string_view text, RemoteValues& values, std::string& why) {
    nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        why = "not valid JSON";
        return false;
    }
    if (!root.is_object()) {
        why = "not a JSON object";
        return false;
    }
    RemoteValues parsed;
    for (const auto& [key, value] : root.items()) {
        if (value.is_boolean()) {
            parsed.Set(key, value.get<bool>());
        } else if (value.is_number_unsigned()) {
            // Unsigned is tested before integer because the library counts unsigned numbers as
            // integers too. 9223372036854775808 is one above the int64 maximum and is skipped
            // here; converted, it would turn negative.
            auto u = value.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                parsed.Set(key, static_cast<std::int64_t>(u));
            }
        } else if (value.is_number_integer()) {
            parsed.Set(key, value.get<std::int64_t>());
        } else if (value.is_number_float()) {
            parsed.Set(key, value.get<double>());
        }
    }
    values = std::move(parsed);
    return true;
}

LocalRemoteConfig::LocalRemoteConfig(std::filesystem::path dataDirectory, std::string refreshUrl, HttpClient* http)
    : cacheFile_(std::move(dataDirectory) / kCacheFileName) {
    LoadCache();
    if (!refreshUrl.empty() && http) {
        HttpGetOptions options;
        options.timeout = kRefreshTimeout;
        options.maxBodyBytes = kMaxDocumentBytes;
        refresh_ = http->Get(std::move(refreshUrl), options);
    }
}

// Does not wait: a download still under way is given up and the old cache stays.
LocalRemoteConfig::~LocalRemoteConfig() { Poll(); }

void LocalRemoteConfig::LoadCache() {
    std::string text;
    std::string error;
    switch (ReadTextFile(cacheFile_, text, error)) {
        case ReadStatus::Missing:
            return;  // first launch, or never online: the built-in defaults are the answer
        case ReadStatus::Failed:
            engine::Log::Warning("Remote configuration cache unreadable, using defaults: " + error);
            return;
        case ReadStatus::Ok:
            break;
    }
    if (!ParseRemoteValues(text, values_, error)) {
        values_.Clear();
        engine::Log::Warning("Remote configuration cache " + cacheFile_.string() + " is damaged (" + error +
                             "), using defaults");
    }
}

void LocalRemoteConfig::Poll() {
    if (handled_ || !refresh_.IsDone()) return;
    // Set before the outcome is looked at, so a failed download is also handled once and not tried
    // again in this run.
    handled_ = true;
    FinishRefresh();
}

void LocalRemoteConfig::FinishRefresh() {
    const HttpResponse& response = refresh_.Response();
    if (response.networkError) {
        // Playing offline is normal; the cache from an earlier launch stays.
        engine::Log::Info("Remote configuration not refreshed: " + response.error);
        return;
    }
    if (!response.Ok()) {
        engine::Log::Warning("Remote configuration not refreshed: the server answered " +
                             std::to_string(response.status));
        return;
    }
    RemoteValues fresh;
    std::string why;
    if (!ParseRemoteValues(response.body, fresh, why)) {
        // An error page must not replace a good cache.
        engine::Log::Warning("Remote configuration not refreshed: the server's answer is " + why);
        return;
    }
    // The file is built from the parsed values, not from the server's text, so skipped entries
    // never reach it: {"a": 3, "b": "x"} is stored with "a" alone.
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : fresh.All()) {
        // The key is captured under a new name because C++17 lambdas cannot capture a structured
        // binding directly. The visit keeps each value's type, so 40.0 is written as a float.
        std::visit([&document, &name = key](const auto& v) { document[name] = v; }, value);
    }
    std::string error;
    if (!WriteFileAtomically(cacheFile_, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                             error)) {
        engine::Log::Warning("Remote configuration cache not written: " + error);
        return;
    }
    engine::Log::Info("Remote configuration refreshed for the next launch (" + std::to_string(fresh.Size()) +
                      " values)");
}

}  // namespace platform
