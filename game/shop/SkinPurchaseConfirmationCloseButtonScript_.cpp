/*
 * Plays the click sound when the close button is tapped and closes the confirmation through
 * UIController_ on the next frame.
 */
#include "game/shop/SkinPurchaseConfirmationCloseButtonScript_.h"

#include "game/core/StoredComponents_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void SkinPurchaseConfirmationCloseButtonScript_::OnStart() {
    _button_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void SkinPurchaseConfirmationCloseButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine SkinPurchaseConfirmationCloseButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    co_await engine::NextFrame();
    // The controller is looked up after the wait, so the check applies to the frame that uses it.
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->CloseSkinPurchaseConfirmationScreen_();
}
