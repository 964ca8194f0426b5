#pragma once
// The double-coins offer of the end-of-round screen: 20 coins for watching a rewarded video.
#include "engine/core/Component.h"

namespace engine {
class Transform;
}

class DoubleCoinsButtonScript : public engine::Component {
    ENGINE_COMPONENT(DoubleCoinsButtonScript)
public:
    static constexpr int NUMBER_OF_REWARD_COINS = 20;
    engine::Transform* _coinTextTransform = nullptr;
};
