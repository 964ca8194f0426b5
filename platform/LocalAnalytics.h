#pragma once
// Analytics of this build: with the player's consent, one JSON line per event in the data directory,
// and the same events queued on disk and sent in batches to the game's web server (POST /events)
// under the player's identity. Without consent nothing is written, queued or sent.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Analytics.h"
#include "platform/HttpClient.h"
#include "platform/PlayerIdentity.h"

namespace platform {

class LocalAnalytics final : public Analytics {
public:
    static constexpr const char* kEventFileName = "analytics.jsonl";
    // The events not yet acknowledged by the server, with the count of those dropped for room.
    static constexpr const char* kQueueFileName = "analytics-queue.json";
    static constexpr const char* kEventsPath = "/events";
    static constexpr const char* kAccessPath = "/personal-data/access";
    static constexpr const char* kPersonalDataPath = "/personal-data/?access=";
    // A player offline for weeks keeps the newest events; older ones are dropped and counted.
    static constexpr std::size_t kQueueLimit = 1000;
    // One batch stays well under the server's 16 KB body limit.
    static constexpr std::size_t kBatchBytes = 12 * 1024;

    // `webServer` is the build's server address ("" when there is none): events go there and the
    // personal-data page lives there. Without `http` nothing goes online. `identity` is shared with
    // the games service (none: one of its own).
    LocalAnalytics(std::filesystem::path dataDirectory, std::string webServer, HttpClient* http = nullptr,
                   PlayerIdentity* identity = nullptr, std::size_t queueLimit = kQueueLimit);

    void SetConsent(bool given) override;
    bool HasConsent() const { return consent_; }
    void LogEvent(std::string_view name, const AnalyticsParameters& parameters = {}) override;
    void Flush() override;
    // Asks the server for a short-lived, single-use address of the player's page, proving the
    // identity with its secret in the body of a POST: the secret never appears in an address the
    // browser keeps. A build without a server sends its events nowhere, so it answers that nothing
    // is held elsewhere.
    void RequestPersonalDataUrl(PersonalDataCallbacks callbacks) override;
    void Poll() override;

    // The player's identifier (32 lower-case hexadecimal characters), or "" when none can be kept.
    const std::string& AnonymousId();
    const std::filesystem::path& EventFile() const { return eventFile_; }
    const std::filesystem::path& QueueFile() const { return queueFile_; }
    std::size_t QueuedEvents() const { return queue_.size(); }
    std::uint64_t DroppedEvents() const { return dropped_; }
    bool Sending() const { return batch_.request.IsValid(); }
    bool IsOnline() const { return http_ != nullptr && !webServer_.empty() && eventsOnline_; }
    // Events are still recorded here (with consent) but never queued or sent: for rounds the bot
    // plays. The personal-data page works as ever.
    void KeepEventsOnDevice() { eventsOnline_ = false; }

private:
    struct Answer {
        PersonalDataCallbacks callbacks;
        bool held;  // false: nothing is kept off this machine
        std::string url;
        std::string failure;
    };
    struct Batch {
        HttpRequest request;
        std::vector<std::string> uids;
        std::uint64_t dropped = 0;
    };
    struct AccessRequest {
        HttpRequest request;
        PersonalDataCallbacks callbacks;
    };

    void LoadQueue();
    void SaveQueue();
    void FinishBatch();

    std::filesystem::path dataDirectory_;
    std::filesystem::path eventFile_;
    std::filesystem::path queueFile_;
    std::string webServer_;
    HttpClient* http_ = nullptr;
    std::unique_ptr<PlayerIdentity> ownIdentity_;
    PlayerIdentity* identity_ = nullptr;
    std::size_t queueLimit_;
    bool consent_ = false;
    bool eventsOnline_ = true;
    struct Queued {
        std::string uid;
        std::string json;  // {"uid", "time", "event", "params"}
    };
    // Oldest first.
    std::vector<Queued> queue_;
    std::uint64_t dropped_ = 0;
    Batch batch_;
    std::vector<AccessRequest> access_;
    std::vector<Answer> answers_;
    bool writeFailing_ = false;
    bool queueFailing_ = false;
    bool sendFailing_ = false;
};

// The JSON line LocalAnalytics writes for one event (no newline). Text that is not valid UTF-8 is kept
// with replacement characters instead of failing.
std::string AnalyticsEventLine(std::string_view timestamp, std::string_view anonymousId, std::string_view name,
                               const AnalyticsParameters& parameters);

}  // namespace platform
