/*
 * Finds the text's animator once at creation; if there is none, it logs the object's name and
 * leaves the pointer null.
 */
#include "game/enemies/LevelUpTextScript.h"

#include "engine/anim/Animator.h"
#include "engine/app/Log.h"
#include "engine/core/SceneObject.h"

void LevelUpTextScript::OnCreate() {
    levelUpAnimator = object().GetComponentInChildren<engine::Animator>(true);
    if (!levelUpAnimator) engine::Log::Error("A level-up text has no animator, it never shows: " + object().name());
}
