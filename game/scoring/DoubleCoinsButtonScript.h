#pragma once
// The double-coins offer of the end-of-round screen: a fixed 20 coins for a rewarded video watched
// to its end (or clicked), once per scene load.
#include "engine/core/Component.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine

class DoubleCoinsButtonScript : public engine::Component {
    ENGINE_COMPONENT(DoubleCoinsButtonScript)
public:
    static constexpr int NUMBER_OF_REWARD_COINS = 20;
    engine::Transform* _coinTextTransform = nullptr;

    // Launches the coins one by one, 0.2 s apart; each is credited when it arrives.
    engine::Routine CreateCoins(int numberOfCoins);

    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine DoubleCoinsRoutine();
    engine::Routine CoinFlight(int zPosition);
    engine::Button* button_ = nullptr;
};
