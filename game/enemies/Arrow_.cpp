#include "game/enemies/Arrow_.h"

#include "engine/core/SceneObject.h"

// Flight and sticking are not part of the game yet: an arrow that touches something stays as it is.
void Arrow_::AttachArrowToHitObject_(engine::Transform&) {}

void Arrow_::DeactivateArrow_(bool removeCloneArrow_) {
    object().SetActive(false);
    if (removeCloneArrow_ && _arrowCopy_) {
        if (Arrow_* copy = _arrowCopy_->GetComponent<Arrow_>()) copy->DeactivateArrow_(true);
    }
}
