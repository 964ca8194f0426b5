#pragma once
// The full-screen fade panel that covers restarts and continues.
#include "engine/core/Component.h"

namespace engine {
class Animator;
class Canvas;
}  // namespace engine

class SceneTransitions_ : public engine::Component {
    ENGINE_COMPONENT(SceneTransitions_)
public:
    engine::Animator* _fadeAnim_ = nullptr;
    engine::Canvas* _parentCanvas_ = nullptr;

    void FadeOut_();
    void FadeIn_();
    void SetSortingOrder_(int sortingOrder);

    void OnCreate() override;
};
