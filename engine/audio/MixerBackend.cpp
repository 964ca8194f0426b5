/*
 * Turns clips into SDL_mixer chunks and plays them on mixer channels, after a worker thread has
 * opened the sound device. OpenMixerBackend starts that worker; Take waits for it and hands out
 * the backend, which from then on owns the device and closes it when destroyed. Play returns a
 * handle that names a channel and the sound it was given for, and the calls that take a handle
 * look it up through Channel first. Chunks are kept by clip id until the clip is forgotten or the
 * backend goes.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"

namespace engine::audio_detail {
namespace {

constexpr int kFrequency = 44100;
// 1024 frames at 44100 per second make a buffer of about 23 ms.
constexpr int kChunkFrames = 1024;
constexpr int kFirstChannels = 32;
// A handle has 8 bits for the channel, so this must not exceed 256.
constexpr int kMostChannels = 128;

class MixerBackend final : public Backend {
public:
    MixerBackend() {
        AddClipForgetter(&MixerBackend::Forget, this);
        Mix_AllocateChannels(kFirstChannels);
        generation_.assign(kFirstChannels, 0);
    }
    ~MixerBackend() override {
        RemoveClipForgetter(this);
        Mix_HaltChannel(-1);
        for (auto& [id, chunk] : chunks_) {
            if (chunk) Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        // Balances the SDL_InitSubSystem of MixerOpening::Open, under the same lock.
        std::lock_guard lock(Os::SubsystemLock());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool isDevice() const override { return true; }

    int Play(const AudioClip& clip, float volume, bool loop) override {
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return -1;
        int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0 && static_cast<int>(generation_.size()) < kMostChannels) {
            // Every channel busy: a burst of one-shots; make room rather than drop the sound.
            const int more = std::min(kMostChannels, static_cast<int>(generation_.size()) * 2);
            Mix_AllocateChannels(more);
            generation_.resize(static_cast<std::size_t>(more), 0);
            ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (ch < 0) return -1;
        // A channel keeps the volume of its last sound, so each new one sets its own.
        Mix_Volume(ch, ToMixer(volume));
        // The count is cut to 23 bits so that, shifted past the channel's 8, the handle stays
        // non-negative: channel 5 on its third sound gives 3 * 256 + 5 = 773.
        const int gen = ++generation_[static_cast<std::size_t>(ch)] & 0x7fffff;
        return (gen << 8) | ch;
    }

    void Stop(int handle) override {
        if (int ch = Channel(handle); ch >= 0) Mix_HaltChannel(ch);
    }

    void SetPaused(int handle, bool paused) override {
        if (int ch = Channel(handle); ch >= 0) paused ? Mix_Pause(ch) : Mix_Resume(ch);
    }

    bool IsAlive(int handle) override {
        // The generation does not change when a sound ends, so a finished sound's handle still
        // finds its channel until the next Play there; the mixer has to be asked.
        const int ch = Channel(handle);
        return ch >= 0 && (Mix_Playing(ch) || Mix_Paused(ch));
    }

    void SetVolume(int handle, float volume) override {
        if (int ch = Channel(handle); ch >= 0) Mix_Volume(ch, ToMixer(volume));
    }

private:
    static int ToMixer(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

    // The channel a handle names, or -1 once another sound has taken it.
    int Channel(int handle) const {
        if (handle < 0) return -1;
        const int ch = handle & 0xff;
        if (ch >= static_cast<int>(generation_.size())) return -1;
        return (generation_[static_cast<std::size_t>(ch)] & 0x7fffff) == (handle >> 8) ? ch : -1;
    }

    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        if (auto it = chunks_.find(clip.id()); it != chunks_.end()) return it->second;
        const auto& b = clip.bytes();
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1);
        if (!chunk) Log::Error("Sound " + clip.path() + " cannot be decoded: " + Mix_GetError());
        // A failed decode is stored as nullptr too, so the clip is reported once and not decoded
        // again on every Play.
        chunks_[clip.id()] = chunk;
        return chunk;
    }

    static void Forget(std::uint64_t id, void* self) {
        auto* m = static_cast<MixerBackend*>(self);
        if (auto it = m->chunks_.find(id); it != m->chunks_.end()) {
            if (it->second) Mix_FreeChunk(it->second);  // halts the channels playing it
            m->chunks_.erase(it);
        }
    }

    std::unordered_map<std::uint64_t, Mix_Chunk*> chunks_;
    // One count per allocated channel, so its size is also the number of channels.
    std::vector<int> generation_;
};

class MixerOpening final : public DeviceOpening {
public:
    MixerOpening() {
        // The worker uses this object, which must outlive it; the destructor sees to that by
        // waiting in Take.
        thread_ = SDL_CreateThread(&MixerOpening::Run, "sound device", this);
        // Without a thread the device opens here, and finished() is true from the start.
        if (!thread_) Open();
    }
    // A device opened for nobody is closed again.
    ~MixerOpening() override {
        std::string error;
        Take(error);
    }

    bool finished() const override { return finished_.load(std::memory_order_acquire); }

    std::unique_ptr<Backend> Take(std::string& error) override {
        if (thread_) SDL_WaitThread(thread_, nullptr);
        thread_ = nullptr;
        if (taken_) return nullptr;
        taken_ = true;
        if (!opened_) {
            error = error_;
            return nullptr;
        }
        return std::make_unique<MixerBackend>();
    }

private:
    static int Run(void* self) {
        static_cast<MixerOpening*>(self)->Open();
        return 0;
    }

    void Open() {
        {
            std::lock_guard lock(Os::SubsystemLock());
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                error_ = SDL_GetError();
            } else {
                Mix_Init(MIX_INIT_OGG);
                if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
                    // Read before the two quits, which may replace SDL's error text.
                    error_ = Mix_GetError();
                    Mix_Quit();
                    SDL_QuitSubSystem(SDL_INIT_AUDIO);
                } else {
                    opened_ = true;
                }
            }
        }
        // Set on failure as well, or a caller polling finished() would wait forever.
        finished_.store(true, std::memory_order_release);
    }

    SDL_Thread* thread_ = nullptr;
    std::atomic<bool> finished_{false};
    // Written by the worker before `finished_`, read after it (or after the worker is waited for).
    bool opened_ = false;
    std::string error_;
    bool taken_ = false;
};

}  // namespace

std::unique_ptr<DeviceOpening> OpenMixerBackend() { return std::make_unique<MixerOpening>(); }

}  // namespace engine::audio_detail
