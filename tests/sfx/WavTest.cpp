/*
 * Checks WAV encoding and decoding, first on byte vectors in memory and then through files on
 * disk. Malformed inputs are made by taking encodeWav's output and patching it at fixed offsets in
 * its 44-byte header, so each differs from a good file in one respect. The file tests share a
 * fixture that gives every test a folder of its own and removes it before and after.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/sfx/Wav.h"

namespace {

// Takes ints so that letters and numeric byte values can stand in one list.
std::vector<unsigned char> bytesOf(std::initializer_list<int> values) {
    std::vector<unsigned char> out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

TEST(Wav, HeaderIsCanonicalMono16BitPcm) {
    const auto bytes = sfx::encodeWav({0.0f, 1.0f, -1.0f, 0.5f, 2.0f}, 44100);
    ASSERT_EQ(bytes.size(), 44u + 10u);
    const auto header = std::vector<unsigned char>(bytes.begin(), bytes.begin() + 44);
    // Five samples of 2 bytes give a data size of 10. The RIFF size leaves out its own 8-byte
    // head: 44 + 10 - 8 = 46.
    const auto expected = bytesOf({'R', 'I', 'F', 'F', 46, 0, 0, 0, 'W', 'A', 'V', 'E',
                                   'f', 'm', 't', ' ', 16, 0, 0, 0,
                                   1, 0,                     // PCM
                                   1, 0,                     // one channel
                                   0x44, 0xac, 0, 0,         // 44100 Hz
                                   0x88, 0x58, 0x01, 0,      // 88200 bytes a second
                                   2, 0, 16, 0,              // block of 2 bytes, 16 bits
                                   'd', 'a', 't', 'a', 10, 0, 0, 0});
    EXPECT_EQ(header, expected);
    // Little-endian samples, rounded, with anything beyond full scale held at full scale.
    const auto data = std::vector<unsigned char>(bytes.begin() + 44, bytes.end());
    // The scale is 32767 on both sides: 1.0 becomes 0x7fff and -1.0 becomes 0x8001, not 0x8000.
    // 0.5 gives 16383.5, which rounds up to 0x4000, and 2.0 is held at 0x7fff.
    EXPECT_EQ(data, bytesOf({0, 0, 0xff, 0x7f, 0x01, 0x80, 0x00, 0x40, 0xff, 0x7f}));
}

TEST(Wav, DecodesWhatItEncodesAndSkipsUnknownChunks) {
    auto bytes = sfx::encodeWav({0.25f, -0.25f, 0.0f}, 22050);
    // Slip an odd-sized chunk (padded to even) in front of the data chunk.
    const std::vector<unsigned char> extra = bytesOf({'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    // Offset 36 is where the data chunk begins: 12 bytes of RIFF head plus 24 of format chunk.
    bytes.insert(bytes.begin() + 36, extra.begin(), extra.end());
    // The outer size has to grow with the insertion, because decodeWav refuses a file whose RIFF
    // size does not match its length.
    const std::uint32_t riff = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<unsigned char>(riff >> (8 * i));

    sfx::WavData wav;
    std::string error;
    ASSERT_TRUE(sfx::decodeWav(bytes, wav, error)) << error;
    EXPECT_EQ(wav.sampleRate, 22050);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    // 0.25 * 32767 = 8191.75, which rounds to 8192.
    EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{8192, -8192, 0}));
}

TEST(Wav, RejectsFilesThatAreNotWhatTheyClaim) {
    const auto good = sfx::encodeWav({0.1f, 0.2f}, 44100);
    struct Case { const char* what; std::vector<unsigned char> bytes; const char* says; };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a RIFF WAVE"});
    auto truncated = good;
    // The header still promises one byte more than there is.
    truncated.pop_back();
    cases.push_back({"truncated", truncated, "RIFF size"});
    auto eightBit = good;
    eightBit[34] = 8;
    cases.push_back({"8-bit", eightBit, "not 16-bit PCM"});
    auto compressed = good;
    // Offset 20 holds the format tag, where 1 is PCM and 3 is IEEE float.
    compressed[20] = 3;
    cases.push_back({"float", compressed, "not 16-bit PCM"});
    auto badRate = good;
    // Clears the low byte of the byte rate, so it no longer equals 44100 * 2.
    badRate[28] = 0;
    cases.push_back({"byte rate", badRate, "contradicts"});
    auto longData = good;
    // Claims 200 bytes of samples where only 4 follow.
    longData[40] = 200;
    cases.push_back({"data past the end", longData, "past the end"});
    auto noData = good;
    // The chunk is now called "xata", so the decoder passes over it as unknown and reaches the end
    // without samples.
    noData[36] = 'x';
    cases.push_back({"no data chunk", noData, "no data chunk"});
    for (const Case& c : cases) {
        sfx::WavData wav;
        std::string error;
        EXPECT_FALSE(sfx::decodeWav(c.bytes, wav, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

class WavFile : public ::testing::Test {
protected:
    // The folder is named after the running test and cleared of leftovers, but not created: making
    // it is left to writeWav.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("flapstrike-wav-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(WavFile, WritingCreatesFoldersAndLeavesNoPartialFile) {
    const auto path = dir_ / "Audio" / "Sub" / "Clip.wav";
    std::string error;
    ASSERT_TRUE(sfx::writeWav(path.string(), {0.5f, -0.5f}, 44100, error)) << error;
    sfx::WavData wav;
    ASSERT_TRUE(sfx::readWav(path.string(), wav, error)) << error;
    EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{16384, -16384}));
    // Exactly one entry in the folder means that no temporary file stayed beside the clip.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST_F(WavFile, AFailedWriteKeepsTheOldFileAndReportsWhy) {
    const auto path = dir_ / "Clip.wav";
    std::string error;
    ASSERT_TRUE(sfx::writeWav(path.string(), {0.25f}, 44100, error)) << error;
    // A folder where the temporary file would go makes the next write fail.
    std::filesystem::create_directories(path.string() + ".part");
    // The file inside keeps the folder from being empty, so it cannot simply be removed or
    // replaced to make way for the temporary file.
    std::ofstream(path.string() + ".part/keep") << "x";
    EXPECT_FALSE(sfx::writeWav(path.string(), {0.75f}, 44100, error));
    EXPECT_FALSE(error.empty());
    sfx::WavData wav;
    ASSERT_TRUE(sfx::readWav(path.string(), wav, error)) << error;
    EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{8192}));
}

TEST_F(WavFile, ReadingAMissingFileSaysWhich) {
    sfx::WavData wav;
    std::string error;
    EXPECT_FALSE(sfx::readWav((dir_ / "nothing.wav").string(), wav, error));
    EXPECT_NE(error.find("nothing.wav"), std::string::npos) << error;
}

}  // namespace
