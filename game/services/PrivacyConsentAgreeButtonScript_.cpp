/*
 * A tap starts the menu's click routine with a single action: it closes the consent canvas and
 * then records the player's consent as true through DataController_, the counterpart of the
 * decline button's false.
 */
#include "game/services/PrivacyConsentAgreeButtonScript_.h"

#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void PrivacyConsentAgreeButtonScript_::OnStart() {
    menu_button::Listen(*this, [this] { ClickButton_(); });
}

void PrivacyConsentAgreeButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PrivacyConsentAgreeButtonScript_::ClickRoutine() {
    return menu_button::Click({}, [this] {
        menu_button::CallUI(&UIController_::DeactivatePrivacyConsentCanvas_);
        TurnOnAdTracking_();
    });
}

void PrivacyConsentAgreeButtonScript_::TurnOnAdTracking_() { DataController_::SetUserPrivacyConsent_(true); }
