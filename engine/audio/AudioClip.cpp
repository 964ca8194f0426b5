#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {

std::uint64_t g_nextClipId = 1;

// Never destroyed: clips held by the resource store may go away after it at exit.
std::vector<std::pair<audio_detail::ClipForgetter, void*>>& ClipForgetters() {
    static auto* f = new std::vector<std::pair<audio_detail::ClipForgetter, void*>>;
    return *f;
}

// SDL reads sounds from memory of at most INT_MAX bytes, and RIFF sizes are 32-bit anyway: a larger
// file is refused before it is read rather than after gigabytes of it are in memory.
constexpr std::size_t kMostBytes = INT_MAX;

// False when the file is not there; error says why one that is there is refused. The music is
// megabytes, so a file goes in with one read where its size is known (a byte-wise stream iterator
// took seconds over it in sanitised builds); the size is only a hint, the read goes on to the end.
bool ReadFile(const std::filesystem::path& file, std::vector<std::uint8_t>& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMostBytes) return error = "larger than 2 GB", true;
    // One byte past the size, so the first read of a file read whole stops at its end.
    out.resize(ec ? kBlock : static_cast<std::size_t>(size) + 1);
    std::size_t used = 0;
    while (in) {
        if (used == out.size()) out.resize(used + kBlock);
        in.read(reinterpret_cast<char*>(out.data() + used), static_cast<std::streamsize>(out.size() - used));
        used += static_cast<std::size_t>(in.gcount());
        if (used > kMostBytes) return out.clear(), error = "larger than 2 GB", true;
    }
    out.resize(used);
    return true;
}

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

}  // namespace

namespace audio_detail {

void AddClipForgetter(ClipForgetter f, void* context) { ClipForgetters().emplace_back(f, context); }
void RemoveClipForgetter(void* context) {
    std::erase_if(ClipForgetters(), [context](const auto& e) { return e.second == context; });
}

bool ReadOggInfo(const std::vector<std::uint8_t>& b, float& seconds, int& frequency, int& channels) {
    if (b.size() < 58 || std::memcmp(b.data(), "OggS", 4) != 0) return false;
    // The identification header: packet type 1, "vorbis", version, channels, sample rate.
    static const std::uint8_t kId[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    std::size_t id = 0;
    for (; id + 16 <= b.size() && id < 512; ++id) {
        if (std::memcmp(&b[id], kId, sizeof kId) == 0) break;
    }
    if (id + 16 > b.size() || id >= 512) return false;
    channels = b[id + 11];
    frequency = static_cast<int>(Le32(&b[id + 12]));
    if (channels <= 0 || frequency <= 0) return false;
    // The granule position of the last page counts the samples of the whole stream.
    for (std::size_t p = b.size() - 27;; --p) {
        if (std::memcmp(&b[p], "OggS", 4) == 0 && b[p + 4] == 0) {
            std::uint64_t granule = 0;
            for (int i = 7; i >= 0; --i) granule = (granule << 8) | b[p + 6 + static_cast<std::size_t>(i)];
            if (granule == ~0ull) return false;
            seconds = static_cast<float>(static_cast<double>(granule) / frequency);
            return true;
        }
        if (p == 0) break;
    }
    return false;
}

}  // namespace audio_detail

AudioClip::~AudioClip() {
    for (const auto& [forget, context] : ClipForgetters()) forget(id_, context);
}

std::unique_ptr<AudioClip> AudioClip::FromBytes(std::vector<std::uint8_t> bytes, std::string& error) {
    if (bytes.size() > kMostBytes) return error = "larger than 2 GB", nullptr;
    std::unique_ptr<AudioClip> clip(new AudioClip());
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
        SDL_AudioSpec layout;
        Uint8* pcm = nullptr;
        Uint32 length = 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (!SDL_LoadWAV_RW(rw, 1, &layout, &pcm, &length)) {
            error = SDL_GetError();
            return nullptr;
        }
        SDL_FreeWAV(pcm);
        const int frameBytes = (SDL_AUDIO_BITSIZE(layout.format) / 8) * layout.channels;
        if (layout.freq <= 0 || frameBytes <= 0) return error = "a WAV without sound data", nullptr;
        clip->format_ = Format::Wav;
        clip->frequency_ = layout.freq;
        clip->channels_ = layout.channels;
        clip->length_ = static_cast<float>(static_cast<double>(length) / frameBytes / layout.freq);
    } else if (audio_detail::ReadOggInfo(bytes, clip->length_, clip->frequency_, clip->channels_)) {
        clip->format_ = Format::Ogg;
    } else {
        error = "neither WAV nor Ogg Vorbis";
        return nullptr;
    }
    clip->bytes_ = std::move(bytes);
    clip->id_ = g_nextClipId++;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::LoadResource(const std::filesystem::path& root, std::string_view path) {
    for (const char* ext : {".wav", ".ogg"}) {
        const std::filesystem::path file = root / (std::string(path) + ext);
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!ReadFile(file, bytes, error)) continue;
        auto clip = error.empty() ? FromBytes(std::move(bytes), error) : nullptr;
        if (!clip) Log::Error("Sound " + file.string() + " cannot be read: " + error);
        return clip;
    }
    return nullptr;
}

}  // namespace engine
