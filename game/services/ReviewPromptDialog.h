#pragma once
// Draws the review prompt of the local review service as an in-game dialog. The program keeps one
// for its whole run and hands it to the service.
#include "platform/ReviewService.h"

class ReviewPromptDialog final : public platform::ReviewPresenter {
public:
    // Whatever the player picks, the prompt counts as closed; a dialog that goes away with its
    // scene drops the reply, which the service reads as abandoned.
    void PresentReviewPrompt(platform::ReviewPromptReply reply) override;
};
