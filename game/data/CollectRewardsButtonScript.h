#pragma once
// The collect button of the daily-rewards menu.
#include "engine/core/Component.h"

class CollectRewardsButtonScript : public engine::Component {
    ENGINE_COMPONENT(CollectRewardsButtonScript)
public:
};
