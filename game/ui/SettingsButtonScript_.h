#pragma once
// The settings button of the main menu.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class SettingsButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(SettingsButtonScript_)
public:
    engine::Button* _settingsButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
