#include "game/ui/RestartButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void RestartButtonScript_::OnStart() {
    _restartButton_ = menu_button::OwnButton(*this);
    if (_restartButton_) _restartButton_->onClick().AddListener([this] { ClickButton_(); });
}

void RestartButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine RestartButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateEndGameButtons_();
    DataController_::_restartHome = false;
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::GameController_) StoredComponents_::GameController_->RestartGame_();
}
