#pragma once
// The in-app review prompt: prepare a review flow, then launch it. Both complete with an error code; the
// game learns nothing about whether the player wrote a review.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Operation.h"

namespace platform {

enum class ReviewErrorCode {
    NoError,
    NotCompleted,       // what an unfinished operation reads as
    NoPresenter,        // nothing can show the prompt
    FlowInProgress,     // a prompt is already up
    InvalidReviewInfo,  // not from the last preparation of this service, or already launched
    PromptFailed,       // the prompt could not be shown
    PromptAbandoned,    // the prompt went away without an answer
};

std::string_view ToString(ReviewErrorCode code);

// What a successful preparation hands to the launch.
struct ReviewInfo {
    std::uint64_t id = 0;
};

struct ReviewResult {
    ReviewErrorCode error = ReviewErrorCode::NotCompleted;
    ReviewInfo info;  // set by a successful preparation
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    virtual Operation<ReviewResult> RequestReviewFlow() = 0;
    virtual Operation<ReviewResult> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

// Handed to the presenter with each prompt; copies share one answer. The first of Closed() and Failed()
// counts. If every copy is dropped without either, the launch completes with PromptAbandoned so the
// waiting routine never hangs.
class ReviewPromptReply {
public:
    // The player dismissed the prompt, whatever they chose in it.
    void Closed();
    // The prompt could not be shown.
    void Failed();
    bool IsAnswered() const;

private:
    friend class LocalReviewService;
    struct State;
    explicit ReviewPromptReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Implemented by the game: draws the review dialog and answers through the reply when it is gone.
class ReviewPresenter {
public:
    virtual ~ReviewPresenter() = default;
    virtual void PresentReviewPrompt(ReviewPromptReply reply) = 0;
};

}  // namespace platform
