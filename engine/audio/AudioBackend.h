#pragma once
// Internal to the audio layer: what plays sounds. Handles name one playing sound each.
#include <memory>
#include <string>

namespace engine {
class AudioClip;
}

namespace engine::audio_detail {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool isDevice() const = 0;
    // A handle, or -1 when the sound cannot start.
    virtual int Play(const AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(int handle) = 0;
    virtual void SetPaused(int handle, bool paused) = 0;
    // Still playing or paused.
    virtual bool IsAlive(int handle) = 0;
    virtual void SetVolume(int handle, float volume) = 0;
};

// Plays nothing; times each sound by its clip's length on the application's unscaled clock.
std::unique_ptr<Backend> MakeNullBackend();
// SDL_mixer on the default device, opened on a worker: opening a device can take a tenth of a
// second or more (and so can giving up on one), which no frame should wait for. Where threads
// cannot be made it opens on the caller's.
class DeviceOpening {
public:
    virtual ~DeviceOpening() = default;
    // The worker is done: Take() answers at once.
    virtual bool finished() const = 0;
    // The backend on the device, waiting for the worker if need be; nullptr (error set) when the
    // device cannot be opened. Answers once.
    virtual std::unique_ptr<Backend> Take(std::string& error) = 0;
};
std::unique_ptr<DeviceOpening> OpenMixerBackend();

}  // namespace engine::audio_detail
