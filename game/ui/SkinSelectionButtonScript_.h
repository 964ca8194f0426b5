/*
 * Declares a component that finds its button in OnStart and runs a routine for each click to open
 * the skin selection.
 */
#pragma once
// The skin-selection button of the main menu.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class SkinSelectionButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(SkinSelectionButtonScript_)
public:
    engine::Button* _skinSelectionButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
