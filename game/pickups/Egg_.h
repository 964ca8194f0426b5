#pragma once
// A dropped egg and its twin across the wrap edge; every pooled egg carries one.
#include "engine/core/Component.h"

class Egg_ : public engine::Component {
    ENGINE_COMPONENT(Egg_)
public:
};
