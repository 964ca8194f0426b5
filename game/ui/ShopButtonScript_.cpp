#include "game/ui/ShopButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void ShopButtonScript_::OnStart() {
    _shopButton_ = menu_button::OwnButton(*this);
    if (_shopButton_) _shopButton_->onClick().AddListener([this] { ClickButton_(); });
}

void ShopButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine ShopButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateMainMenuButtons();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->OpenShop_();
}
