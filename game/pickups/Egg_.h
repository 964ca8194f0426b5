#pragma once
// A dropped egg and its twin across the wrap edge; every pooled egg carries one. The primary egg
// falls under physics, its clone 19.2 units away only mirrors it, and whichever of the two hits
// something first decides for both.
#include "engine/core/Component.h"

namespace engine {
class Animator;
class Collider2D;
class RigidBody2D;
class SceneObject;
}  // namespace engine

class Egg_ : public engine::Component {
    ENGINE_COMPONENT(Egg_)
public:
    bool _hasEggCollided_ = false;
    engine::SceneObject* _cloneEgg_ = nullptr;
    engine::SceneObject* _originalEgg_ = nullptr;
    engine::Animator* EggAnimator_ = nullptr;
    engine::RigidBody2D* EggRB = nullptr;
    engine::Collider2D* EggCol = nullptr;

    // Breaks the egg, then hides it and its partner.
    engine::Routine SplatAndDeactivateEgg();
    // The clone only follows its primary egg: it gets no physics motion of its own.
    void SetCloneEgg_(engine::SceneObject* cloneEgg_);
    void SetOriginalEgg_(engine::SceneObject* originalEgg) { _originalEgg_ = originalEgg; }
    bool GetHasCollided_() const { return _hasEggCollided_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnCollisionBegin(const engine::Collision2D& collision) override;

private:
    void StopEgg();
    void BreakPartnerEgg();
    void HitEnemy(engine::SceneObject& enemy);
};
