/*
 * Follows an egg from its drop to its hiding. While it falls, an egg that holds a clone places
 * that twin one background width away, once per update. The first contact with an archer or the
 * ground sets _hasEggCollided_ on both eggs, stops physics and starts the splat routine, which
 * later hides the pair and clears this egg's links. An archer hit also goes through HitEnemy for
 * the kill, the score and the floating text. SetCloneEgg_ must run after the clone is enabled,
 * because OnEnable makes the body non-kinematic again.
 */
#include "game/pickups/Egg_.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/ui/Canvas.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/scoring/ScoreController_.h"
#include "game/ui/AudioController_.h"

using S = StoredComponents_;

namespace {

constexpr float kSplatVolume = 0.7f;
constexpr float kSplatSeconds = 0.73f;

// Streaks of 5 and above share the last pool, so a streak of 7 gives KillStreak5Text. Zero or a
// negative streak would land there too.
const char* KillTextPoolOf(int killStreak) {
    switch (killStreak) {
        case 1: return "KillStreak1Text";
        case 2: return "KillStreak2Text";
        case 3: return "KillStreak3Text";
        case 4: return "KillStreak4Text";
        default: return "KillStreak5Text";
    }
}

// The sound goes through the struck object's audio source, not one on the egg, which is hidden
// shortly afterwards.
void PlaySplatOn(engine::SceneObject& hit) {
    if (AudioController_* audio = StoredComponents_::AudioController_) {
        audio->PlayAudio_(hit.GetComponent<engine::AudioSource>(), StoredComponents_::EggSplatSound_, kSplatVolume);
    }
}

}  // namespace

void Egg_::OnCreate() {
    EggAnimator_ = object().GetComponent<engine::Animator>();
    EggRB = object().GetComponent<engine::RigidBody2D>();
    EggCol = object().GetComponent<engine::Collider2D>();
}

// Undoes what StopEgg and SetCloneEgg_ did during an earlier use; without it a reused egg would
// hang in the air with no collider, or ignore contacts.
void Egg_::OnEnable() {
    if (EggRB) {
        EggRB->SetSimulated(true);
        EggRB->SetKinematic(false);
    }
    if (EggCol) EggCol->SetEnabled(true);
    _hasEggCollided_ = false;
}

void Egg_::SetCloneEgg_(engine::SceneObject* cloneEgg_) {
    _cloneEgg_ = cloneEgg_;
    if (!cloneEgg_) return;
    if (auto* body = cloneEgg_->GetComponent<engine::RigidBody2D>()) {
        body->SetKinematic(true);
        // A kinematic body keeps whatever speed it had; the clone must not drift between placements.
        body->SetVelocity({0, 0});
    }
}

void Egg_::OnUpdate() {
    if (!_cloneEgg_) return;
    engine::Vec3 p = transform().position();
    // The twin goes to the opposite side of zero: with a width of 19.2, an egg at x = 3 puts it at
    // -16.2 and one at -3 puts it at 16.2. Exactly 0 counts as the right side and gives -19.2.
    p.x += p.x < 0 ? StoredComponents_::BackGroundWidth_ : -StoredComponents_::BackGroundWidth_;
    _cloneEgg_->transform().SetPosition(p);
    _cloneEgg_->transform().SetRotation(transform().rotation());
}

void Egg_::OnCollisionBegin(const engine::Collision2D& collision) {
    if (_hasEggCollided_ || !collision.object) return;
    engine::SceneObject& other = *collision.object;
    if (other.CompareTag("Enemy")) {
        _hasEggCollided_ = true;
        StopEgg();
        StartRoutine(SplatAndDeactivateEgg());
        BreakPartnerEgg();
        HitEnemy(other);
    } else if (other.CompareTag("BarrierGround")) {
        StopEgg();
        BreakPartnerEgg();
        _hasEggCollided_ = true;
        // An egg that reaches the ground is a miss, so the streak ends here.
        if (ScoreController_* score = StoredComponents_::ScoreControllerScript_) score->ResetKillStreak_();
        PlaySplatOn(other);
        StartRoutine(SplatAndDeactivateEgg());
    }
}

void Egg_::StopEgg() {
    if (EggRB) EggRB->SetSimulated(false);
    if (EggCol) EggCol->SetEnabled(false);
}

void Egg_::BreakPartnerEgg() {
    engine::SceneObject* partner = _cloneEgg_ ? _cloneEgg_ : _originalEgg_;
    if (!partner) return;
    Egg_* partnerEgg = partner->GetComponent<Egg_>();
    // With _originalEgg_ set, this egg is the clone and its partner is the primary still falling
    // under physics, so that one has to be stopped as well. A kinematic clone has no fall to stop.
    if (_originalEgg_ && partnerEgg) partnerEgg->StopEgg();
    // The partner follows this egg's fate: its own contacts (the twin reaches the ground a frame
    // later) must not splat, score or break the streak a second time.
    if (partnerEgg) partnerEgg->_hasEggCollided_ = true;
    null_safe::SetTrigger(partner->GetComponent<engine::Animator>(), "SplatEgg");
}

void Egg_::HitEnemy(engine::SceneObject& enemy) {
    ScoreController_* score = S::ScoreControllerScript_;
    EnemyController2_* archer = enemy.GetComponent<EnemyController2_>();
    // The kill itself happens inside this condition. An object without the controller, or a
    // KillEnemy_ that returns false, is treated like a miss: the streak resets and just the splat
    // is heard.
    if (!archer || !archer->KillEnemy_()) {
        if (score) score->ResetKillStreak_();
        PlaySplatOn(enemy);
        return;
    }
    if (S::GameUI_) null_safe::SetTrigger(S::GameUI_->object().GetComponent<engine::Animator>(), "PopScoreText");
    if (score) {
        score->IncrementKillStreak_();
        score->IncreaseKillScore_();
    }
    PlaySplatOn(enemy);
    engine::Transform* spawn = enemy.transform().Find("ScoreTextSpawn");
    if (!spawn || !S::ObjectPooler_) return;
    // Read after the increment above, so the text counts this kill. Without a score controller the
    // kill is shown as a streak of 1.
    const int streak = score ? score->GetKillStreak_() : 1;
    if (engine::SceneObject* text = S::ObjectPooler_->SpawnFromPool(KillTextPoolOf(streak), spawn->position(), spawn->eulerAngles())) {
        null_safe::SetTrigger(text->GetComponentInChildren<engine::Animator>(), "EnemyKilled");
    }
}

engine::Routine Egg_::SplatAndDeactivateEgg() {
    null_safe::SetTrigger(EggAnimator_, "SplatEgg");
    co_await engine::Seconds(kSplatSeconds);
    null_safe::SetTrigger(EggAnimator_, "EggIdle");
    // The partner is looked up after the wait, so the links must stay in place until the splat has
    // been shown.
    if (engine::SceneObject* partner = _cloneEgg_ ? _cloneEgg_ : _originalEgg_) partner->SetActive(false);
    _hasEggCollided_ = false;
    _cloneEgg_ = nullptr;
    _originalEgg_ = nullptr;
    object().SetActive(false);
}
