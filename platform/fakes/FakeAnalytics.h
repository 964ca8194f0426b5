#pragma once
// Analytics for tests: records events in order and answers personal-data requests as scripted, at the
// next Poll().
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Analytics.h"

namespace platform {

class FakeAnalytics final : public Analytics {
public:
    struct Event {
        std::string name;
        AnalyticsParameters parameters;
        bool operator==(const Event&) const = default;
    };

    // Every event is kept whatever the consent, so tests see what the game raised; Consent() tells
    // what the game last said (nullopt: nothing yet).
    void SetConsent(bool given) override { consent_ = given; }
    void LogEvent(std::string_view name, const AnalyticsParameters& parameters = {}) override;
    void Flush() override { ++flushes_; }
    void RequestPersonalDataUrl(PersonalDataCallbacks callbacks) override;
    void Poll() override;

    // The answer to the next requests (and later ones, until scripted again). By default requests fail
    // with the reason "no personal-data page scripted".
    void ScriptPersonalDataUrl(std::string url);
    void ScriptPersonalDataFailure(std::string reason);
    // Requests stay unanswered until another script and the next Poll.
    void ScriptNoPersonalDataAnswer();
    // Requests answer that nothing about the player is kept off this machine.
    void ScriptNothingHeld();

    const std::vector<Event>& Events() const { return events_; }
    std::vector<std::string> EventNames() const;
    int CountEvents(std::string_view name) const;
    void ClearEvents() { events_.clear(); }
    std::optional<bool> Consent() const { return consent_; }
    int Flushes() const { return flushes_; }
    int PersonalDataRequests() const { return requests_; }
    int PendingPersonalDataRequests() const { return static_cast<int>(pending_.size()); }

private:
    enum class Script { Url, Failure, NoAnswer, NothingHeld };
    std::vector<Event> events_;
    std::vector<PersonalDataCallbacks> pending_;
    Script script_ = Script::Failure;
    std::string scriptText_ = "no personal-data page scripted";
    int requests_ = 0;
    std::optional<bool> consent_;
    int flushes_ = 0;
};

}  // namespace platform
