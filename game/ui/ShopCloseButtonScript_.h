#pragma once
// The close button of the shop canvas.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class ShopCloseButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(ShopCloseButtonScript_)
public:
    engine::Button* _shopCloseButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
