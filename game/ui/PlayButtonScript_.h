#pragma once
// The play button of the main menu.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class PlayButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(PlayButtonScript_)
public:
    engine::Button* _playButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
