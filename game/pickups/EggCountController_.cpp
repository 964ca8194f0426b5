/*
 * Keeps the egg stock as a running sum and writes it to the counter text after each change.
 */
#include "game/pickups/EggCountController_.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextField.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include <string>

void EggCountController_::OnStart() {
    _eggCount_ = 0;
    _gameUIAnim = StoredComponents_::GameUI_ ? StoredComponents_::GameUI_->object().GetComponent<engine::Animator>() : nullptr;
}

// Adds i_ to the stock rather than replacing it: with 3 eggs, -1 leaves 2 and plays no pop.
void EggCountController_::SetEggCount_(int i_) {
    if (i_ > 0 && _gameUIAnim) _gameUIAnim->SetTrigger("PopEggText");
    _eggCount_ += i_;
    SetEggCountText_();
}

void EggCountController_::SetEggCountText_() {
    null_safe::SetText(StoredComponents_::EggCountText_, std::to_string(_eggCount_));
}
