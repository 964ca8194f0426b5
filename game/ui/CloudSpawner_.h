#pragma once
// Kept on the registry object for the layout of the scene's components; nothing starts it.
#include "engine/core/Component.h"

class CloudSpawner_ : public engine::Component {
    ENGINE_COMPONENT(CloudSpawner_)
public:
};
