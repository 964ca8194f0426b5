#include "game/services/AdManager_.h"

#include "game/data/DataController_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/Tuning.h"
#include "platform/BuildSettings.h"
#include "platform/RewardedVideo.h"
#include "platform/Services.h"

// The SDK's notices only set the flags; the waiting routines decide.
class AdManager_::Listener : public platform::RewardedVideoListener {
public:
    explicit Listener(AdManager_& owner) : owner_(owner) {}
    void OnRewardedVideoShown() override { owner_._rewardedShown = true; }
    void OnRewardedVideoShowFailed() override { owner_._rewardedShowFailed = true; }
    // The argument is ignored: closing says nothing about a reward, which has its own flag.
    void OnRewardedVideoClosed(bool) override { owner_._isRewardVideoClosed_ = true; }
    void OnRewardedVideoFinished(double, const std::string&) override { owner_._isRewardVideoFinished_ = true; }
    // A click counts as a finished video.
    void OnRewardedVideoClicked() override { owner_._isRewardVideoFinished_ = true; }
    void OnRewardedVideoExpired() override { owner_._hasRewardAdExpired = true; }

private:
    AdManager_& owner_;
};

AdManager_::AdManager_() : listener_(std::make_unique<Listener>(*this)) {}

// Defined here because the unique_ptr needs the complete Listener to delete it. The SDK is given a
// raw pointer, so the listener is removed before it is freed.
AdManager_::~AdManager_() {
    if (platform::RewardedVideo* sdk = platform::Services::Current().rewardedVideo) sdk->RemoveRewardedVideoListener(listener_.get());
}

void AdManager_::OnStart() {
    const platform::ServiceSet& services = platform::Services::Current();
    _appKey_ = services.settings ? services.settings->AdAppKey() : std::string();
    if (platform::RewardedVideo* sdk = services.rewardedVideo) {
        // The build setting forces test videos whatever the tuning says, for builds that must never
        // show a real one.
        sdk->SetTesting(tuning::Current().IsAdsTesting || (services.settings && services.settings->AdsTestMode()));
        sdk->Initialize(_appKey_, platform::AdType::Interstitial | platform::AdType::RewardedVideo,
                        DataController_::_userPrivacyConsent_);
        sdk->SetRewardedVideoListener(listener_.get());
    }
    ResetRewardedAdBools_();
}

void AdManager_::OnDestroy() {
    if (platform::RewardedVideo* sdk = platform::Services::Current().rewardedVideo) sdk->RemoveRewardedVideoListener(listener_.get());
}

bool AdManager_::ShowRewarded_() {
    platform::RewardedVideo* sdk = platform::Services::Current().rewardedVideo;
    // An expiry notice blocks every further request until the flags are reset.
    if (!sdk || !sdk->IsRewardedVideoLoaded() || !sdk->CanShowRewardedVideo() || _hasRewardAdExpired) return false;
    // A request the SDK refuses shows nothing, so the caller must not wait for a video.
    return sdk->ShowRewardedVideo();
}

void AdManager_::ResetRewardedAdBools_() {
    _rewardedShowFailed = false;
    _rewardedShown = false;
    _hasRewardAdExpired = false;
    _isRewardVideoFinished_ = false;
    _isRewardVideoClosed_ = false;
}
