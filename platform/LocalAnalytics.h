#pragma once
// Analytics kept on this machine: one JSON line per event in the data directory, tagged with an
// anonymous identifier that stays the same between launches.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Analytics.h"

namespace platform {

class LocalAnalytics final : public Analytics {
public:
    static constexpr const char* kEventFileName = "analytics.jsonl";
    static constexpr const char* kIdFileName = "analytics-id.txt";
    static constexpr const char* kPersonalDataPath = "/personal-data/?id=";

    // `webServer` is the build's server address ("" when there is none); the personal-data page lives
    // there.
    LocalAnalytics(std::filesystem::path dataDirectory, std::string webServer);

    void LogEvent(std::string_view name, const AnalyticsParameters& parameters = {}) override;
    // Answers <webServer>/personal-data/?id=<anonymous id>; a build without a server sends its events
    // nowhere, so it answers that nothing is held elsewhere.
    void RequestPersonalDataUrl(PersonalDataCallbacks callbacks) override;
    void Poll() override;

    // 32 lower-case hexadecimal characters, made on first use and kept in kIdFileName.
    const std::string& AnonymousId();
    const std::filesystem::path& EventFile() const { return eventFile_; }

private:
    struct Answer {
        PersonalDataCallbacks callbacks;
        bool held;  // false: nothing is kept off this machine
        std::string url;
    };

    std::filesystem::path dataDirectory_;
    std::filesystem::path eventFile_;
    std::string webServer_;
    std::string anonymousId_;
    std::vector<Answer> answers_;
    bool writeFailing_ = false;
};

// The JSON line LocalAnalytics writes for one event (no newline). Text that is not valid UTF-8 is kept
// with replacement characters instead of failing.
std::string AnalyticsEventLine(std::string_view timestamp, std::string_view anonymousId, std::string_view name,
                               const AnalyticsParameters& parameters);

}  // namespace platform
