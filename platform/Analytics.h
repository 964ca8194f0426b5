#pragma once
// Custom events with named parameters, and the data-privacy request for the player's personal-data page.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// Whole numbers, decimals, text and switches. `42` is a whole number, `1.5f` a decimal, `"x"` text.
using AnalyticsValue = std::variant<std::int64_t, double, std::string, bool>;

struct AnalyticsParameter {
    std::string name;
    AnalyticsValue value;
    bool operator==(const AnalyticsParameter&) const = default;
};

using AnalyticsParameters = std::vector<AnalyticsParameter>;

// The answer to a personal-data request: exactly one of these is called, from Poll(), never from
// inside the request itself. `onNothingHeld` answers a service that keeps everything on this machine
// (a build without a web server): there is no page to show, and nothing went wrong either.
struct PersonalDataCallbacks {
    std::function<void(const std::string& url)> onUrl;
    std::function<void(const std::string& reason)> onFailure;
    std::function<void()> onNothingHeld;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    // Whether the player agreed to analytics. Until the game says yes, events are neither recorded
    // nor sent; saying no also forgets whatever was waiting to be sent.
    virtual void SetConsent(bool given) = 0;
    // Events are fire-and-forget: a failure to record one is logged, never reported to the caller.
    virtual void LogEvent(std::string_view name, const AnalyticsParameters& parameters = {}) = 0;
    // Sends what is waiting now, in batches: the game calls it at a round's end, when it loses the
    // focus and when it quits. What cannot be sent waits for the next call, across launches.
    virtual void Flush() = 0;
    virtual void RequestPersonalDataUrl(PersonalDataCallbacks callbacks) = 0;
    // Delivers answers on the main thread; call once per frame.
    virtual void Poll() = 0;
};

}  // namespace platform
