/*
 * Builds each result from the scripted code, then finishes it at once or parks it with its
 * operation until released. Launches are recorded without checking the info against earlier
 * preparations.
 */
#include "platform/fakes/FakeReviewService.h"

namespace platform {

Operation<ReviewResult> FakeReviewService::Answer(ReviewResult result) {
    if (!hold_) return Operation<ReviewResult>::Finished(result);
    auto op = Operation<ReviewResult>::Started();
    // The stored handle shares its state with the returned one, so completing it later finishes
    // the caller's operation.
    held_.emplace_back(op, result);
    return op;
}

void FakeReviewService::CompleteHeld() {
    auto due = std::move(held_);
    held_.clear();
    for (auto& [op, result] : due) op.Complete(result);
}

Operation<ReviewResult> FakeReviewService::RequestReviewFlow() {
    ++prepareRequests_;
    ReviewResult result{prepareCode_, {}};
    // Only successes use up a number: the first gets 1 and the next 2, while a failed preparation
    // keeps id 0.
    if (prepareCode_ == ReviewErrorCode::NoError) result.info.id = nextId_++;
    return Answer(result);
}

Operation<ReviewResult> FakeReviewService::LaunchReviewFlow(const ReviewInfo& info) {
    launched_.push_back(info);
    return Answer({launchCode_, {}});
}

}  // namespace platform
