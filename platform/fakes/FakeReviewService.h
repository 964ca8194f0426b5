#pragma once
// Review service for tests: each request completes with the scripted error code, at once or when the test
// releases it.
#include <utility>
#include <vector>

#include "platform/ReviewService.h"

namespace platform {

class FakeReviewService final : public ReviewService {
public:
    void ScriptPrepare(ReviewErrorCode code) { prepareCode_ = code; }
    void ScriptLaunch(ReviewErrorCode code) { launchCode_ = code; }
    // While held, requests stay unfinished until CompleteHeld(), so a test can look at the waiting state.
    void HoldCompletion(bool hold) { hold_ = hold; }
    void CompleteHeld();

    Operation<ReviewResult> RequestReviewFlow() override;
    Operation<ReviewResult> LaunchReviewFlow(const ReviewInfo& info) override;

    int PrepareRequests() const { return prepareRequests_; }
    int LaunchRequests() const { return static_cast<int>(launched_.size()); }
    const std::vector<ReviewInfo>& LaunchedInfos() const { return launched_; }

private:
    Operation<ReviewResult> Answer(ReviewResult result);

    ReviewErrorCode prepareCode_ = ReviewErrorCode::NoError;
    ReviewErrorCode launchCode_ = ReviewErrorCode::NoError;
    bool hold_ = false;
    int prepareRequests_ = 0;
    std::uint64_t nextId_ = 1;
    std::vector<ReviewInfo> launched_;
    std::vector<std::pair<Operation<ReviewResult>, ReviewResult>> held_;
};

}  // namespace platform
