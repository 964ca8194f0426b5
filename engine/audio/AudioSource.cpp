/*
 * Turns calls on a source into calls on the audio system of its object's application, which holds
 * the voices; the source keeps just the id of its clip's voice and a paused flag. One-shots start
 * without their id being kept, so Stop reaches them through StopAllOf, while Pause and isPlaying
 * concern the clip alone. Without an audio system, settings are still stored but nothing plays.
 * The listener volume lives in the context: the listener's static calls use the current one,
 * sources use their world's.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {
float AudioListener::volume() {
    const Context* c = Context::Current();
    return c ? c->listenerVolume : 1;
}

void AudioListener::SetVolume(float volume) {
    Context* c = Context::Current();
    if (!c) return;
    c->listenerVolume = std::clamp(volume, 0.0f, 1.0f);
    // The sounds of the application in use follow it now.
    if (c->audio) c->audio->RefreshAll();
}

AudioSystem* AudioSource::Audio() const { return object().world().context().audio; }

float AudioSource::EffectiveVolume(float volumeScale) const {
    if (mute_) return 0;
    // The clamp applies to the product, so a scale above 1 can make up for a low volume: 0.5 x 0.5
    // x 2 gives 0.5, while 1 x 1 x 2 stays at 1.
    return std::clamp(object().world().context().listenerVolume * volume_ * volumeScale, 0.0f, 1.0f);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (AudioSystem* a = Audio()) a->Refresh(*this);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (AudioSystem* a = Audio()) a->Refresh(*this);
}

void AudioSource::Play() {
    AudioSystem* a = Audio();
    if (!clip_ || !a || !isActiveAndEnabled()) return;
    // The id may name a sound that has already ended; the system then finds no such voice and does
    // nothing.
    if (voice_) a->Stop(voice_);
    voice_ = a->Start(*this, *clip_, 1, loop_, false);
    paused_ = false;
}

void AudioSource::Stop() {
    if (AudioSystem* a = Audio()) a->StopAllOf(*this);
    voice_ = 0;
    paused_ = false;
}

void AudioSource::Pause() {
    AudioSystem* a = Audio();
    // A clip that has run out is not marked paused, so a later UnPause has nothing to resume.
    if (!a || !voice_ || paused_ || !a->IsPlaying(voice_)) return;
    a->SetPaused(voice_, true);
    paused_ = true;
}

void AudioSource::UnPause() {
    AudioSystem* a = Audio();
    if (!a || !voice_ || !paused_) return;
    a->SetPaused(voice_, false);
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    AudioSystem* a = Audio();
    return a && voice_ && !paused_ && a->IsPlaying(voice_);
}

void AudioSource::PlayOneShot(const AudioClip* clip, float volumeScale) {
    AudioSystem* a = Audio();
    if (!clip || !a || !isActiveAndEnabled()) return;
    a->Start(*this, *clip, volumeScale, false, true);
}

void AudioSource::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("clip"); it != p.end() && it->is_string()) clip_ = Resources::Load<AudioClip>(it->get<std::string>());
    if (auto it = p.find("volume"); it != p.end() && it->is_number()) volume_ = std::clamp(it->get<float>(), 0.0f, 1.0f);
    if (auto it = p.find("loop"); it != p.end() && it->is_boolean()) loop_ = it->get<bool>();
    if (auto it = p.find("mute"); it != p.end() && it->is_boolean()) mute_ = it->get<bool>();
    if (auto it = p.find("playOnAwake"); it != p.end() && it->is_boolean()) playOnAwake_ = it->get<bool>();
}

void AudioSource::Dump(nlohmann::json& out) const {
    out["clip"] = clip_ ? clip_->path() : std::string();
    out["volume"] = volume_;
    out["mute"] = mute_;
    out["loop"] = loop_;
    out["playing"] = isPlaying();
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

// Voices hold a bare pointer to their source, so none may outlive it. Stopping again after
// OnDisable does no harm.
void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
