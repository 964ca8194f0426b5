#pragma once
// The home button of the end-of-round screen: the next scene load shows the main menu.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class HomeButtonScript : public engine::Component {
    ENGINE_COMPONENT(HomeButtonScript)
public:
    engine::Button* _homeButton = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
