#pragma once
// A place sounds play from. Its clip plays with Play (looping if asked) and can be stopped, paused
// and resumed; PlayOneShot plays any clip once on top of whatever the source already plays. What a
// source plays is heard at listener volume x source volume x the one-shot's scale, and not at all
// while the source is muted; volume and mute changes reach sounds already playing. Disabling the
// source (or deactivating its object) stops everything it plays.
//
// Scene-file properties: "clip" (resource path), "volume", "loop", "mute", "playOnAwake".
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"

namespace engine {

class AudioClip;
class AudioSystem;

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    const AudioClip* clip() const { return clip_; }
    void SetClip(const AudioClip* clip) { clip_ = clip; }
    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

    // Starts the clip from the beginning (the previous play of the clip stops; one-shots go on).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // The clip is playing (not paused, not finished).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }

    void PlayOneShot(const AudioClip* clip, float volumeScale = 1);

    // What this source is heard at for a sound of that scale.
    float EffectiveVolume(float volumeScale = 1) const;

    void Load(const nlohmann::json& p) override;
    void Dump(nlohmann::json& out) const override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The audio system of this object's application, if it has one.
    AudioSystem* Audio() const;

    const AudioClip* clip_ = nullptr;
    float volume_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;
    bool paused_ = false;
    int voice_ = 0;  // the clip's voice (0: none)
};

// The one listener of the application in use: a volume over every source, music included. It holds
// for the application's whole run; outside every application it is 1 and cannot be set.
class AudioListener {
public:
    static float volume();
    static void SetVolume(float volume);
};

}  // namespace engine
