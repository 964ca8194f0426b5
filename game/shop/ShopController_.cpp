#include "game/shop/ShopController_.h"

#include "game/core/StoredComponents_.h"
#include "game/ui/UIController_.h"

void ShopController_::OnStart() {
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->CloseSkinPurchaseConfirmationScreen_();
}
