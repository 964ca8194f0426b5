/*
 * Starts a round from the main menu: a click plays the sound and deactivates the menu buttons at
 * once, and StartGame_ follows after the delay.
 */
#include "game/ui/PlayButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void PlayButtonScript_::OnStart() {
    _playButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void PlayButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PlayButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateMainMenuButtons();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    // Tested only now, after the wait, so the controller used is the current one.
    if (StoredComponents_::GameController_) StoredComponents_::GameController_->StartGame_();
    co_await engine::NextFrame();
}
