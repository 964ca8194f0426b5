#pragma once
// 16-bit PCM WAV files: what the game's audio layer loads.

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<std::int16_t> samples;  // interleaved when there is more than one channel
};

// Mono, 16 bit. Samples are full scale (-1..1) and rounded to the nearest step.
std::vector<unsigned char> encodeWav(const std::vector<float>& samples, int sampleRate);

// Writes next to the target and renames over it, so a failed run never leaves half a file for
// the build to mistake for a finished clip. Creates missing folders.
bool writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error);
// The same for any finished clip's bytes.
bool writeClipFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);

// Accepts uncompressed 16-bit PCM only; skips chunks it does not need.
bool decodeWav(const std::vector<unsigned char>& bytes, WavData& out, std::string& error);
bool readWav(const std::string& path, WavData& out, std::string& error);
bool readBytes(const std::string& path, std::vector<unsigned char>& out, std::string& error);

}  // namespace sfx
