#pragma once
// Ogg Vorbis files: how the long clips (the music) are shipped. A minute of music is megabytes as
// PCM and a few hundred kilobytes as Vorbis, which the game's mixer decodes on every build.

#include <string>
#include <vector>

#include "tools/sfx/Wav.h"

namespace sfx {

// The encoder's quality, from -0.1 to 1: at 0.5 a synthesised mono clip is about 90 kbit/s and
// decodes within a whisper of what was rendered.
constexpr float kOggQuality = 0.5f;

// Mono samples in full scale (-1..1). The same samples give the same bytes on every run (the
// stream's serial number is fixed), so the content of two builds of one version is alike.
bool encodeOgg(const std::vector<float>& samples, int sampleRate, float quality, std::vector<unsigned char>& out,
               std::string& error);

// Written next to the target and renamed over it, as WAV files are.
bool writeOgg(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error);

// The whole stream as 16-bit samples, for checks and reports.
bool decodeOgg(const std::vector<unsigned char>& bytes, WavData& out, std::string& error);

// A WAV or an Ogg Vorbis file, told apart by its first bytes.
bool readClip(const std::string& path, WavData& out, std::string& error);

}  // namespace sfx
