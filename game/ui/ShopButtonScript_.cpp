/*
 * Opens the shop from the main menu: the menu buttons are deactivated at the click, and OpenShop_
 * runs after the shared delay.
 */
#include "game/ui/ShopButtonScript_.h"

#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void ShopButtonScript_::OnStart() {
    _shopButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void ShopButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine ShopButtonScript_::ClickRoutine() {
    return menu_button::Click(menu_button::OnUI(&UIController_::DeactivateMainMenuButtons),
                              menu_button::OnUI(&UIController_::OpenShop_));
}
