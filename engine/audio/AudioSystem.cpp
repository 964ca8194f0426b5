/*
 * Keeps the list of sounding voices and passes their starts, stops, pauses and volumes to one
 * backend: the null one at first, the device once it has opened. Callers hold voice ids, which
 * survive that switch, while the backend's handles change with it. OnAnimate and Start look
 * whether the opening is finished, swap the backend if so, and then drop voices that have ended.
 * Starts made under the null backend are also recorded, with names copied into blocks so that a
 * record does not depend on the strings of the object or clip.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Context.h"
#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"

namespace engine {
namespace {
constexpr std::size_t kMostPlaysKept = 4096;
// Room for the names of every object and clip a game plays sounds with.
constexpr std::size_t kNameBlockBytes = 16 * 1024;
constexpr std::size_t kNamesKept = 512;

}  // namespace

namespace audio_detail {
namespace {

// Nothing fires when a sound ends: whether it is alive is worked out from the clock each time
// someone asks, and a slot whose sound has ended is free for the next Play.
class NullBackend final : public Backend {
public:
    NullBackend() { sounds_.reserve(64); }

    bool isDevice() const override { return false; }

    int Play(const AudioClip& clip, float, bool loop) override {
        Sound s;
        s.live = true;
        s.loop = loop;
        s.remaining = clip.length();
        s.since = Now();
        // Reuse a finished slot; handles stay unique through the generation in the high bits.
        for (std::size_t i = 0; i < sounds_.size(); ++i) {
            if (!Alive(sounds_[i])) {
                // The new generation makes handles to the slot's former sound stale, so Get turns
                // them down.
                s.generation = sounds_[i].generation + 1;
                sounds_[i] = s;
                return Handle(i);
            }
        }
        sounds_.push_back(s);
        return Handle(sounds_.size() - 1);
    }

    void Stop(int handle) override {
        if (Sound* s = Get(handle)) s->live = false;
    }

    void SetPaused(int handle, bool paused) override {
        Sound* s = Get(handle);
        if (!s || s->paused == paused || !Alive(*s)) return;
        const double now = Now();
        // Time spent paused does not count, because `since` restarts on resuming. A 3-second clip
        // started at 10 and paused at 11 has 2 seconds left; resumed at 20, it ends at 22.
        if (paused) s->remaining -= now - s->since;  // what is left to play
        s->since = now;
        s->paused = paused;
    }

    bool IsAlive(int handle) override {
        Sound* s = Get(handle);
        return s && Alive(*s);
    }

    void SetVolume(int, float) override {}

private:
    struct Sound {
        bool live = false;
        bool loop = false;
        bool paused = false;
        double remaining = 0;  // seconds left when `since` began
        double since = 0;
        int generation = 0;
    };
    static double Now() { return Time::unscaledTime(); }
    bool Alive(const Sound& s) const { return s.live && (s.loop || s.paused || Now() - s.since < s.remaining); }
    // The slot is in the low 16 bits and 15 bits of generation sit above it, so a handle is never
    // negative and -1 stays free for failure. Slot 3 in generation 2 gives 0x20003.
    int Handle(std::size_t i) const { return (sounds_[i].generation & 0x7fff) << 16 | static_cast<int>(i); }
    Sound* Get(int handle) {
        if (handle < 0) return nullptr;
        const std::size_t i = static_cast<std::size_t>(handle & 0xffff);
        if (i >= sounds_.size() || (sounds_[i].generation & 0x7fff) != (handle >> 16)) return nullptr;
        return &sounds_[i];
    }
    std::vector<Sound> sounds_;
};

}  // namespace

std::unique_ptr<Backend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace audio_detail

AudioSystem::AudioSystem(bool openDevice) {
    backend_ = audio_detail::MakeNullBackend();
    if (openDevice) opening_ = audio_detail::OpenMixerBackend();
    voices_.reserve(64);
    // The record is bounded (it drops its older half when full): all of it is made at once.
    if (!backend_->isDevice()) {
        plays_.reserve(kMostPlaysKept);
        names_.reserve(kNamesKept);
        nameBlocks_.reserve(16);
        nameBlocks_.push_back(std::make_unique<char[]>(kNameBlockBytes));
        nameNext_ = nameBlocks_.back().get();
        nameLeft_ = kNameBlockBytes;
    }
    // Opened on this thread (no workers here): no sound has to move.
    if (opening_ && opening_->finished()) TakeDevice();
}

// Defined here, where Backend and DeviceOpening are complete types, as their unique_ptrs need in
// order to delete them.
AudioSystem::~AudioSystem() = default;

void AudioSystem::OnInstalled(Runtime& runtime) { runtime.context().audio = this; }

void AudioSystem::OnRemoved(Runtime& runtime) {
    // If another system has been installed in the meantime, the context keeps that one.
    if (runtime.context().audio == this) runtime.context().audio = nullptr;
}

bool AudioSystem::hasDevice() const { return backend_->isDevice(); }

void AudioSystem::AwaitDevice() {
    if (opening_) TakeDevice();
}

void AudioSystem::TakeDevice() {
    std::string error;
    std::unique_ptr<audio_detail::Backend> device = opening_->Take(error);
    // Take answers once, so the opening is dropped whether it worked or not; an empty `opening_`
    // keeps later calls from coming back here.
    opening_.reset();
    if (!device) {
        Log::Warning("No audio device (" + error + "): sounds are recorded, not heard");
        return;
    }
    // This must come before the switch: the null backend still knows which sounds have run out,
    // and those must not start again on the device.
    Prune();
    std::erase_if(voices_, [&](Voice& v) {
        // The voice keeps its id and gets the device's handle, so sources notice nothing. A paused
        // sound is started and then paused at once, ready to resume; one the device cannot start
        // is dropped.
        v.handle = device->Play(*v.clip, v.source->EffectiveVolume(v.volumeScale), v.loop);
        if (v.handle >= 0 && v.paused) device->SetPaused(v.handle, true);
        return v.handle < 0;
    });
    backend_ = std::move(device);
}

AudioSystem::Voice* AudioSystem::Find(int voice) {
    for (Voice& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

std::string_view AudioSystem::Keep(std::string_view name) {
    const auto it = std::lower_bound(names_.begin(), names_.end(), name);
    if (it != names_.end() && *it == name) return *it;
    // A name that does not fit gets a new block and the rest of the old one stays unused. Earlier
    // blocks are not touched, so views into them stay valid. A name longer than a standard block
    // gets one of its own size.
    if (name.size() > nameLeft_) {
        const std::size_t size = std::max(kNameBlockBytes, name.size());
        nameBlocks_.push_back(std::make_unique<char[]>(size));
        nameNext_ = nameBlocks_.back().get();
        nameLeft_ = size;
    }
    const std::string_view kept(nameNext_, name.size());
    std::copy(name.begin(), name.end(), nameNext_);
    nameNext_ += name.size();
    nameLeft_ -= name.size();
    // `it` is still valid, as `names_` has not changed since the search, and inserting there keeps
    // the list sorted for the next one.
    names_.insert(it, kept);
    return kept;
}

void AudioSystem::Prune() {
    std::erase_if(voices_, [this](const Voice& v) { return !backend_->IsAlive(v.handle); });
}

std::size_t AudioSystem::playingCount() {
    Prune();
    return voices_.size();
}

void AudioSystem::OnAnimate(Runtime&) {
    if (opening_ && opening_->finished()) TakeDevice();
    Prune();
}

int AudioSystem::Start(AudioSource& source, const AudioClip& clip, float volumeScale, bool loop, bool oneShot) {
    if (opening_ && opening_->finished()) TakeDevice();
    Prune();
    const float volume = source.EffectiveVolume(volumeScale);
    if (!backend_->isDevice()) {
        // Dropping half at once makes the costly shift rare: at 4096 records the oldest 2048 go,
        // and the next drop is 2048 starts away.
        if (plays_.size() >= kMostPlaysKept) plays_.erase(plays_.begin(), plays_.begin() + kMostPlaysKept / 2);
        plays_.push_back({&source, Keep(source.object().name()), Keep(clip.path()), volumeScale, volume, oneShot, loop,
                          Time::unscaledTime()});
    }
    const int handle = backend_->Play(clip, volume, loop);
    // Ids count up from 1, so 0 can tell the source that it has no voice.
    if (handle < 0) return 0;
    const int id = nextVoice_++;
    voices_.push_back({id, &source, &clip, volumeScale, handle, loop, false});
    return id;
}

void AudioSystem::Stop(int voice) {
    if (Voice* v = Find(voice)) {
        // `v` points into `voices_`, so the handle has to be used before the erase below.
        backend_->Stop(v->handle);
        std::erase_if(voices_, [voice](const Voice& x) { return x.id == voice; });
    }
}

void AudioSystem::StopAllOf(const AudioSource& source) {
    for (const Voice& v : voices_) {
        if (v.source == &source) backend_->Stop(v.handle);
    }
    std::erase_if(voices_, [&source](const Voice& x) { return x.source == &source; });
}

void AudioSystem::SetPaused(int voice, bool paused) {
    if (Voice* v = Find(voice)) {
        // Remembered here as well as in the backend, so that TakeDevice can carry the pause over
        // to the device.
        v->paused = paused;
        backend_->SetPaused(v->handle, paused);
    }
}

bool AudioSystem::IsPlaying(int voice) {
    Voice* v = Find(voice);
    // A paused voice counts as alive here; AudioSource checks its own flag to tell the two apart.
    return v && backend_->IsAlive(v->handle);
}

void AudioSystem::Refresh(const AudioSource& source) {
    for (const Voice& v : voices_) {
        // Worked out afresh from the voice's own scale, not from the last volume, so a sound muted
        // to 0 comes back at its right level.
        if (v.source == &source) backend_->SetVolume(v.handle, source.EffectiveVolume(v.volumeScale));
    }
}

void AudioSystem::RefreshAll() {
    for (const Voice& v : voices_) backend_->SetVolume(v.handle, v.source->EffectiveVolume(v.volumeScale));
}

}  // namespace engine
