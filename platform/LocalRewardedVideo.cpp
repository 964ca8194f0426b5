/*
 * Runs one house video at a time as a small state machine and reports its progress as queued
 * notices. Initialize() makes a video available, ShowRewardedVideo() hands the presenter a
 * session, and the session's calls push notices into the Core shared with the service. Every
 * ending goes through State::End(), which frees the slot and announces the next video. The
 * listener's notices wait in the queue until Poll().
 */
#include "platform/LocalRewardedVideo.h"

#include "engine/base/Log.h"

namespace platform {

// The service owns this and sessions refer to it weakly. `loaded` and `showing` are never both
// true: showing a video uses up the loaded one, and the next is loaded only after `showing` is
// cleared.
struct LocalRewardedVideo::Core {
    RewardedVideoNotices notices;
    HouseVideoPresenter* presenter = nullptr;
    float seconds = 15.0f;
    bool testing = false;
    bool consent = false;
    bool initialized = false;
    bool rewardedEnabled = false;
    bool loaded = false;
    bool showing = false;

    void EndVideo() {
        showing = false;
        // The next house video is ready at once; an SDK would report its next load the same way.
        if (initialized && rewardedEnabled) {
            loaded = true;
            notices.Push(RewardedVideoNotice::Loaded(false));
        }
    }
};

// One per video, shared by all copies of its session. The phase only moves forward: Requested to
// Showing to Over, or straight from Requested to Over.
struct HouseVideoSession::State {
    enum class Phase { Requested, Showing, Over };
    // Weak, so a presenter that still holds a session does not keep the Core alive after the
    // service is gone; later reports then go nowhere.
    std::weak_ptr<LocalRewardedVideo::Core> core;
    Phase phase = Phase::Requested;
    bool watched = false;
    float seconds = 0;
    bool testMode = false;

    void Push(RewardedVideoNotice notice) {
        if (auto c = core.lock()) c->notices.Push(std::move(notice));
    }
    // The video's last notice is pushed before EndVideo() adds Loaded, so the listener hears that
    // this video ended before it hears of the next.
    void End(RewardedVideoNotice notice) {
        phase = Phase::Over;
        if (auto c = core.lock()) {
            c->notices.Push(std::move(notice));
            c->EndVideo();
        }
    }
    bool Check(bool allowed, const char* what) const {
        if (!allowed) {
            engine::Log::Warning(std::string("House video: ") + what + " ignored in this state of the video");
        }
        return allowed;
    }

    // Runs when the last copy of the session goes. A video that was ended properly is already
    // Over, so it gets no second closing notice.
    ~State() {
        if (phase == Phase::Requested) End(RewardedVideoNotice::ShowFailed());
        else if (phase == Phase::Showing) End(RewardedVideoNotice::Closed(watched));
    }
};

void HouseVideoSession::Shown() {
    if (!state_ || !state_->Check(state_->phase == State::Phase::Requested, "Shown")) return;
    state_->phase = State::Phase::Showing;
    state_->Push(RewardedVideoNotice::Shown());
}

void HouseVideoSession::Watched() {
    // A repeated call is refused, so one video earns at most one reward. A session that has been
    // moved from has no state and is ignored silently.
    if (!state_ || !state_->Check(state_->phase == State::Phase::Showing && !state_->watched, "Watched")) return;
    state_->watched = true;
    state_->Push(RewardedVideoNotice::Finished(LocalRewardedVideo::kRewardAmount, LocalRewardedVideo::kRewardName));
}

void HouseVideoSession::Clicked() {
    if (!state_ || !state_->Check(state_->phase == State::Phase::Showing, "Clicked")) return;
    state_->Push(RewardedVideoNotice::Clicked());
}

void HouseVideoSession::Closed() {
    if (!state_ || !state_->Check(state_->phase != State::Phase::Over, "Closed")) return;
    // Closing something that never appeared is a failure to show, not a closed video.
    state_->End(state_->phase == State::Phase::Showing ? RewardedVideoNotice::Closed(state_->watched)
                                                       : RewardedVideoNotice::ShowFailed());
}

void HouseVideoSession::FailedToShow() {
    if (!state_ || !state_->Check(state_->phase != State::Phase::Over, "FailedToShow")) return;
    state_->End(RewardedVideoNotice::ShowFailed());
}

// A session without state reads as zero seconds, not showing and over.
float HouseVideoSession::Seconds() const { return state_ ? state_->seconds : 0.0f; }
bool HouseVideoSession::TestMode() const { return state_ && state_->testMode; }
bool HouseVideoSession::IsShowing() const { return state_ && state_->phase == State::Phase::Showing; }
bool HouseVideoSession::IsOver() const { return !state_ || state_->phase == State::Phase::Over; }

LocalRewardedVideo::LocalRewardedVideo(float videoSeconds) : core_(std::make_shared<Core>()) {
    core_->seconds = videoSeconds;
}

LocalRewardedVideo::~LocalRewardedVideo() = default;

void LocalRewardedVideo::SetPresenter(HouseVideoPresenter* presenter) { core_->presenter = presenter; }
void LocalRewardedVideo::SetTesting(bool testing) { core_->testing = testing; }

void LocalRewardedVideo::Initialize(std::string_view appKey, AdTypes types, bool consent) {
    Core& c = *core_;
    c.consent = consent;
    if (!IsAdAppKey(appKey)) {
        engine::Log::Error("Advertising not started: the application key must be 48 lower-case hexadecimal "
                           "characters");
        c.initialized = false;
        c.rewardedEnabled = false;
        c.loaded = false;
        c.notices.Push(RewardedVideoNotice::FailedToLoad());
        return;
    }
    c.initialized = true;
    c.rewardedEnabled = types.Has(AdType::RewardedVideo);
    c.loaded = false;
    // When called again during a video, nothing is announced here; EndVideo() reports the next one
    // under the new settings once the running video ends.
    if (c.rewardedEnabled && !c.showing) {
        c.loaded = true;
        c.notices.Push(RewardedVideoNotice::Loaded(false));
    }
}

void LocalRewardedVideo::SetRewardedVideoListener(RewardedVideoListener* listener) {
    core_->notices.SetListener(listener);
}

void LocalRewardedVideo::RemoveRewardedVideoListener(const RewardedVideoListener* listener) {
    core_->notices.RemoveListener(listener);
}

bool LocalRewardedVideo::Idle() const { return !core_->showing && core_->notices.Empty(); }

bool LocalRewardedVideo::IsRewardedVideoLoaded() const { return core_->loaded; }

bool LocalRewardedVideo::CanShowRewardedVideo() const {
    const Core& c = *core_;
    // The presenter is asked last, after the null check and only when a video could start.
    return c.loaded && !c.showing && c.presenter && c.presenter->CanPresentHouseVideo();
}

bool LocalRewardedVideo::ShowRewardedVideo() {
    if (!CanShowRewardedVideo()) return false;
    Core& c = *core_;
    // Both flags change before the presenter is called, because it may end the video inside that
    // call. Set afterwards, they would overwrite what EndVideo() had just stored and leave the
    // service showing for ever.
    c.loaded = false;
    c.showing = true;
    auto state = std::make_shared<HouseVideoSession::State>();
    state->core = core_;
    // Copied when the video starts, so a later SetTesting() does not alter a running one.
    state->seconds = c.seconds;
    state->testMode = c.testing;
    c.presenter->PresentHouseVideo(HouseVideoSession(std::move(state)));
    // True means the presenter was given the video, not that it appeared; a failure to show
    // arrives as a notice.
    return true;
}

void LocalRewardedVideo::Poll() { core_->notices.DeliverAll(); }

bool LocalRewardedVideo::IsInitialized() const { return core_->initialized; }
bool LocalRewardedVideo::IsTesting() const { return core_->testing; }
bool LocalRewardedVideo::HasConsent() const { return core_->consent; }
bool LocalRewardedVideo::IsShowing() const { return core_->showing; }

}  // namespace platform
