#pragma once
// The coin counter of the interface.
#include "engine/core/Component.h"

class CoinCountController_ : public engine::Component {
    ENGINE_COMPONENT(CoinCountController_)
public:
    void DisplayCoinCount_(int coins_);
};
