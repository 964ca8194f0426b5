#pragma once
// Equips the background clouds when the scene starts: each tagged cloud gets its drift, to the
// right when the number in its name is even, to the left when it is odd.
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

class CloudController_ : public engine::Component {
    ENGINE_COMPONENT(CloudController_)
public:
    std::vector<engine::SceneObject*> clouds_;
    bool _movingRight_ = false;

    void OnCreate() override;

private:
    void SetUpClouds_();
};
