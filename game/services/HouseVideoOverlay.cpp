/*
 * Presents a rewarded video as an InGameDialog whose per-frame callback counts the time down.
 * Button presses, the end of the countdown and a failure to open are each reported to the session.
 */
#include "game/services/HouseVideoOverlay.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/base/Context.h"
#include "engine/core/World.h"
#include "engine/routine/Time.h"
#include "game/services/InGameDialog.h"
#include "game/services/WebPage.h"

namespace {

// Rounds up, so 4.2 s left reads as 5 and 0 does not appear while time remains.
std::string Countdown(float seconds) {
    return "Your reward in " + std::to_string(static_cast<int>(std::ceil(seconds))) + " s";
}

}  // namespace

bool HouseVideoOverlay::CanPresentHouseVideo() const { return engine::Context::CurrentWorld() != nullptr; }

void HouseVideoOverlay::PresentHouseVideo(platform::HouseVideoSession session) {
    // The dialog copies its update callback before each call, so the countdown state is shared;
    // values held in the callback itself would start afresh every frame.
    auto left = std::make_shared<float>(session.Seconds());
    auto watched = std::make_shared<bool>(false);
    std::vector<InGameDialog::Choice> choices;
    // A click counts as a finished video, and the player is shown where the click leads.
    choices.push_back({"Learn more",
                       [session]() mutable {
                           session.Clicked();
                           if (InGameDialog* d = InGameDialog::Current()) d->SetLine(0, "The game's page opens in your browser.");
                           web_page::Open("/");
                       },
                       false});
    // The dialog closes before this action runs. As the last closing choice it is also what the
    // back key picks.
    choices.push_back({"Close", [session]() mutable { session.Closed(); }, true});
    InGameDialog* dialog = InGameDialog::Open(session.TestMode() ? "Test video" : "A word from Flapstrike",
                                              {"Eggs, arrows and a very brave bird.", Countdown(*left)}, std::move(choices),
                                              {"VideoIcon", {}});
    // The dialog is null when there is no current world.
    if (!dialog) {
        session.FailedToShow();
        return;
    }
    session.Shown();
    // The round is frozen or over while the overlay is up; the countdown runs on real time.
    dialog->onUpdate = [session, left, watched](InGameDialog& d) mutable {
        // Once the time is up later frames stop here, so the session hears of it once.
        if (*watched) return;
        *left -= engine::Time::unscaledDeltaTime();
        if (*left > 0) {
            d.SetLine(1, Countdown(*left));
            return;
        }
        *watched = true;
        session.Watched();
        d.SetLine(1, "Reward earned: close to carry on");
    };
}
