#pragma once
// Rewarded videos of this build are "house videos": an in-game overlay with a countdown that the game
// draws. This service keeps the rules an advertising SDK would (availability, one video at a time, the
// order of notices) and the game's presenter only reports what the player did.
#include <memory>
#include <string>

#include "platform/RewardedVideo.h"

namespace platform {

// Handed to the presenter with each video; copies share one video. Calls that do not fit the video's
// state (Watched before Shown, anything after Closed) are ignored with a warning. If every copy is
// dropped before Closed or FailedToShow, the video ends as if closed (or as failed to show when it never
// appeared), so the game's waiting routines never hang.
class HouseVideoSession {
public:
    void Shown();         // the overlay is up
    void Watched();       // the countdown ran out: the reward is earned
    void Clicked();       // the player tapped the video's call to action
    void Closed();        // the overlay is gone
    void FailedToShow();  // the overlay could not be shown (or broke off while showing)

    float Seconds() const;
    bool TestMode() const;
    bool IsShowing() const;
    bool IsOver() const;

private:
    friend class LocalRewardedVideo;
    struct State;
    explicit HouseVideoSession(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Implemented by the game.
class HouseVideoPresenter {
public:
    virtual ~HouseVideoPresenter() = default;
    // False while the overlay cannot be drawn (for example before the game scene has its canvas).
    virtual bool CanPresentHouseVideo() const { return true; }
    virtual void PresentHouseVideo(HouseVideoSession session) = 0;
};

class LocalRewardedVideo final : public RewardedVideo {
public:
    // The reward a watched video reports; the game's callers ignore it but listeners receive it.
    static constexpr double kRewardAmount = 1.0;
    static constexpr const char* kRewardName = "reward";

    explicit LocalRewardedVideo(float videoSeconds);
    ~LocalRewardedVideo() override;
    LocalRewardedVideo(const LocalRewardedVideo&) = delete;
    LocalRewardedVideo& operator=(const LocalRewardedVideo&) = delete;

    // The presenter must outlive its registration; clear it (nullptr) before destroying it.
    void SetPresenter(HouseVideoPresenter* presenter);

    void SetTesting(bool testing) override;
    // A key that is not 48 lower-case hexadecimal characters leaves videos unavailable (logged).
    void Initialize(std::string_view appKey, AdTypes types, bool consent) override;
    void SetRewardedVideoListener(RewardedVideoListener* listener) override;
    void RemoveRewardedVideoListener(const RewardedVideoListener* listener) override;
    bool IsRewardedVideoLoaded() const override;
    bool CanShowRewardedVideo() const override;
    bool ShowRewardedVideo() override;
    void Poll() override;

    bool IsInitialized() const;
    // No video is showing and no notice waits for the game: what a scene's load starts again from.
    bool Idle() const;
    bool IsTesting() const;
    bool HasConsent() const;
    bool IsShowing() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace platform
