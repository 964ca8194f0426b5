#pragma once
// Counts the archers killed in this scene load.
#include "engine/core/Component.h"

class KillCountController_ : public engine::Component {
    ENGINE_COMPONENT(KillCountController_)
public:
    int _killCount_ = 0;

    void SetKillCount_(int i_) { _killCount_ += i_; }
    int GetKillCount_() const { return _killCount_; }

    void OnStart() override { _killCount_ = 0; }
};
