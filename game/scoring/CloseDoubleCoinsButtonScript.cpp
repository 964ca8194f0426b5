#include "game/scoring/CloseDoubleCoinsButtonScript.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void CloseDoubleCoinsButtonScript::OnStart() {
    if (engine::Button* button = menu_button::OwnButton(*this)) button->onClick().AddListener([this] { ClickButton_(); });
}

void CloseDoubleCoinsButtonScript::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine CloseDoubleCoinsButtonScript::ClickRoutine() {
    menu_button::PlayClickSound();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateDoubleCoinsImage();
}
