#pragma once
// The coin shop: skin prices, the skin buttons and their purchase confirmation.
#include "engine/core/Component.h"

class ShopController_ : public engine::Component {
    ENGINE_COMPONENT(ShopController_)
public:
    // The skin buttons and prices are not wired yet; the confirmation panel, which the scene
    // keeps active so the registry can find it, is closed on the first frame.
    void OnStart() override;
};
