/*
 * Adds a click listener at start; a click starts a routine built from two callbacks, one making
 * the privacy button non-interactable, the other opening the tutorial as from settings when a
 * UIController_ exists.
 */
#include "game/ui/TutorialButtonScript_.h"

#include "game/core/StoredComponents_.h"
#include "game/core/NullSafe.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void TutorialButtonScript_::OnStart() {
    _tutorialButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void TutorialButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine TutorialButtonScript_::ClickRoutine() {
    return menu_button::Click([] { null_safe::SetInteractable(StoredComponents_::PrivacyButton_, false); },
                              [] {
                                  if (UIController_* ui = StoredComponents_::UIController_) ui->OpenTutorial_(true);
                              });
}
