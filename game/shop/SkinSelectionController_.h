#pragma once
// The swipeable carousel where the player picks one of the skins they own.
#include <string>

#include "engine/core/Component.h"

class SkinSelectionController_ : public engine::Component {
    ENGINE_COMPONENT(SkinSelectionController_)
public:
    // Makes the carousel button of a newly owned skin usable; no button of that name, nothing.
    void ActivatePurchasedSkinButton_(const std::string& Skin_);
};
