/*
 * Encodes mono float samples into an Ogg Vorbis stream in memory and decodes such a stream back
 * into 16-bit samples. Encoding runs on one Encoder, which holds the library's linked states: the
 * header packets go first, then blocks of samples, each followed by a drain that moves finished
 * packets into pages and pages into the output. Decoding hands vorbisfile a Memory cursor through
 * read, seek and tell callbacks. Files are left to writeClipFile and readBytes, and readClip picks
 * the decoder from the content.
 */
#include "tools/sfx/Ogg.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace sfx {

namespace {

// Any fixed number: a random one would make each build's music file differ.
constexpr int kSerial = 0x466c6170;
// Samples handed over per round, so the encoder's input buffer stays small however long the clip
// is.
constexpr int kBlock = 4096;

void appendPage(std::vector<unsigned char>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The encoder's state, released in one place whatever step fails.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // Set once dsp and block are initialised. encodeOgg can return before that, and the destructor
    // must then leave those two alone.
    bool analysing = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        ogg_stream_init(&stream, kSerial);
    }
    // The block refers to the dsp state and the dsp state to the info, so they are cleared in that
    // order, with the info last.
    ~Encoder() {
        ogg_stream_clear(&stream);
        if (analysing) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // The states point at each other and own heap memory; a copy would point into the first object
    // and free its memory a second time.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Every finished packet into pages; at the end of the stream the last page too.
    void drain(std::vector<unsigned char>& out) {
        ogg_packet packet;
        ogg_page page;
        // The encoder gathers input until a block is full, so one call may yield no block or
        // several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            // Packets come from the bitrate engine, not from vorbis_analysis, hence the null
            // packet in the call above.
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) appendPage(out, page);
            }
        }
        while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);
    }
};

// A read position over bytes owned elsewhere. It stays within 0..size, which keeps the subtraction
// in readMemory from wrapping.
struct Memory {
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

std::size_t readMemory(void* into, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    // With 10 bytes left, a request for 16 items of 1 byte copies 10 and returns 10; the next one
    // returns 0, which means the end.
    const std::size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(into, m->bytes->data() + m->at, n);
    m->at += n;
    return size == 0 ? 0 : n / size;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    const auto size = static_cast<ogg_int64_t>(m->bytes->size());
    ogg_int64_t to = whence == SEEK_SET   ? offset
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at) + offset
                                          : size + offset;
    // Landing exactly on the end is allowed, as vorbisfile seeks there to learn the length from
    // the tell callback.
    if (to < 0 || to > size) return -1;
    m->at = static_cast<std::size_t>(to);
    return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

}  // namespace

bool encodeOgg(const std::vector<float>& samples, int sampleRate, float quality, std::vector<unsigned char>& out,
               std::string& error) {
    out.clear();
    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, 1, sampleRate, quality) != 0) {
        error = "the Vorbis encoder does not take " + std::to_string(sampleRate) + " Hz at quality " +
                std::to_string(quality);
        return false;
    }
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.analysing = true;

    ogg_packet id, comments, books;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &id, &comments, &books);
    ogg_stream_packetin(&enc.stream, &id);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &books);
    // The headers on pages of their own, as players expect before any sound.
    ogg_page page;
    while (ogg_stream_flush(&enc.stream, &page) != 0) appendPage(out, page);

    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
        // The last block may be short: 10000 samples go in as 4096, 4096 and 1808.
        const std::size_t n = std::min<std::size_t>(kBlock, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) buffer[0][i] = std::clamp(samples[at + i], -1.0f, 1.0f);
        vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
        enc.drain(out);
    }
    // Writing zero samples marks the end of the stream; the drain after it collects the packets
    // still held back.
    vorbis_analysis_wrote(&enc.dsp, 0);
    enc.drain(out);
    return true;
}

bool writeOgg(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error) {
    std::vector<unsigned char> bytes;
    // A failed encode stops here, so the target file is not touched.
    return encodeOgg(samples, sampleRate, kOggQuality, bytes, error) && writeClipFile(path, bytes, error);
}

bool decodeOgg(const std::vector<unsigned char>& bytes, WavData& out, std::string& error) {
    Memory memory{&bytes};
    // No close callback: the bytes belong to the caller, and ov_clear has nothing to close.
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
        error = "not an Ogg Vorbis stream";
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    WavData wav;
    wav.sampleRate = static_cast<int>(info->rate);
    wav.channels = info->channels;
    wav.bitsPerSample = 16;
    std::vector<char> chunk(16384);
    bool ok = true;
    for (;;) {
        int section = 0;
        // The arguments ask for little-endian, 2-byte, signed samples. The result counts bytes, so
        // 4096 means 2048 samples over all channels.
        const long n = ov_read(&file, chunk.data(), static_cast<int>(chunk.size()), 0, 2, 1, &section);
        if (n == 0) break;
        if (n < 0) {
            error = "the Ogg Vorbis stream is damaged";
            ok = false;
            break;
        }
        const std::size_t had = wav.samples.size();
        wav.samples.resize(had + static_cast<std::size_t>(n) / 2);
        std::memcpy(wav.samples.data() + had, chunk.data(), static_cast<std::size_t>(n) / 2 * 2);
    }
    ov_clear(&file);
    // The caller's data is replaced only after the whole stream has decoded; on damage it keeps
    // what it had.
    if (ok) out = std::move(wav);
    return ok;
}

bool readClip(const std::string& path, WavData& out, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!readBytes(path, bytes, error)) return false;
    // The size test comes first so that memcmp does not read past a very short file.
    const bool ogg = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
    if (!(ogg ? decodeOgg(bytes, out, error) : decodeWav(bytes, out, error))) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace sfx
