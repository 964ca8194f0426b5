/*
 * Keeps logged events in a list that the name queries scan, and parks personal-data requests until
 * Poll() answers them. The script is read at Poll(), not at the request, so a test may choose the
 * answer after the game has asked. One script answers the whole waiting batch.
 */
#include "platform/fakes/FakeAnalytics.h"

#include <algorithm>

namespace platform {

void FakeAnalytics::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
    events_.push_back({std::string(name), parameters});
}

void FakeAnalytics::RequestPersonalDataUrl(PersonalDataCallbacks callbacks) {
    ++requests_;
    pending_.push_back(std::move(callbacks));
}

void FakeAnalytics::Poll() {
    if (script_ == Script::NoAnswer || pending_.empty()) return;
    // Emptying pending_ first makes a request raised inside a callback wait for the next Poll()
    // and keeps it from disturbing the loop.
    std::vector<PersonalDataCallbacks> due;
    due.swap(pending_);
    // Copied so that a callback scripting another answer does not change the rest of this batch.
    Script script = script_;
    std::string text = scriptText_;
    for (auto& c : due) {
        // A request whose matching callback is unset is still used up.
        if (script == Script::Url && c.onUrl) c.onUrl(text);
        if (script == Script::Failure && c.onFailure) c.onFailure(text);
        if (script == Script::NothingHeld && c.onNothingHeld) c.onNothingHeld();
    }
}

void FakeAnalytics::ScriptPersonalDataUrl(std::string url) {
    script_ = Script::Url;
    scriptText_ = std::move(url);
}

void FakeAnalytics::ScriptPersonalDataFailure(std::string reason) {
    script_ = Script::Failure;
    scriptText_ = std::move(reason);
}

// The old scriptText_ stays, but Poll() returns before reading it.
void FakeAnalytics::ScriptNoPersonalDataAnswer() { script_ = Script::NoAnswer; }

void FakeAnalytics::ScriptNothingHeld() { script_ = Script::NothingHeld; }

std::vector<std::string> FakeAnalytics::EventNames() const {
    std::vector<std::string> names;
    for (const Event& e : events_) names.push_back(e.name);
    return names;
}

// Matches the whole name, case-sensitively.
int FakeAnalytics::CountEvents(std::string_view name) const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.name == name; }));
}

}  // namespace platform
