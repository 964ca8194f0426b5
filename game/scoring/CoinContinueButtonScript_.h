/*
 * Declares a component whose click handler starts a routine; the button pointer is null until
 * OnStart stores the registration's result.
 */
#pragma once
// The continue-with-coins button of the end-of-round screen.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class CoinContinueButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(CoinContinueButtonScript_)
public:
    engine::Button* _continueButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
