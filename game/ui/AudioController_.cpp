/*
 * Plays one-shot clips on a given source, or on the one found on its own object at start, and
 * tells SoundCues about them.
 */
#include "game/ui/AudioController_.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "game/ui/SoundCues.h"

void AudioController_::OnStart() { _defaultAudioSource_ = object().GetComponent<engine::AudioSource>(); }

void AudioController_::PlayAudio_(const engine::AudioClip* audioClip_, float volumeScale_) {
    PlayAudio_(_defaultAudioSource_, audioClip_, volumeScale_);
}

void AudioController_::PlayAudio_(engine::AudioSource* audioSource_, const engine::AudioClip* audioClip_,
                                  float volumeScale_) {
    if (audioSource_ && audioClip_) {
        audioSource_->PlayOneShot(audioClip_, volumeScale_);
        // Reported only when both source and clip exist, so a skipped sound gives no cue.
        SoundCues::Heard(*audioSource_, *audioClip_);
    }
}
