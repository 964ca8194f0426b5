/*
 * Registers a click handler whose routine takes two steps: deactivating the main menu buttons,
 * then activating them again and opening the feedback page.
 */
#include "game/services/FeedbackButtonScript_.h"

#include "game/services/WebPage.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void FeedbackButtonScript_::OnStart() {
    _feedbackButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void FeedbackButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine FeedbackButtonScript_::ClickRoutine() {
    return menu_button::Click(menu_button::OnUI(&UIController_::DeactivateMainMenuButtons), [this] {
        // The buttons are activated before the browser is asked for the page.
        menu_button::CallUI(&UIController_::ActivateMainMenuButtons);
        OpenFeedBack();
    });
}

void FeedbackButtonScript_::OpenFeedBack() { web_page::Open("/feedback/"); }
