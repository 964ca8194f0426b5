#pragma once
// One drifting background cloud; every pooled cloud carries one.
#include "engine/core/Component.h"

class Clouds2_ : public engine::Component {
    ENGINE_COMPONENT(Clouds2_)
public:
};
