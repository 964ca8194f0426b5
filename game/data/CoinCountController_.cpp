/*
 * Shows the coin total as plain decimal digits, or does nothing without a registered text field.
 */
#include "game/data/CoinCountController_.h"

#include "engine/ui/TextField.h"
#include "game/core/StoredComponents_.h"
#include <string>

void CoinCountController_::DisplayCoinCount_(int coins_) {
    if (StoredComponents_::CoinCountText_) StoredComponents_::CoinCountText_->SetText(std::to_string(coins_));
}
