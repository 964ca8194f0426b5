#pragma once
// Advertising SDK for tests: availability is whatever the test says, every notice can be scripted, and
// each call is recorded. Notices reach the listener at the next Poll(), as from a real SDK.
#include <string>
#include <vector>

#include "platform/RewardedVideo.h"

namespace platform {

class FakeRewardedVideo final : public RewardedVideo {
public:
    struct InitializeCall {
        std::string appKey;
        AdTypes types;
        bool consent;
        bool testing;  // the test mode in force at the time of the call
        bool operator==(const InitializeCall&) const = default;
    };

    void SetLoaded(bool loaded) { loaded_ = loaded; }
    void SetCanShow(bool canShow) { canShow_ = canShow; }
    // Queued every time a show request is taken, e.g. {Shown(), Finished(1, "reward"), Closed(true)}.
    // Empty by default: nothing follows a show until the test sends notices.
    void ScriptShowOutcome(std::vector<RewardedVideoNotice> notices) { showOutcome_ = std::move(notices); }
    // Queues one notice now, for the next Poll (an expiry while no video runs, a late close...).
    void Notify(RewardedVideoNotice notice) { notices_.Push(std::move(notice)); }

    void SetTesting(bool testing) override { testing_ = testing; }
    void Initialize(std::string_view appKey, AdTypes types, bool consent) override;
    void SetRewardedVideoListener(RewardedVideoListener* listener) override { notices_.SetListener(listener); }
    void RemoveRewardedVideoListener(const RewardedVideoListener* listener) override {
        notices_.RemoveListener(listener);
    }
    bool IsRewardedVideoLoaded() const override { return loaded_; }
    bool CanShowRewardedVideo() const override { return canShow_; }
    // Taken only when loaded and showable.
    bool ShowRewardedVideo() override;
    void Poll() override { notices_.DeliverAll(); }

    bool Testing() const { return testing_; }
    const std::vector<InitializeCall>& InitializeCalls() const { return initializeCalls_; }
    int ShowRequests() const { return showRequests_; }
    int ShowsTaken() const { return showsTaken_; }
    RewardedVideoListener* Listener() const { return notices_.Listener(); }
    bool HasPendingNotices() const { return !notices_.Empty(); }

private:
    RewardedVideoNotices notices_;
    std::vector<RewardedVideoNotice> showOutcome_;
    std::vector<InitializeCall> initializeCalls_;
    bool loaded_ = false;
    bool canShow_ = false;
    bool testing_ = false;
    int showRequests_ = 0;
    int showsTaken_ = 0;
};

}  // namespace platform
