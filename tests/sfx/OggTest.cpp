#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tools/sfx/Ogg.h"

namespace {

// A second of a chord with a plucked edge: what the music is made of.
std::vector<float> chord(int rate) {
    std::vector<float> x(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (double f : {261.63, 329.63, 392.0}) v += std::sin(2.0 * std::numbers::pi * f * t);
        x[i] = static_cast<float>(0.25 * v * std::exp(-2.0 * t));
    }
    return x;
}

double wholeRms(const std::vector<float>& x) {
    double e = 0.0;
    for (float s : x) e += static_cast<double>(s) * s;
    return std::sqrt(e / static_cast<double>(x.size()));
}

TEST(Ogg, DecodesToTheSameLengthAndLevelAndEncodesAlikeEveryTime) {
    const auto x = chord(44100);
    std::vector<unsigned char> bytes, again;
    std::string error;
    ASSERT_TRUE(sfx::encodeOgg(x, 44100, sfx::kOggQuality, bytes, error)) << error;
    ASSERT_TRUE(sfx::encodeOgg(x, 44100, sfx::kOggQuality, again, error)) << error;
    // Two builds of one version ship the same file.
    EXPECT_EQ(bytes, again);
    // A tenth of the PCM's size or less, or it is not worth the decoding.
    EXPECT_LT(bytes.size(), x.size() * 2 / 10);

    sfx::WavData wav;
    ASSERT_TRUE(sfx::decodeOgg(bytes, wav, error)) << error;
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.channels, 1);
    // Every sample back, none added: a looped clip keeps its length and its seam.
    ASSERT_EQ(wav.samples.size(), x.size());
    std::vector<float> y;
    for (auto s : wav.samples) y.push_back(static_cast<float>(s) / 32768.0f);
    EXPECT_NEAR(20.0 * std::log10(wholeRms(y) / wholeRms(x)), 0.0, 0.25);
    // Close to the rendered sound sample by sample: the error 20 dB or more below it.
    std::vector<float> d(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) d[i] = y[i] - x[i];
    EXPECT_LT(20.0 * std::log10(wholeRms(d) / wholeRms(x)), -20.0);
}

TEST(Ogg, RejectsWhatIsNotAVorbisStream) {
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(sfx::encodeOgg(chord(22050), 22050, sfx::kOggQuality, bytes, error)) << error;
    sfx::WavData wav;
    EXPECT_FALSE(sfx::decodeOgg(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 40), wav, error));
    EXPECT_FALSE(sfx::decodeOgg({'R', 'I', 'F', 'F'}, wav, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
