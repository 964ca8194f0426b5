/*
 * Keeps one music player and its audio source in static pointers, which the two volume routines
 * use to fade the music gradually.
 */
#include "game/ui/MusicPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "game/core/SingleInstance.h"

MusicPlayer* MusicPlayer::musicPlayer = nullptr;
engine::AudioSource* MusicPlayer::musicPlayerAudioSource = nullptr;

void MusicPlayer::OnCreate() {
    // The copy a reloaded scene brings goes: the music that plays already goes on.
    if (single_instance::Claim(musicPlayer, *this)) musicPlayerAudioSource = object().GetComponent<engine::AudioSource>();
}

void MusicPlayer::OnDestroy() {
    // A duplicate that is destroyed must not clear the pointers of the player that stays.
    if (musicPlayer == this) {
        musicPlayer = nullptr;
        musicPlayerAudioSource = nullptr;
    }
}

engine::Routine MusicPlayer::LowerMusicVolumeDuringGame() {
    for (;;) {
        // Read again on each pass, since OnDestroy may clear it during the wait. From 0.5 down to
        // 0.2 takes about 30 steps, or 3 seconds.
        engine::AudioSource* music = musicPlayerAudioSource;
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
