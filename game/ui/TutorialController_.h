#pragma once
// Drives the swiped pages of the tutorial canvas: they snap and turn like the shop's, and the last
// page's play button starts a round.
#include <memory>

#include "engine/core/Component.h"
#include "game/shop/ScrollingMenu_.h"

namespace engine {
class SceneObject;
}

class TutorialController_ : public engine::Component {
    ENGINE_COMPONENT(TutorialController_)
public:
    engine::SceneObject* _tutorialCanvasObject_ = nullptr;
    std::unique_ptr<ScrollingMenu_> _tutorialScrollingPanel_;

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine PlayRoutine();
};
