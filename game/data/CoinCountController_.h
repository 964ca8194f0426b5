#pragma once
// The coin counter of the interface.
#include <string>

#include "engine/core/Component.h"

class CoinCountController_ : public engine::Component {
    ENGINE_COMPONENT(CoinCountController_)
public:
    void DisplayCoinCount_(int coins_);
    // The balance as the counter shows it: every digit up to five of them, then in thousands,
    // millions and billions ("123K", "1.2M", "45M", "2.1B"), cut rather than rounded so it never
    // shows more than the player has.
    static std::string CoinText(int coins);
};
