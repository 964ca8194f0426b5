/*
 * Converts between float samples and 16-bit PCM WAV bytes, and moves such bytes to and from disk.
 * Writing goes through encodeWav, which builds the complete file in memory, and then
 * writeClipFile, which knows nothing of the format and so can store any clip's bytes. Reading goes
 * the other way: readBytes loads the whole file and decodeWav walks its chunks, checking bounds
 * before it reads a field. The calls share no state; a failure comes back as false with the reason
 * in error.
 */
#include "tools/sfx/Wav.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sfx {

namespace {

// Lowest byte first, as RIFF wants, whatever the machine's own byte order: 0x01020304 goes out as
// 04 03 02 01.
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void putTag(std::vector<unsigned char>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

// Does no range check, so the caller must know that four bytes exist from at. Each byte is widened
// before its shift because 128 or more shifted by 24 would not fit a signed int.
std::uint32_t get32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t get16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool tagAt(const std::vector<unsigned char>& b, std::size_t at, const char* tag) {
    return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::vector<unsigned char> encodeWav(const std::vector<float>& samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 to open the
    // data chunk.
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, hence 36 and not 44: three samples make
    // 6 data bytes, a RIFF size of 42 and a file of 50 bytes.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    out.resize(44 + dataBytes);
    unsigned char* data = out.data() + 44;
    for (float s : samples) {
        // Without the clamp a sample beyond full scale would wrap in the 16-bit cast. The scale is
        // symmetric: 1.0 gives 32767 and -1.0 gives -32767, while 0.5 gives 16383.5, which lround
        // takes to 16384.
        const long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
        const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        *data++ = static_cast<unsigned char>(bits);
        *data++ = static_cast<unsigned char>(bits >> 8);
    }
    return out;
}

bool writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error) {
    return writeClipFile(path, encodeWav(samples, sampleRate), error);
}

bool writeClipFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot create " + target.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    // Kept in the target's own folder so that the rename below stays within one file system.
    const std::filesystem::path temp = target.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream in a failed state, so this one test covers both
        // as well as the flush.
        if (!out.flush()) {
            error = "cannot write " + temp.string();
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The message is put together before the clean-up, because remove overwrites ec.
        error = "cannot replace " + target.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool decodeWav(const std::vector<unsigned char>& bytes, WavData& out, std::string& error) {
    if (bytes.size() < 12 || !tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) {
        error = "not a RIFF WAVE file";
        return false;
    }
    // The 8ull makes the sum 64 bits wide, so a size field near 4 GiB cannot wrap round and match
    // a tiny file.
    if (get32(bytes, 4) + 8ull != bytes.size()) {
        error = "the RIFF size does not match the file size";
        return false;
    }
    bool haveFormat = false;
    // Filled locally and moved to out only at the end, so a refused file leaves the caller's data
    // as it was.
    WavData wav;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = get32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size()) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        if (tagAt(bytes, at, "fmt ")) {
            if (size < 16) {
                error = "the format chunk is too short";
                return false;
            }
            const std::uint16_t format = get16(bytes, body);
            wav.channels = get16(bytes, body + 2);
            wav.sampleRate = static_cast<int>(get32(bytes, body + 4));
            const std::uint32_t byteRate = get32(bytes, body + 8);
            const std::uint16_t blockAlign = get16(bytes, body + 12);
            wav.bitsPerSample = get16(bytes, body + 14);
            if (format != 1 || wav.bitsPerSample != 16 || wav.channels < 1) {
                error = "not 16-bit PCM";
                return false;
            }
            // The two derived fields must agree with the rest: mono at 44100 Hz has to say 2 and
            // 88200.
            if (blockAlign != wav.channels * 2 || byteRate != static_cast<std::uint32_t>(wav.sampleRate) * blockAlign) {
                error = "the format chunk contradicts itself";
                return false;
            }
            haveFormat = true;
        } else if (tagAt(bytes, at, "data")) {
            if (!haveFormat) {
                error = "the data chunk comes before the format chunk";
                return false;
            }
            // The format check has already ensured at least one channel, so the divisor is not
            // zero. In stereo a frame is 4 bytes, and a chunk of 6 is refused.
            if (size % (2u * static_cast<unsigned>(wav.channels)) != 0) {
                error = "the data chunk does not hold whole sample frames";
                return false;
            }
            wav.samples.resize(size / 2);
            for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                wav.samples[i] = static_cast<std::int16_t>(get16(bytes, body + 2 * i));
            }
            out = std::move(wav);
            return true;
        }
        at = body + size + (size & 1u);  // chunks are padded to an even length
    }
    error = "no data chunk";
    return false;
}

bool readBytes(const std::string& path, std::vector<unsigned char>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool readWav(const std::string& path, WavData& out, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!readBytes(path, bytes, error)) return false;
    if (!decodeWav(bytes, out, error)) {
        // decodeWav sees only bytes, so the path is added here; messages from readBytes already
        // carry it.
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace sfx
