/*
 * Runs the local review flow: a preparation issues a numbered ReviewInfo, and a launch spends it
 * and hands the presenter a reply. The service and the reply hold handles to one Operation, so
 * whatever the presenter answers shows up in the operation the game is polling. Refusals come back
 * as operations that are already finished, so a caller can wait on any result in the same way.
 */
#include "platform/ReviewService.h"

#include "platform/LocalReviewService.h"

namespace platform {

std::string_view ToString(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError: return "no error";
        case ReviewErrorCode::NotCompleted: return "not completed";
        case ReviewErrorCode::NoPresenter: return "no review prompt available";
        case ReviewErrorCode::FlowInProgress: return "a review prompt is already showing";
        case ReviewErrorCode::InvalidReviewInfo: return "the review information is not valid";
        case ReviewErrorCode::PromptFailed: return "the review prompt could not be shown";
        case ReviewErrorCode::PromptAbandoned: return "the review prompt closed without an answer";
    }
    return "unknown";
}

struct ReviewPromptReply::State {
    Operation<ReviewResult> launch;
    // Runs when the last copy of the reply goes away. Complete() ignores a second answer, so a
    // launch that was already closed or failed keeps its result.
    ~State() { launch.Complete({ReviewErrorCode::PromptAbandoned, {}}); }
};

void ReviewPromptReply::Closed() {
    if (state_) state_->launch.Complete({ReviewErrorCode::NoError, {}});
}

void ReviewPromptReply::Failed() {
    if (state_) state_->launch.Complete({ReviewErrorCode::PromptFailed, {}});
}

bool ReviewPromptReply::IsAnswered() const { return state_ && state_->launch.IsDone(); }

Operation<ReviewResult> LocalReviewService::RequestReviewFlow() {
    if (!presenter_) return Operation<ReviewResult>::Finished({ReviewErrorCode::NoPresenter, {}});
    if (IsPromptUp()) return Operation<ReviewResult>::Finished({ReviewErrorCode::FlowInProgress, {}});
    // A new number makes earlier preparations stale: once 5 has been issued, a launch with 4 is
    // refused.
    lastPrepared_ += 1;
    lastPreparedUsed_ = false;
    return Operation<ReviewResult>::Finished({ReviewErrorCode::NoError, {lastPrepared_}});
}

Operation<ReviewResult> LocalReviewService::LaunchReviewFlow(const ReviewInfo& info) {
    if (!presenter_) return Operation<ReviewResult>::Finished({ReviewErrorCode::NoPresenter, {}});
    if (IsPromptUp()) return Operation<ReviewResult>::Finished({ReviewErrorCode::FlowInProgress, {}});
    // Zero is the id of a default ReviewInfo, which is also what a failed preparation carries, so
    // it is refused before the comparison with the last one issued.
    if (info.id == 0 || info.id != lastPrepared_ || lastPreparedUsed_) {
        return Operation<ReviewResult>::Finished({ReviewErrorCode::InvalidReviewInfo, {}});
    }
    // Spent before the presenter runs, so the same info cannot launch twice even if the prompt is
    // answered during the call below.
    lastPreparedUsed_ = true;
    launch_ = Operation<ReviewResult>::Started();
    // The service keeps only launch_, never this State. Holding the State as well would keep it
    // alive after the presenter dropped its reply, and the abandoned answer would not arrive.
    auto state = std::make_shared<ReviewPromptReply::State>();
    state->launch = launch_;
    // The presenter may answer or drop the reply inside this call; the operation returned below is
    // then already done.
    presenter_->PresentReviewPrompt(ReviewPromptReply(std::move(state)));
    return launch_;
}

}  // namespace platform
