#pragma once
// The sign-in button: an interactive sign-in to the games service, whose outcome the player is
// told in a short notice.
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class Button;
}

class GoogleSignInButtonScript : public engine::Component {
    ENGINE_COMPONENT(GoogleSignInButtonScript)
public:
    engine::Button* button_ = nullptr;

    void OnStart() override;
    void OnDestroy() override;

private:
    void ClickButton_();
    // The sign-in may answer after the scene has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
