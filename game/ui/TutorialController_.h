#pragma once
// Drives the swiped pages of the tutorial canvas.
#include "engine/core/Component.h"

class TutorialController_ : public engine::Component {
    ENGINE_COMPONENT(TutorialController_)
public:
};
