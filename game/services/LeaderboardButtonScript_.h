#pragma once
// The leaderboard button of the end-of-round screen: shows the games service's leaderboard.
#include "engine/core/Component.h"

namespace engine {
class Button;
}

class LeaderboardButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(LeaderboardButtonScript_)
public:
    engine::Button* _leaderboardButton_ = nullptr;

    void OnStart() override;

private:
    void ClickButton_();
};
