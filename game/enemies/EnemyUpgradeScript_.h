#pragma once
// Levels up the archers that stay alive: harder and faster shots in three timed stages, each with a
// sound, a burst, a new look and a floating level-up text. One shared component runs the stages for
// every archer; the archers keep their own stage flags.
#include <string>

#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"

class EnemyController2_;

class EnemyUpgradeScript_ : public engine::Component {
    ENGINE_COMPONENT(EnemyUpgradeScript_)
public:
    // Which stages an archer has reached.
    struct UpgradeFlags {
        bool first = false;
        bool second = false;
        bool third = false;
        bool operator==(const UpgradeFlags&) const = default;
    };

    static constexpr float kFirstStageForceBonus = 100.0f;
    static constexpr float kThirdStageForceBonus = 200.0f;
    static constexpr float kBurstSeconds = 0.25f;
    static constexpr float kStageVolume = 0.7f;

    float _firstEnemyUpgradeTime_ = 10;
    float _secondEnemyUpgradeTime_ = 25;
    float _thirdEnemyUpgradeTime_ = 40;
    std::string _levelUpTextString = "EnemyLevelUpText";

    // Starts at most one stage, the first one not yet reached, and returns the archer's new flags.
    // The stage itself runs on this component, so an archer that dies meanwhile still gets its effect.
    UpgradeFlags CheckForUpgrades_(float aliveTime_, bool firstUpgradeSet_, bool secondUpgradeSet_, bool thirdUpgradeSet_,
                                   EnemyController2_& enemyController_);
    // Fades the renderer to newColor_ over one second.
    engine::Routine ChangeBowColor_(engine::Vec4 newColor_, engine::SpriteRenderer& objectToUpgrade_);

    void OnCreate() override;
    void OnStart() override;

private:
    engine::Routine UpgradeStage(int stage, EnemyController2_& enemyController_);
    void ShowLevelUpText(EnemyController2_& enemyController_);

    int explodeId = 0;
    int firstUpgradeId = 0;
    int secondUpgradeId = 0;
    int thirdUpgradeId = 0;
    int levelUpId = 0;
};
