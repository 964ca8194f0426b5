#pragma once
// One drifting background cloud; every pooled cloud carries one. A cloud with a child wraps at the
// edge strips through that child's teleporter.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class Clouds2_ : public engine::Component {
    ENGINE_COMPONENT(Clouds2_)
public:
    bool _moveRight_ = false;
    float _movementSpeed_ = 0;
    engine::SceneObject* _cloudTeleporter_ = nullptr;
    engine::Transform* _cloudTransform = nullptr;

    void SetDirection_(bool moveRight_) { _moveRight_ = moveRight_; }
    bool GetDirection_() const { return _moveRight_; }
    void SetMovementSpeed_(float speed_) { _movementSpeed_ = speed_; }
    float GetMovementSpeed_() const { return _movementSpeed_; }
    // One frame of drift along the cloud's own x axis, in scaled time.
    void MoveCloud_();

    void OnCreate() override;
    void OnUpdate() override;
};
