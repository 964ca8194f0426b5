#include "game/data/CoinCountController_.h"

#include <cstdio>
#include <cstdlib>

#include "engine/ui/TextField.h"
#include "game/core/StoredComponents_.h"

std::string CoinCountController_::CoinText(int coins) {
    const long long whole = std::llabs(static_cast<long long>(coins));
    if (whole < 100'000) return std::to_string(coins);
    // The counter holds five digits; a sixth would spill out of it. Thousands and millions past ten
    // go without a decimal, which would make the text as wide as the digits it replaces.
    const char* sign = coins < 0 ? "-" : "";
    char text[16];
    if (whole < 1'000'000) {
        std::snprintf(text, sizeof text, "%s%lldK", sign, whole / 1'000);
    } else if (whole < 10'000'000) {
        std::snprintf(text, sizeof text, "%s%lld.%lldM", sign, whole / 1'000'000, whole / 100'000 % 10);
    } else if (whole < 1'000'000'000) {
        std::snprintf(text, sizeof text, "%s%lldM", sign, whole / 1'000'000);
    } else {
        std::snprintf(text, sizeof text, "%s%lld.%lldB", sign, whole / 1'000'000'000, whole / 100'000'000 % 10);
    }
    return text;
}

void CoinCountController_::DisplayCoinCount_(int coins_) {
    if (StoredComponents_::CoinCountText_) StoredComponents_::CoinCountText_->SetText(CoinText(coins_));
}
