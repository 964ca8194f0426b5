#pragma once
// The restart button of the end-of-round screen: the next scene load starts a round at once.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class RestartButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(RestartButtonScript_)
public:
    engine::Button* _restartButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
