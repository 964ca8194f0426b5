#pragma once
// A kill zone: whatever enters its trigger is destroyed, object and all.
#include "engine/core/Component.h"

class Barriers_ : public engine::Component {
    ENGINE_COMPONENT(Barriers_)
public:
    void OnTriggerBegin(engine::Collider2D& other) override;
};
