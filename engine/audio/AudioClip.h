#pragma once
// A sound by resource path: "Audio/FlapSound" is `<assets>/Audio/FlapSound.wav`, or `.ogg` when
// there is no WAV. The file is kept as it is; the audio device decodes it when it first plays.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Resources.h"

namespace engine {

class AudioClip : public Resource {
public:
    enum class Format { Wav, Ogg };

    ~AudioClip() override;
    static std::unique_ptr<AudioClip> LoadResource(const std::filesystem::path& root, std::string_view path);
    // nullptr (error set) when the bytes are not a WAV or Ogg Vorbis sound.
    static std::unique_ptr<AudioClip> FromBytes(std::vector<std::uint8_t> bytes, std::string& error);

    // Seconds.
    float length() const { return length_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    Format format() const { return format_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint64_t id() const { return id_; }

private:
    AudioClip() = default;
    std::vector<std::uint8_t> bytes_;
    Format format_ = Format::Wav;
    float length_ = 0;
    int frequency_ = 0;
    int channels_ = 0;
    std::uint64_t id_ = 0;
};

namespace audio_detail {
// Length and layout of an Ogg Vorbis stream from its headers and last page; false if it is not one.
bool ReadOggInfo(const std::vector<std::uint8_t>& bytes, float& seconds, int& frequency, int& channels);
// Audio devices hear when a clip goes away so they can drop what they decoded.
using ClipForgetter = void (*)(std::uint64_t id, void* context);
void AddClipForgetter(ClipForgetter f, void* context);
void RemoveClipForgetter(void* context);
}  // namespace audio_detail

}  // namespace engine
