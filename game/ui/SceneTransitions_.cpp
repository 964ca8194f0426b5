/*
 * Fades by firing triggers on this object's Animator and sets the sorting order of the nearest
 * Canvas; both are found in OnCreate, and a missing one makes its calls do nothing.
 */
#include "game/ui/SceneTransitions_.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

void SceneTransitions_::OnCreate() {
    _fadeAnim_ = object().GetComponent<engine::Animator>();
    _parentCanvas_ = engine::Canvas::FindNearest(object());
}

void SceneTransitions_::FadeOut_() {
    if (_fadeAnim_) _fadeAnim_->SetTrigger("FadeOut");
}

void SceneTransitions_::FadeIn_() {
    if (_fadeAnim_) _fadeAnim_->SetTrigger("FadeIn");
}

void SceneTransitions_::SetSortingOrder_(int sortingOrder) {
    if (_parentCanvas_) _parentCanvas_->SetSortingOrder(sortingOrder);
}
