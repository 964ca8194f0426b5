#include "game/pickups/LightningFunctions_.h"

#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/data/ComfortSettings.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/ui/AudioController_.h"

using S = StoredComponents_;

namespace {

constexpr float kLightningVolume = 0.7f;

}  // namespace

void LightningFunctions_::OnStart() {
    // A strike takes at most every archer of the scene.
    if (const EnemySpawner_* spawner = StoredComponents_::EnemySpawnerScript_) {
        struck_.reserve(spawner->_activatedEnemyList_.size() + spawner->_deactivatedEnemyList_.size());
    }
}

void LightningFunctions_::TriggerLightning_(int numberOfEnemiesToBeDestroyed_) {
    // A strike stopped from outside leaves a finished handle behind; that is no running strike.
    if (LightningRoutine_ && !LightningRoutine_.finished()) return;
    LightningRoutine_ = StartRoutine(TriggerLightningRoutine_(numberOfEnemiesToBeDestroyed_));
}

engine::Routine LightningFunctions_::TriggerLightningRoutine_(int numberOfEnemiesToBeDestroyed_) {
    engine::Animator* sky = S::BackGround_ ? S::BackGround_->GetComponent<engine::Animator>() : nullptr;
    null_safe::SetTrigger(sky, "TriggerDarkening");
    co_await engine::Seconds(1.0f);
    struck_.clear();
    if (S::EnemySpawnerScript_) S::EnemySpawnerScript_->GetActiveEnemies_(numberOfEnemiesToBeDestroyed_, struck_);
    for (std::size_t i = 0; i < struck_.size(); ++i) {
        engine::SceneObject* enemy = struck_[i];
        EnemyController2_* archer = enemy ? enemy->GetComponent<EnemyController2_>() : nullptr;
        if (!archer || !archer->GetBowStatus_()) continue;
        if (!enemy->transform().Find("LightningBoltAnimationObject") || !enemy->transform().Find("LightningOrbAnimationObject")) {
            engine::Log::Warning("An archer without its lightning children is struck unseen: " + enemy->name());
        }
        engine::Animator* archerAnimator = enemy->GetComponent<engine::Animator>();
        null_safe::SetTrigger(archerAnimator, "PlayLightningBolt");
        // The sky's white flash is the one effect that covers the whole screen; with reduced
        // flashing the bolt on the archer and the slow darkening tell the strike on their own.
        if (!ComfortSettings::Get().reduceFlashing) null_safe::SetTrigger(sky, "LightningStrike");
        null_safe::PlayAudio(S::LightningSound_, kLightningVolume);
        co_await engine::Seconds(0.5f);
        archer->KillEnemy_();
        null_safe::SetTrigger(archerAnimator, "PlayLightningOrb");
        co_await engine::Seconds(0.5f);
    }
    null_safe::SetTrigger(sky, "LightUpBackGround");
    LightningRoutine_ = {};
}
