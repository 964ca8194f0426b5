#pragma once
// A pooled puff of air behind a flapping bird: it hides itself (back to its pool) after its short
// animation.
#include "engine/core/Component.h"

class FlapAirScript_ : public engine::Component {
    ENGINE_COMPONENT(FlapAirScript_)
public:
    static constexpr float kSecondsShown = 2.0f;

    void OnEnable() override;

private:
    engine::Routine DeactivateObject_();
};
