#pragma once
// The collect button of the daily-rewards menu. It stays usable during its delay, so two quick taps
// claim two successive rewards.
#include "engine/core/Component.h"

class CollectRewardsButtonScript : public engine::Component {
    ENGINE_COMPONENT(CollectRewardsButtonScript)
public:
    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
