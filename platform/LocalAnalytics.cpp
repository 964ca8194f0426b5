#include "platform/LocalAnalytics.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/base/Log.h"
#include "platform/DataFiles.h"

namespace platform {
namespace {

std::string UtcTimestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buffer;
}

}  // namespace

std::string AnalyticsEventLine(std::string_view timestamp, std::string_view anonymousId, std::string_view name,
                               const AnalyticsParameters& parameters) {
    nlohmann::json params = nlohmann::json::object();
    for (const AnalyticsParameter& p : parameters) {
        std::visit([&params, &p](const auto& v) { params[p.name] = v; }, p.value);
    }
    nlohmann::json line = {
        {"time", timestamp}, {"id", anonymousId}, {"event", name}, {"params", std::move(params)}};
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

LocalAnalytics::LocalAnalytics(std::filesystem::path dataDirectory, std::string webServer)
    : dataDirectory_(std::move(dataDirectory)),
      eventFile_(dataDirectory_ / kEventFileName),
      webServer_(std::move(webServer)) {
    while (!webServer_.empty() && webServer_.back() == '/') webServer_.pop_back();
}

const std::string& LocalAnalytics::AnonymousId() {
    if (!anonymousId_.empty()) return anonymousId_;
    std::filesystem::path file = dataDirectory_ / kIdFileName;
    std::string text;
    std::string error;
    ReadStatus status = ReadTextFile(file, text, error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (status == ReadStatus::Ok && IsLowerHex(text, 32)) {
        anonymousId_ = text;
        return anonymousId_;
    }
    if (status == ReadStatus::Ok) {
        engine::Log::Warning("Analytics identifier in " + file.string() + " is damaged; a new one is made");
    } else if (status == ReadStatus::Failed) {
        engine::Log::Warning("Analytics identifier unreadable (" + error + "); a new one is made");
    }
    anonymousId_ = RandomHex(32);
    if (!WriteFileAtomically(file, anonymousId_ + "\n", error)) {
        engine::Log::Warning("Analytics identifier not stored, it lasts for this run only: " + error);
    }
    return anonymousId_;
}

void LocalAnalytics::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
    if (name.empty()) {
        engine::Log::Warning("Analytics event without a name dropped");
        return;
    }
    std::string line = AnalyticsEventLine(UtcTimestamp(), AnonymousId(), name, parameters);
    std::string error;
    if (!AppendLine(eventFile_, line, error)) {
        // One line per failing stretch, not one per event.
        if (!writeFailing_) engine::Log::Warning("Analytics events not recorded: " + error);
        writeFailing_ = true;
        return;
    }
    writeFailing_ = false;
}

void LocalAnalytics::RequestPersonalDataUrl(PersonalDataCallbacks callbacks) {
    if (webServer_.empty()) {
        answers_.push_back({std::move(callbacks), false, {}});
        return;
    }
    answers_.push_back({std::move(callbacks), true, webServer_ + kPersonalDataPath + AnonymousId()});
}

void LocalAnalytics::Poll() {
    if (answers_.empty()) return;
    // A callback may ask again; that answer waits for the next Poll.
    std::vector<Answer> due;
    due.swap(answers_);
    for (Answer& a : due) {
        if (a.held && a.callbacks.onUrl) a.callbacks.onUrl(a.url);
        if (!a.held && a.callbacks.onNothingHeld) a.callbacks.onNothingHeld();
    }
}

}  // namespace platform
