#pragma once
// Loads new arrows onto the archers' bows from the arrow pool.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class ArrowSpawnerScript_ : public engine::Component {
    ENGINE_COMPONENT(ArrowSpawnerScript_)
public:
    // How far up the bow's own axis a loaded arrow sits, and how far it may be turned off the bow's
    // line either way (degrees).
    static constexpr float kArrowHeightOnBow = 3.7f;
    static constexpr float kMaxAimError = 3.0f;
    // Loaded arrows are drawn in front of the bow.
    static constexpr float kArrowDepthOnBow = 3.0f;

    // A new arrow from the pool, loaded on the bow: a child of it that turns with it. None when the
    // pool has no arrow that can fly.
    static engine::SceneObject* SpawnArrow_(engine::Transform& parentTransform_);
};
