#pragma once
// The close button of the skin-purchase confirmation panel.
#include "engine/core/Component.h"

class SkinPurchaseConfirmationCloseButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(SkinPurchaseConfirmationCloseButtonScript_)
public:
};
