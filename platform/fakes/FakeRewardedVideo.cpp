/*
 * Records set-up calls and turns an accepted show request into queued notices.
 */
#include "platform/fakes/FakeRewardedVideo.h"

namespace platform {

void FakeRewardedVideo::Initialize(std::string_view appKey, AdTypes types, bool consent) {
    initializeCalls_.push_back({std::string(appKey), types, consent, testing_});
}

bool FakeRewardedVideo::ShowRewardedVideo() {
    // Counts refused requests too, so it can exceed showsTaken_.
    ++showRequests_;
    if (!loaded_ || !canShow_) return false;
    ++showsTaken_;
    // Pushes copies, leaving the script in place for the next show.
    for (const RewardedVideoNotice& n : showOutcome_) notices_.Push(n);
    return true;
}

}  // namespace platform
