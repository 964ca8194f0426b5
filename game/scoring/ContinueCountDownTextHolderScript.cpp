/*
 * OnStart adds an event to the end of the countdown clip, and OnAnimationEvent answers that event
 * by setting the time scale to 1. The two halves are joined only by the text "ResetTimeScale",
 * which must be the same in both.
 */
#include "game/scoring/ContinueCountDownTextHolderScript.h"

#include <memory>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "game/core/StoredComponents_.h"

void ContinueCountDownTextHolderScript::OnStart() {
    anim = StoredComponents_::GameUI_ ? StoredComponents_::GameUI_->object().GetComponent<engine::Animator>() : nullptr;
    // Without the interface's animator and its controller there is no clip to search, so no event
    // is added.
    if (!anim || !anim->runtimeAnimatorController()) return;
    engine::AnimationEvent resetEvent;
    resetEvent.functionName = "ResetTimeScale";
    for (const std::unique_ptr<engine::AnimationClip>& clip : anim->runtimeAnimatorController()->animationClips()) {
        if (clip->name() != "CountDownAnimation") continue;
        resetEvent.time = clip->length();
        // The controller is shared across scene loads; the clip keeps one copy of the event.
        clip->AddEvent(resetEvent);
        break;
    }
}

void ContinueCountDownTextHolderScript::ResetTimeScale() { engine::Time::SetTimeScale(1); }

bool ContinueCountDownTextHolderScript::OnAnimationEvent(const engine::AnimationEvent& event) {
    // False reports an event under another name as not handled here.
    if (event.functionName != "ResetTimeScale") return false;
    ResetTimeScale();
    return true;
}
