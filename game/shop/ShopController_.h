#pragma once
// The coin shop: skin prices, the skin buttons and their purchase confirmation.
#include "engine/core/Component.h"

class ShopController_ : public engine::Component {
    ENGINE_COMPONENT(ShopController_)
public:
};
