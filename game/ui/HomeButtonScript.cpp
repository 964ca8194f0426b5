#include "game/ui/HomeButtonScript.h"

#include "engine/ui/Button.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void HomeButtonScript::OnStart() {
    _homeButton = menu_button::OwnButton(*this);
    if (_homeButton) _homeButton->onClick().AddListener([this] { ClickButton_(); });
}

void HomeButtonScript::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine HomeButtonScript::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateEndGameButtons_();
    DataController_::_restartHome = true;
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::GameController_) StoredComponents_::GameController_->RestartGame_();
}
