#pragma once
// A kind that egg-token content may carry to mark itself; the game reads the token's tag instead.
#include "engine/core/Component.h"

class EggToken_ : public engine::Component {
    ENGINE_COMPONENT(EggToken_)
};
