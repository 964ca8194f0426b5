#pragma once
// Kept on the registry object for the layout of the scene's components; it does nothing.
#include "engine/core/Component.h"

class ScrollingMenuFunctions_ : public engine::Component {
    ENGINE_COMPONENT(ScrollingMenuFunctions_)
public:
};
