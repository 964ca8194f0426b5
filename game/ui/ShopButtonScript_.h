#pragma once
// The shop button of the main menu.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class ShopButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(ShopButtonScript_)
public:
    engine::Button* _shopButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
