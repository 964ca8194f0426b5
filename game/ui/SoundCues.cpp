/*
 * Turns a few gameplay sounds into short-lived coloured sprites. Heard picks a colour from the
 * clip and passes a point above the source to Show, on the component held in current_, which
 * OnCreate sets and OnDestroy clears. Show fills the next slot of a fixed ring, and OnUpdate
 * counts each slot down, fades it and switches its object off.
 */
#include "game/ui/SoundCues.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRef.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "game/core/StoredComponents_.h"
#include "game/data/ComfortSettings.h"
#include "game/data/DataController_.h"

using S = StoredComponents_;

SoundCues* SoundCues::current_ = nullptr;

namespace {

// Above an archer's bow, clear of its wheels and of the bird flying low.
constexpr float kAbove = 2.2f;
constexpr float kScale = 0.6f;
const engine::Vec4 kReady{1, 0.82f, 0.25f, 1};
const engine::Vec4 kShot{1, 0.35f, 0.35f, 1};
const engine::Vec4 kStronger{0.72f, 0.5f, 1, 1};

}  // namespace

bool SoundCues::Wanted() { return DataController_::GetIsSFXMuted_() || ComfortSettings::Get().visualSoundCues; }

void SoundCues::Heard(const engine::AudioSource& source, const engine::AudioClip& clip) {
    if (!current_ || !Wanted()) return;
    const engine::AudioClip* c = &clip;
    engine::Vec4 colour;
    // Clips are matched by address against the stored ones; a clip not listed here, or a source
    // heard with no current_ set, shows nothing.
    if (c == S::EnemyActivateSound_) {
        colour = kReady;
    } else if (c == S::ArrowShootSound_) {
        colour = kShot;
    } else if (c == S::EnemyUpgrade1Sound_ || c == S::EnemyUpgrade2Sound_ || c == S::EnemyUpgrade3Sound_) {
        colour = kStronger;
    } else {
        return;
    }
    current_->Show(source.transform().position() + engine::Vec3(0, kAbove, 0), colour);
}

void SoundCues::OnCreate() {
    current_ = this;
    const engine::Sprite* speaker = engine::LoadSheetSprite("Art/Game/Effects", "SoundCue");
    for (Cue& cue : cues_) {
        engine::SceneObject* o = object().world().CreateObject("SoundCue", &transform());
        o->transform().SetLocalScale({kScale, kScale, 1});
        cue.sprite = o->AddComponent<engine::SpriteRenderer>();
        cue.sprite->SetSprite(speaker);
        cue.sprite->SetSortingLayer("Effects");
        cue.sprite->SetSortingOrder(20);
        o->SetActive(false);
    }
}

void SoundCues::OnDestroy() {
    // A newer instance may already have taken the pointer, so only its present holder clears it.
    if (current_ == this) current_ = nullptr;
}

void SoundCues::Show(engine::Vec3 at, engine::Vec4 colour) {
    Cue& cue = cues_[next_];
    // The ring wraps after eight, so a ninth cue within one second takes over the oldest slot.
    next_ = (next_ + 1) % cues_.size();
    engine::SceneObject& o = cue.sprite->object();
    o.transform().SetPosition({at.x, at.y, 0});
    lastAt_ = o.transform().position();
    cue.colour = colour;
    cue.left = kSeconds;
    cue.sprite->SetColor(colour);
    o.SetActive(true);
}

void SoundCues::OnUpdate() {
    const float dt = engine::Time::deltaTime();
    for (Cue& cue : cues_) {
        if (cue.left <= 0) continue;
        cue.left -= dt;
        if (cue.left <= 0) {
            cue.sprite->object().SetActive(false);
            continue;
        }
        // Full for most of its second, then gone in the last third.
        engine::Vec4 c = cue.colour;
        // With kSeconds at 1, 0.5 left gives alpha 1 and 0.25 left gives 0.75.
        c.a = cue.left < kSeconds / 3 ? cue.left * 3 / kSeconds : 1;
        cue.sprite->SetColor(c);
    }
}

int SoundCues::showing() const {
    int n = 0;
    for (const Cue& cue : cues_) n += cue.left > 0;
    return n;
}
