/*
 * Declares a component with a start hook, a click handler and the routine behind it; the button
 * pointer starts null.
 */
#pragma once
// The continue-by-video button of the end-of-round screen.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class AdContinueButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(AdContinueButtonScript_)
public:
    engine::Button* _continueButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
