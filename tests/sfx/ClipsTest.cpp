// Checks every clip the game loads, as the build rendered it into the asset folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cmath>
#include <string>
#include <vector>

#include "tests/sfx/SignalProbe.h"
#include "tools/sfx/Ogg.h"
#include "tools/sfx/Wav.h"

namespace {

using namespace sfx::probe;

struct Clip {
    const char* resource;
    bool loops;
};

// Every sound the game scene and the title scene load by resource path.
const Clip kClips[] = {
    {"Audio/ArrowShootSound", false},       {"Audio/ArrowHitSound", false},
    {"Audio/FlapSound", false},             {"Audio/EggCollectionSound", false},
    {"Audio/EggDropSound", false},          {"Audio/EnemyActiveSound", false},
    {"Audio/EnemyUpgrade1Sound", false},    {"Audio/EnemyUpgrade2Sound", false},
    {"Audio/EnemyUpgrade3Sound", false},    {"Audio/CoinCollection", false},
    {"Audio/ButtonClick2", false},          {"Audio/Lightning_SoundFX", false},
    {"Audio/HighScoreSound", false},        {"Audio/DeathSound", false},
    {"Audio/ArrowThud", false},             {"Audio/EggSplatSound", false},
    {"Audio/DrumRoll/DrumRollStart", false}, {"Audio/DrumRoll/DrumRollMiddle", true},
    {"Audio/DrumRoll/DrumRollEnd", false},  {"Audio/PurchaseSound", false},
    {"Audio/NotEnoughCoinsSound", false},   {"Audio/TitleSounds/Whoosh1", false},
    {"Audio/TitleSounds/Whoosh2", false},   {"Audio/TitleSounds/Whoosh3", false},
    {"Audio/TitleSounds/Arrow_Hit", false}, {"Audio/Music/MainTheme", true},
};

// Names the clip in failure messages instead of dumping its bytes.
void PrintTo(const Clip& clip, std::ostream* os) { *os << clip.resource; }

class BuiltClip : public ::testing::TestWithParam<Clip> {
protected:
    void SetUp() override {
        // The music ships as Ogg Vorbis, the effects as WAV; either is checked as it decodes.
        path_ = std::string(FLAPSTRIKE_ASSET_DIR) + "/" + GetParam().resource + (isMusic() ? ".ogg" : ".wav");
        sfx::WavData wav;
        std::string error;
        ASSERT_TRUE(sfx::readClip(path_, wav, error)) << error;
        ASSERT_EQ(wav.sampleRate, 44100) << path_;
        ASSERT_EQ(wav.channels, 1) << path_;
        ASSERT_EQ(wav.bitsPerSample, 16) << path_;
        raw_ = wav.samples;
        x_.reserve(raw_.size());
        for (std::int16_t s : raw_) x_.push_back(static_cast<float>(s) / 32768.0f);
    }
    bool isMusic() const { return std::string(GetParam().resource).starts_with("Audio/Music/"); }

    std::string path_;
    std::vector<std::int16_t> raw_;
    std::vector<float> x_;
};

TEST_P(BuiltClip, IsAudibleAndNeverClips) {
    ASSERT_FALSE(x_.empty());
    EXPECT_GT(peak(x_), 0.3) << path_;
    // Loud enough somewhere to be heard over the music: the loudest 50 ms is above -30 dBFS.
    double loudest = 0.0;
    for (std::size_t i = 0; i + at(0.05) <= x_.size(); i += at(0.01)) loudest = std::max(loudest, rms(x_, i, i + at(0.05)));
    EXPECT_GT(loudest, 0.03) << path_;
    // Headroom left: nothing beyond 98% of full scale, the most a recipe may ask for.
    const auto [lo, hi] = std::minmax_element(raw_.begin(), raw_.end());
    EXPECT_LE(*hi, 32112) << path_;
    EXPECT_GE(*lo, -32112) << path_;
}

TEST_P(BuiltClip, StartsAtOnceAndHasTheRightLength) {
    // A sound that lags its event feels broken: something audible within the first 40 ms.
    EXPECT_GT(peak(x_, 0, at(0.04)), 0.05 * peak(x_)) << path_;
    const double seconds = static_cast<double>(x_.size()) / 44100.0;
    if (isMusic()) {
        EXPECT_GE(seconds, 60.0) << path_;
    } else {
        EXPECT_LE(seconds, 1.6) << path_;
        EXPECT_GE(seconds, 0.04) << path_;
    }
}

TEST_P(BuiltClip, EndsWithoutAClick) {
    if (GetParam().loops) {
        // Played round and round, the last sample runs into the first: that step must look like
        // the steps around it, not like a cut.
        const double seam = std::abs(x_.back() - x_.front());
        const double around = std::max(largestStep(x_, x_.size() - at(0.005), x_.size()), largestStep(x_, 0, at(0.005)));
        EXPECT_LE(seam, std::max(2.0 * around, 0.002)) << path_;
    } else {
        EXPECT_LT(std::abs(x_.back()), 0.005) << path_;
        EXPECT_LT(rms(x_, x_.size() - at(0.005), x_.size()), 0.02 * peak(x_)) << path_;
    }
}

TEST_P(BuiltClip, HasNoOffset) {
    double sum = 0.0;
    for (float s : x_) sum += s;
    EXPECT_LT(std::abs(sum / static_cast<double>(x_.size())), 0.01) << path_;
}

std::string clipName(const ::testing::TestParamInfo<Clip>& info) {
    std::string name = info.param.resource;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryGameSound, BuiltClip, ::testing::ValuesIn(kClips), clipName);

TEST(BuiltLoops, DrumRollKeepsAnEvenLevelRoundTheLoop) {
    sfx::WavData wav;
    std::string error;
    ASSERT_TRUE(sfx::readWav(std::string(FLAPSTRIKE_ASSET_DIR) + "/Audio/DrumRoll/DrumRollMiddle.wav", wav, error)) << error;
    std::vector<float> x;
    for (std::int16_t s : wav.samples) x.push_back(static_cast<float>(s) / 32768.0f);
    // The tally may stop it anywhere, and loops it for seconds: no swell, no gap.
    std::vector<double> levels;
    for (std::size_t i = 0; i + at(0.1) <= x.size(); i += at(0.1)) levels.push_back(rms(x, i, i + at(0.1)));
    ASSERT_GE(levels.size(), 4u);
    const auto [quiet, loud] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_LT(*loud / *quiet, 1.6);
}

}  // namespace
