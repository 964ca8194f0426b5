#pragma once
// The five-day daily-reward calendar.
#include "engine/core/Component.h"

class DailyRewardManager : public engine::Component {
    ENGINE_COMPONENT(DailyRewardManager)
public:
    // No server date is known yet, so no reward is ever due.
    bool CheckIfRewardedCanvasSholdBeDisplayed() { return false; }
    void SetUpRewards() {}
};
