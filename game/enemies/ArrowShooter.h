#pragma once
// A stand-alone arrow turret for trying out scenes: placed on an object, it fires an unpooled arrow
// of its own template at the bird every 2 s, with a few degrees of error. No game code adds it and
// the game's archers do not use it.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class Template;
}  // namespace engine

class ArrowShooter : public engine::Component {
    ENGINE_COMPONENT(ArrowShooter)
public:
    static constexpr const char* kArrowTemplatePath = "Prefabs/ShooterArrow";
    static constexpr float kSecondsBetweenShots = 2.0f;
    static constexpr float kMaxAimError = 5.0f;

    void OnEnable() override;
    void OnStart() override;

    // The arrow made by the last shot, or none.
    engine::SceneObject* lastArrow() const { return lastShot; }

private:
    void Shoot();
    engine::Routine ShootRoutine();

    const engine::Template* arrowTemplate = nullptr;
    engine::SceneObject* player = nullptr;
    engine::SceneObject* lastShot = nullptr;
};
