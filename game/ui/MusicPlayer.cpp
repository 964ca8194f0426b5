/*
 * Keeps a single music player through two static pointers: the first instance claims them, a later
 * one destroys its own object. The volume routines read the shared source afresh on each step, so
 * they end once the player is gone.
 */
#include "game/ui/MusicPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

MusicPlayer* MusicPlayer::musicPlayer = nullptr;
engine::AudioSource* MusicPlayer::musicPlayerAudioSource = nullptr;

void MusicPlayer::OnCreate() {
    if (!musicPlayer) {
        object().MarkSurvivor();
        musicPlayer = this;
        musicPlayerAudioSource = object().GetComponent<engine::AudioSource>();
    } else if (musicPlayer != this) {
        // The copy a reloaded scene brings: the music that plays already goes on.
        object().world().Destroy(&object());
    }
}

void MusicPlayer::OnDestroy() {
    // A destroyed duplicate comes through here too and must not clear the pointers of the player
    // still in use.
    if (musicPlayer == this) {
        musicPlayer = nullptr;
        musicPlayerAudioSource = nullptr;
    }
}

engine::Routine MusicPlayer::LowerMusicVolumeDuringGame() {
    for (;;) {
        engine::AudioSource* music = musicPlayerAudioSource;
        // Going from 0.5 down to 0.2 takes about 30 steps of 0.01, roughly three seconds.
        if (!music || !(music->volume() > 0.2f)) co_return;
        music->SetVolume(music->volume() - 0.01f);
        co_await engine::Seconds(0.1f);
    }
}

engine::Routine MusicPlayer::RaiseMusicVolumeDuringGame() {
    for (;;) {
        engine::AudioSource* music = musicPlayerAudioSource;
        if (!music || !(music->volume() < 0.5f)) co_return;
        music->SetVolume(music->volume() + 0.01f);
        co_await engine::Seconds(0.1f);
    }
}
