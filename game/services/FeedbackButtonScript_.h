#pragma once
// The feedback button of the main menu: opens the feedback page of the game's web server in the browser.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class FeedbackButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(FeedbackButtonScript_)
public:
    engine::Button* _feedbackButton_ = nullptr;

    void OpenFeedBack();
    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
