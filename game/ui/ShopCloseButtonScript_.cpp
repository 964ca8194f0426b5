#include "game/ui/ShopCloseButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void ShopCloseButtonScript_::OnStart() {
    _shopCloseButton_ = menu_button::OwnButton(*this);
    if (_shopCloseButton_) _shopCloseButton_->onClick().AddListener([this] { ClickButton_(); });
}

void ShopCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine ShopCloseButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->CloseShop_();
}
