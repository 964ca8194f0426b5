#pragma once
// The egg stock of the round and its counter on the in-round interface.
#include "engine/core/Component.h"

namespace engine {
class Animator;
}

class EggCountController_ : public engine::Component {
    ENGINE_COMPONENT(EggCountController_)
public:
    int _eggCount_ = 0;
    engine::Animator* _gameUIAnim = nullptr;

    // A positive change pops the counter.
    void SetEggCount_(int i_);
    int GetEggCount_() const { return _eggCount_; }
    void SetEggCountText_();

    void OnStart() override;
};
