#pragma once
// The game's one contact with the advertising SDK: initialises it, shows a rewarded video on request
// and turns the SDK's notices about that video into flags that the waiting routines poll.
#include <memory>
#include <string>

#include "engine/core/Component.h"

class AdManager_ : public engine::Component {
    ENGINE_COMPONENT(AdManager_)
public:
    AdManager_();
    ~AdManager_() override;

    bool _isRewardVideoFinished_ = false;
    bool _isRewardVideoClosed_ = false;
    bool _hasRewardAdExpired = false;
    bool _rewardedShowFailed = false;
    bool _rewardedShown = false;
    std::string _appKey_;

    bool ShowRewarded_();
    bool GetIsRewardedVideoFinished_() const { return _isRewardVideoFinished_; }
    bool GetIsRewardedVideoClosed_() const { return _isRewardVideoClosed_; }
    bool GetIsRewardedVideoExpired_() const { return _hasRewardAdExpired; }
    bool GetRewardedVideoShowFailed() const { return _rewardedShowFailed; }
    bool GetRewardedVideoShown() const { return _rewardedShown; }
    void ResetRewardedAdBools_();

    void OnStart() override;
    void OnDestroy() override;

private:
    class Listener;
    std::unique_ptr<Listener> listener_;
};
