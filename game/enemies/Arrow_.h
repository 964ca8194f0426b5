#pragma once
// An arrow: loaded on a bow, fired, arcing under reduced gravity, twinned across the wrap edge and
// stuck into whatever it hits. Every pooled arrow carries one.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class Arrow_ : public engine::Component {
    ENGINE_COMPONENT(Arrow_)
public:
    // Makes the arrow stop and stick to what it hit (the bird, the ground).
    void AttachArrowToHitObject_(engine::Transform& parentTransform_);
    // Hides the arrow; with removeCloneArrow_ its copy across the edge goes too.
    void DeactivateArrow_(bool removeCloneArrow_);

    // This arrow's copy across the wrap edge, or none.
    engine::SceneObject* _arrowCopy_ = nullptr;
};
