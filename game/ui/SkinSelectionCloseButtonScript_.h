/*
 * Declares a component that finds its button in OnStart and runs a routine for each click to close
 * the skin selection.
 */
#pragma once
// The close button of the skin-selection canvas.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class SkinSelectionCloseButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(SkinSelectionCloseButtonScript_)
public:
    engine::Button* _closeButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
