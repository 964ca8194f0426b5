#pragma once
// The close button of the tutorial canvas.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class TutorialCloseButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(TutorialCloseButtonScript_)
public:
    engine::Button* _closeButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
