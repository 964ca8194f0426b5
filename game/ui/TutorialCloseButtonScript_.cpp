/*
 * Adds a click listener at start; a click starts a routine built from two callbacks, one making
 * the privacy button interactable again, the other bound to UIController_'s CloseTutorial_.
 */
#include "game/ui/TutorialCloseButtonScript_.h"

#include "game/core/StoredComponents_.h"
#include "game/core/NullSafe.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void TutorialCloseButtonScript_::OnStart() {
    _closeButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void TutorialCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine TutorialCloseButtonScript_::ClickRoutine() {
    return menu_button::Click([] { null_safe::SetInteractable(StoredComponents_::PrivacyButton_, true); },
                              menu_button::OnUI(&UIController_::CloseTutorial_));
}
