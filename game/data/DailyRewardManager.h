#pragma once
// The five-day daily-reward calendar: 10, 20, 50 and 100 coins, then a skin, one step per claim and
// each claim at least 24 hours of server time after the one before.
#include <array>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

class DailyRewardManager : public engine::Component {
    ENGINE_COMPONENT(DailyRewardManager)
public:
    static constexpr int kRewardCount = 5;
    static constexpr const char* kRewardSkin = "DiscoBirdSpriteSheet";

    engine::SceneObject* _day1Image = nullptr;
    engine::SceneObject* _day2Image = nullptr;
    engine::SceneObject* _day3Image = nullptr;
    engine::SceneObject* _day4Image = nullptr;
    engine::SceneObject* _day5Image = nullptr;
    std::array<engine::SceneObject*, kRewardCount> _rewardObjectList{};

    bool CheckIfRewardedCanvasSholdBeDisplayed();
    void SetUpRewards();
    void ClaimReward();
    void DisableRewardImagesStatus(int numberOfRewards);

    void OnCreate() override;
};
