#pragma once
// The review prompt as an in-game dialog: the service keeps the flow's rules and the game's presenter
// draws it.
#include "platform/ReviewService.h"

namespace platform {

class LocalReviewService final : public ReviewService {
public:
    // The presenter must outlive its registration; clear it (nullptr) before destroying it.
    void SetPresenter(ReviewPresenter* presenter) { presenter_ = presenter; }

    // Completes at once: NoError with a fresh ReviewInfo, NoPresenter, or FlowInProgress.
    Operation<ReviewResult> RequestReviewFlow() override;
    // Shows the prompt through the presenter and completes when it answers.
    Operation<ReviewResult> LaunchReviewFlow(const ReviewInfo& info) override;

    bool IsPromptUp() const { return launch_.IsValid() && !launch_.IsDone(); }
    // No prompt is up and no flow is prepared and waiting to be launched.
    bool Idle() const { return !IsPromptUp() && lastPreparedUsed_; }

private:
    ReviewPresenter* presenter_ = nullptr;
    std::uint64_t lastPrepared_ = 0;
    bool lastPreparedUsed_ = true;
    Operation<ReviewResult> launch_;
};

}  // namespace platform
