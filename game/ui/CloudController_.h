#pragma once
// Equips the background clouds when the scene starts.
#include "engine/core/Component.h"

class CloudController_ : public engine::Component {
    ENGINE_COMPONENT(CloudController_)
public:
};
