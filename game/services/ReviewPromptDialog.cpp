/*
 * Turns a review request into a two-button dialog and reports back through the reply.
 */
#include "game/services/ReviewPromptDialog.h"

#include "game/services/InGameDialog.h"

void ReviewPromptDialog::PresentReviewPrompt(platform::ReviewPromptReply reply) {
    std::vector<InGameDialog::Choice> choices;
    choices.push_back({"Rate it", [reply]() mutable { reply.Closed(); }});
    choices.push_back({"Not now", [reply]() mutable { reply.Closed(); }});
    if (!InGameDialog::Open("Enjoying Flapstrike?", {"A rating helps other players find the game."}, std::move(choices),
                             {"StarIcon", {}})) {
        // Without a running scene there is no dialog whose buttons could answer, so the failure is
        // reported here.
        reply.Failed();
    }
}
