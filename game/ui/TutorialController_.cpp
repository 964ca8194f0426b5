/*
 * Builds the tutorial's scrolling panel at start and lets it process dragging once per frame;
 * without a tutorial canvas the panel is built on null.
 */
#include "game/ui/TutorialController_.h"

#include "engine/ui/Canvas.h"
#include "game/core/StoredComponents_.h"

void TutorialController_::OnStart() {
    _tutorialCanvasObject_ = StoredComponents_::TutorialCanvas_ ? &StoredComponents_::TutorialCanvas_->object() : nullptr;
    _tutorialScrollingPanel_ = std::make_unique<ScrollingMenu_>(_tutorialCanvasObject_);
}

void TutorialController_::OnUpdate() {
    if (_tutorialScrollingPanel_) _tutorialScrollingPanel_->ProcessPlayerDragging_();
}
