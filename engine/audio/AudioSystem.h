#pragma once
// Audio: SDL_mixer on the sound device, or a null backend that plays nothing and records every
// sound started, with its source and volume, so tests can say which sound played where. Headless
// runs always use the null backend; a device that cannot be opened falls back to it with one
// warning. The device opens on a worker, off the way to the first frame: until it is open the null
// backend stands in, and the sounds still playing then (loops, one-shots within their length) start
// on the device from their beginning. The null backend times sounds on the application's clock, so
// a one-shot stops playing after its clip's length of (unscaled) game time.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"

namespace engine {

class AudioClip;
class AudioSource;

// One sound started, as the null backend saw it.
struct AudioPlay {
    const AudioSource* source = nullptr;
    std::string_view object;  // the source's object name (kept by the audio system)
    std::string_view clip;    // the clip's resource path (kept by the audio system)
    float volumeScale = 1;  // the one-shot's scale (1 for Play)
    float volume = 1;       // what it was heard at: listener x source x scale (0 when muted)
    bool oneShot = false;
    bool loop = false;
    double time = 0;  // unscaled game time
};

namespace audio_detail {
class Backend;
class DeviceOpening;
}

class AudioSystem : public System {
public:
    // With openDevice false (headless) the null backend is used from the start; with it true the
    // device starts opening.
    explicit AudioSystem(bool openDevice);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Sounds go to the device (false while it is still opening).
    bool hasDevice() const;
    // Waits until the device is open or has failed (its warning then written).
    void AwaitDevice();
    // Sounds started under the null backend (while the device opens too), oldest first (the oldest
    // are dropped past a few thousand).
    const std::vector<AudioPlay>& plays() const { return plays_; }
    void ClearPlays() { plays_.clear(); }
    // Sounds playing now.
    std::size_t playingCount();

    void OnAnimate(Runtime& app) override;
    // The audio sources of the runtime's objects find it through its context.
    void OnInstalled(Runtime& runtime) override;
    void OnRemoved(Runtime& runtime) override;

    // For audio sources.
    int Start(AudioSource& source, const AudioClip& clip, float volumeScale, bool loop, bool oneShot);
    void Stop(int voice);
    void StopAllOf(const AudioSource& source);
    void SetPaused(int voice, bool paused);
    bool IsPlaying(int voice);
    // Volumes of what plays changed (one source, or the listener for all).
    void Refresh(const AudioSource& source);
    void RefreshAll();

private:
    struct Voice {
        int id = 0;
        AudioSource* source = nullptr;
        const AudioClip* clip = nullptr;
        float volumeScale = 1;
        int handle = -1;  // the backend's
        bool loop = false;
        bool paused = false;
    };
    Voice* Find(int voice);
    // The device is open (or failed): what still plays moves onto it.
    void TakeDevice();
    void Prune();
    // One copy of each name a recorded sound mentions: a game plays the same few sounds over and
    // over, and recording them must not build a string per sound. The copies go into blocks made
    // up front and never moved, so the first play of each sound does not reach the heap either.
    std::string_view Keep(std::string_view name);

    std::unique_ptr<audio_detail::Backend> backend_;
    std::unique_ptr<audio_detail::DeviceOpening> opening_;  // while the device opens
    std::vector<Voice> voices_;
    std::vector<AudioPlay> plays_;
    std::vector<std::string_view> names_;  // sorted
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    char* nameNext_ = nullptr;  // the unused end of the last block
    std::size_t nameLeft_ = 0;
    int nextVoice_ = 1;
};

}  // namespace engine
