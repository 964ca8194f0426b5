#pragma once
// The sign-in button: an interactive sign-in to the games service.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class GoogleSignInButtonScript : public engine::Component {
    ENGINE_COMPONENT(GoogleSignInButtonScript)
public:
    engine::Button* button_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
};
