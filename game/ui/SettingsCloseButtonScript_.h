/*
 * Declares a component that finds its button in OnStart and runs a routine for each click to close
 * the settings.
 */
#pragma once
// The close button of the settings canvas.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class SettingsCloseButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(SettingsCloseButtonScript_)
public:
    engine::Button* _closeSettingsButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
