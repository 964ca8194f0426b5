#pragma once
// Swaps the bird's sprites, frame by frame, for those of the selected skin's sheet.
#include "engine/core/Component.h"

class SkinController_ : public engine::Component {
    ENGINE_COMPONENT(SkinController_)
public:
};
