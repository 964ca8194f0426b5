#pragma once
// The swipeable carousel where the player picks one of the skins they own.
#include "engine/core/Component.h"

class SkinSelectionController_ : public engine::Component {
    ENGINE_COMPONENT(SkinSelectionController_)
public:
};
