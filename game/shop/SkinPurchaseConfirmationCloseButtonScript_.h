#pragma once
// The close button of the skin-purchase confirmation panel. Unlike the menu buttons it does not
// wait the click delay: the panel goes one frame after the click.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class SkinPurchaseConfirmationCloseButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(SkinPurchaseConfirmationCloseButtonScript_)
public:
    engine::Button* _button_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
