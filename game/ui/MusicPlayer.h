#pragma once
// The background music: one player for the whole run, surviving scene loads, that dips the music
// while a round runs.
#include "engine/core/Component.h"

namespace engine {
class AudioSource;
}

class MusicPlayer : public engine::Component {
    ENGINE_COMPONENT(MusicPlayer)
public:
    static MusicPlayer* musicPlayer;
    static engine::AudioSource* musicPlayerAudioSource;

    engine::AudioSource* GetMusicPlayerAudioSource() const { return musicPlayerAudioSource; }
    // Routines of whichever component starts them; they end with that component.
    static engine::Routine LowerMusicVolumeDuringGame();
    static engine::Routine RaiseMusicVolumeDuringGame();

    void OnCreate() override;
    void OnDestroy() override;
};
