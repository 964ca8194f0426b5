/*
 * Closes the shop through the shared click routine, with no immediate step, so CloseShop_ comes
 * after the sound and delay.
 */
#include "game/ui/ShopCloseButtonScript_.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void ShopCloseButtonScript_::OnStart() {
    _shopCloseButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void ShopCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine ShopCloseButtonScript_::ClickRoutine() {
    return menu_button::Click({}, menu_button::OnUI(&UIController_::CloseShop_));
}
