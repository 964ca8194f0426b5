#pragma once
// Plays the game's sound effects, once each, on the registry object's own audio source or on the
// source of the object the sound belongs to.
#include "engine/core/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

class AudioController_ : public engine::Component {
    ENGINE_COMPONENT(AudioController_)
public:
    engine::AudioSource* _defaultAudioSource_ = nullptr;

    // On top of whatever the source already plays. A missing clip or source plays nothing.
    void PlayAudio_(const engine::AudioClip* audioClip_, float volumeScale_);
    void PlayAudio_(engine::AudioSource* audioSource_, const engine::AudioClip* audioClip_, float volumeScale_);

    void OnStart() override;
};
