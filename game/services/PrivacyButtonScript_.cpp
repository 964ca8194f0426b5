/*
 * A tap starts the menu's click routine, which is given two steps: making the tutorial button
 * unresponsive, and bringing up the consent canvas through the UI controller.
 */
#include "game/services/PrivacyButtonScript_.h"

#include "game/core/StoredComponents_.h"
#include "game/core/NullSafe.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void PrivacyButtonScript_::OnStart() {
    menu_button::Listen(*this, [this] { ClickButton_(); });
}

void PrivacyButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PrivacyButtonScript_::ClickRoutine() {
    return menu_button::Click([] { null_safe::SetInteractable(StoredComponents_::TutorialButton_, false); },
                              menu_button::OnUI(&UIController_::ActivatePrivacyConsentCanvas_));
}
