#pragma once
// On a cloud's first child: when the child's circle trigger meets an edge strip while the cloud
// drifts outward, the cloud jumps one strip width to the other side and a pooled clone finishes
// sliding out where it was, so the cloud is seen leaving and entering at once.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class Clouds2_;

class CloudTeleporter_ : public engine::Component {
    ENGINE_COMPONENT(CloudTeleporter_)
public:
    Clouds2_* _clouds2Script_ = nullptr;
    engine::Transform* _transform = nullptr;

    void DisableCollider_();
    void EnableCollider_();
    // A copy from the pool named like the cloud, at this child's position and angles; none when the
    // pool is missing or empty.
    engine::SceneObject* CreateClone_();
    // Moves the parent cloud one strip width: to the right for a cloud that left over the left edge
    // (direction_ false), to the left for one that left over the right edge.
    void TeleportCloud_(bool direction_);
    void SetCloneCloudMovementSpeed_(engine::SceneObject* clone_);

    void OnCreate() override;
    void OnTriggerBegin(engine::Collider2D& other) override;

private:
    // Both edges do the same four steps; only the direction differs.
    void Wrap(bool direction);
};
