/*
 * Decides when an archer reaches its next stage and applies that stage's effects after a short
 * burst. CheckForUpgrades_ compares the alive time with three thresholds read in OnStart, plays
 * the sound, starts UpgradeStage and returns the new flags at once. UpgradeStage waits out the
 * burst, then changes the archer's look, force or rate through its setters and shows a pooled
 * text. The archer must store the returned flags before it asks again, or the same stage starts
 * twice.
 */
#include "game/enemies/EnemyUpgradeScript_.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"
#include "game/core/StoredComponents_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/Tuning.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/LevelUpTextScript.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/ui/AudioController_.h"

namespace {

const engine::AudioClip* StageSound(int stage) {
    switch (stage) {
        case 1: return StoredComponents_::EnemyUpgrade1Sound_;
        case 2: return StoredComponents_::EnemyUpgrade2Sound_;
        default: return StoredComponents_::EnemyUpgrade3Sound_;
    }
}

}  // namespace

void EnemyUpgradeScript_::OnCreate() {
    explodeId = engine::Animator::StringToHash("Explode");
    firstUpgradeId = engine::Animator::StringToHash("BallistaFirstUpgrade");
    secondUpgradeId = engine::Animator::StringToHash("BallistaSecondUpgrade");
    thirdUpgradeId = engine::Animator::StringToHash("BallistaThirdUpgrade");
    levelUpId = engine::Animator::StringToHash("LevelUp");
}

void EnemyUpgradeScript_::OnStart() {
    const RemoteSettingsManager& values = tuning::Current();
    // These replace the header's defaults and are read once, so tuning values that change later
    // have no effect here.
    _firstEnemyUpgradeTime_ = static_cast<float>(values.FirstEnemyUpgradeTime_);
    _secondEnemyUpgradeTime_ = static_cast<float>(values.SecondEnemyUpgradeTime_);
    _thirdEnemyUpgradeTime_ = static_cast<float>(values.ThirdEnemyUpgradeTime_);
}

EnemyUpgradeScript_::UpgradeFlags EnemyUpgradeScript_::CheckForUpgrades_(float aliveTime_, bool firstUpgradeSet_,
                                                                         bool secondUpgradeSet_, bool thirdUpgradeSet_,
                                                                         EnemyController2_& enemyController_) {
    const UpgradeFlags unchanged{firstUpgradeSet_, secondUpgradeSet_, thirdUpgradeSet_};
    int stage = 0;
    // Below the first threshold all flags come back false, whatever was passed in. An archer whose
    // alive time has gone back to zero therefore starts again from the first stage.
    if (aliveTime_ < _firstEnemyUpgradeTime_) return {};
    if (!firstUpgradeSet_) {
        // The chain lets one stage through per call. With thresholds 10, 25 and 40, an archer at
        // 50 with no flags set gets stage one now, stage two on the next call and stage three on
        // the one after.
        stage = 1;
    } else if (aliveTime_ > _secondEnemyUpgradeTime_ && !secondUpgradeSet_) {
        stage = 2;
    } else if (aliveTime_ > _thirdEnemyUpgradeTime_ && !thirdUpgradeSet_) {
        stage = 3;
    } else {
        return unchanged;
    }
    if (AudioController_* audio = StoredComponents_::AudioController_) {
        audio->PlayAudio_(enemyController_._enemyAudioSource_, StageSound(stage), kStageVolume);
    }
    StartRoutine(UpgradeStage(stage, enemyController_));
    // The flags are already set while the burst still plays, which keeps calls during that quarter
    // second from starting the stage again.
    return {true, stage >= 2, stage >= 3};
}

engine::Routine EnemyUpgradeScript_::UpgradeStage(int stage, EnemyController2_& enemyController_) {
    engine::Animator* animator = enemyController_._bowBaseAnim_;
    if (animator) animator->SetTrigger(explodeId);
    // The archer is held by reference across this wait, so it has to exist until the routine ends.
    co_await engine::Seconds(kBurstSeconds);
    switch (stage) {
        case 1:
            if (animator) animator->SetTrigger(firstUpgradeId);
            // Bonuses add to the current force: a base of 500 becomes 600 here and 800 after the
            // third stage. Setting the base force again later would drop them.
            enemyController_.SetShootForce_(enemyController_.GetShootForce_() + kFirstStageForceBonus);
            break;
        case 2:
            if (animator) animator->SetTrigger(secondUpgradeId);
            enemyController_.SetShootRate_(true);
            break;
        default:
            if (animator) animator->SetTrigger(thirdUpgradeId);
            enemyController_.SetVeryFastShootRate_(true);
            enemyController_.SetShootForce_(enemyController_.GetShootForce_() + kThirdStageForceBonus);
            break;
    }
    ShowLevelUpText(enemyController_);
}

void EnemyUpgradeScript_::ShowLevelUpText(EnemyController2_& enemyController_) {
    ObjectPooler_* pooler = StoredComponents_::ObjectPooler_;
    const engine::Transform* spawn = enemyController_.GetScoreTextSpawn();
    if (!pooler || !spawn) return;
    engine::SceneObject* text = pooler->SpawnFromPool(_levelUpTextString, spawn->position(), spawn->eulerAngles());
    if (!text) return;
    // The text is already placed and shown by now; without a script or animator only the trigger
    // is skipped.
    if (const LevelUpTextScript* script = text->GetComponent<LevelUpTextScript>(); script && script->levelUpAnimator) {
        script->levelUpAnimator->SetTrigger(levelUpId);
    }
}

engine::Routine EnemyUpgradeScript_::ChangeBowColor_(engine::Vec4 newColor_, engine::SpriteRenderer& objectToUpgrade_) {
    // Read once before the loop, so each step blends from the starting colour and not from the
    // previous mix, which keeps the fade even.
    const engine::Vec4 from = objectToUpgrade_.color();
    // The frame time is added before the wait: the frame that set the colour is the one counted.
    for (float elapsed = 0; elapsed < 1.0f;) {
        objectToUpgrade_.SetColor(from + (newColor_ - from) * elapsed);
        elapsed += engine::Time::deltaTime();
        co_await engine::EndOfFrame();
    }
}
