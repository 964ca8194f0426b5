#pragma once
// The tutorial button of the settings canvas.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class TutorialButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(TutorialButtonScript_)
public:
    engine::Button* _tutorialButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
