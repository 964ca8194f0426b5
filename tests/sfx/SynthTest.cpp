/*
 * Renders small JSON recipes through the parser and the synthesiser and checks the sound by
 * measuring it, so no stored waveforms are needed. Most tests go through renderJson and then read
 * peak, RMS, pitch or step size from windows chosen to avoid attacks, releases and neighbouring
 * notes. rawVoice switches normalisation off so that a measured level follows from the recipe's
 * gains. Tests of refusals and note names call the parser, renderer or note lookup directly,
 * because there a false result is the expected one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/sfx/SignalProbe.h"
#include "tools/sfx/Recipe.h"
#include "tools/sfx/Render.h"

namespace {

using namespace sfx::probe;

// The checks are EXPECT because gtest's ASSERT works only in functions returning void. After a
// failure the caller therefore still gets a vector, possibly an empty one, and carries on with it.
std::vector<float> renderJson(const std::string& json) {
    sfx::Recipe recipe;
    std::string error;
    std::vector<float> samples;
    EXPECT_TRUE(sfx::parseRecipe(json, recipe, error)) << error;
    EXPECT_TRUE(sfx::render(recipe, samples, error)) << error;
    return samples;
}

// Raw clips are not normalised but mixed at this gain, so levels can be read off directly and a
// full-level voice still fits under full scale.
constexpr double kRawGain = 0.5;

// The 0.5 written in the JSON must stay equal to kRawGain, because levelAt divides by that
// constant. The argument is one complete voice object, braces included.
std::string rawVoice(const std::string& voice) {
    return R"({"normalize": false, "gain": 0.5, "voices": [)" + voice + "]}";
}

TEST(SynthVoice, SineHasItsFrequencyLengthAndPeak) {
    const auto x = renderJson(R"({"peak": 0.5, "voices": [{"wave": "sine", "freq": 440, "length": 0.5,
        "envelope": {"attack": 0.01, "release": 0.01}}]})");
    // The 0.5 s gate plus the 0.01 s release make 0.51 s; the 5 ms of slack leaves room for a
    // trimmed tail.
    EXPECT_NEAR(static_cast<double>(x.size()) / 44100.0, 0.51, 0.005);
    EXPECT_NEAR(peak(x), 0.5, 1e-6);
    EXPECT_NEAR(pitch(x, 0.1, 0.4, 300, 600), 440.0, 0.5);
    // A sine's RMS is its amplitude over root two.
    EXPECT_NEAR(rms(x, at(0.1), at(0.4)), 0.5 / std::sqrt(2.0), 0.005);
}

TEST(SynthVoice, EveryWaveSoundsAtItsNote) {
    struct Case { const char* wave; const char* note; double hz; };
    const Case cases[] = {
        {"sine", "A4", 440.0},      {"square", "C4", 261.63}, {"saw", "E3", 164.81},
        {"triangle", "G5", 783.99}, {"pluck", "A3", 220.0},   {"pluck", "E5", 659.26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wave) + " " + c.note);
        const auto x = renderJson(std::string(R"({"voices": [{"wave": ")") + c.wave + R"(", "freq": ")" + c.note +
                                  R"(", "length": 0.4, "ring": 2, "envelope": {"attack": 0.005, "release": 0.02}}]})");
        // The search range scales with the note: for A4 it runs from 264 to 1320 Hz, which leaves
        // out the lag of two periods (220 Hz) but still lets a wave sounding an octave too high
        // show up as wrong. The tolerance of 0.3% is about 5 cents.
        EXPECT_NEAR(pitch(x, 0.1, 0.2, c.hz * 0.6, c.hz * 3.0), c.hz, c.hz * 0.003);
    }
}

TEST(SynthVoice, PitchSweepGlidesExponentially) {
    // Halfway through an exponential glide from 200 to 800 Hz the pitch is 400 Hz, not 500; each
    // window reads the pitch at its middle.
    const auto x = renderJson(rawVoice(R"({"wave": "sine", "freq": [[0, 200], [1, 800]], "length": 1})"));
    // Each window is 40 ms, or 1764 samples. That is too short for pitch()'s default lower limit,
    // which needs more than 2204 and would return 0, hence the explicit 100 Hz. The first and last
    // windows reach right to the ends of the glide.
    for (double middle : {0.02, 0.25, 0.5, 0.75, 0.98}) {
        const double expected = 200.0 * std::pow(4.0, middle);
        EXPECT_NEAR(pitch(x, middle - 0.02, middle + 0.02, 100), expected, expected * 0.01) << middle;
    }
}

TEST(SynthVoice, BendAndRepeatsShiftThePitchInSemitones) {
    const auto x = renderJson(rawVoice(
        R"({"wave": "sine", "freq": "A4", "bend": 12, "length": 0.2, "repeat": 2, "interval": 0.5, "repeat_bend": -5,
            "envelope": {"attack": 0.005, "release": 0.005}})"));
    // Twelve semitones up from A4 is one octave, 880 Hz.
    EXPECT_NEAR(pitch(x, 0.02, 0.18, 400, 2000), 880.0, 2.0);
    // The second hit starts one interval later, at 0.5 s, and adds its own bend to the voice's:
    // 880 Hz lowered by five semitones is about 659.3 Hz.
    EXPECT_NEAR(pitch(x, 0.52, 0.68, 400, 2000), 880.0 * std::pow(2.0, -5.0 / 12.0), 2.0);
}

TEST(SynthVoice, VibratoSwingsAroundTheNote) {
    const auto x = renderJson(rawVoice(
        R"({"wave": "sine", "freq": 1000, "length": 1, "vibrato": {"rate": 2, "depth": 1}})"));
    // A 2 Hz vibrato of one semitone peaks a quarter period (0.125 s) in and dips at 0.375 s.
    EXPECT_NEAR(pitch(x, 0.11, 0.14, 500, 2000), 1000.0 * std::pow(2.0, 1.0 / 12.0), 8.0);
    // The pitch nearly stands still at the extremes of the swing, so a 30 ms window can read them:
    // about 1059.5 Hz at the top and 943.9 Hz here.
    EXPECT_NEAR(pitch(x, 0.36, 0.39, 500, 2000), 1000.0 * std::pow(2.0, -1.0 / 12.0), 8.0);
}

// The level of a raw 2 kHz sine over 1 ms windows traces the envelope.
double levelAt(const std::vector<float>& x, double seconds) {
    // One millisecond is 44 samples, two full cycles at 2 kHz, so each window contains crests
    // close to the envelope's height. Dividing by the raw gain brings a full envelope back to 1.0.
    // A window beyond the end of the clip reads 0.
    return peak(x, at(seconds), at(seconds + 0.001)) / kRawGain;
}

// The stages meet at 0.1 s (attack into decay), 0.2 s (decay into sustain), 0.4 s (gate closes)
// and 0.6 s (end of release); the times probed below fall inside or just before these borders.
TEST(SynthEnvelope, FollowsAttackDecaySustainAndRelease) {
    const auto x = renderJson(rawVoice(R"({"wave": "sine", "freq": 2000, "length": 0.4,
        "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.2}})"));
    // Fatal, because back() on an empty vector further down would be undefined.
    ASSERT_FALSE(x.empty());
    // Gate plus release, less the last stretch under -60 dB that is trimmed off.
    EXPECT_GT(static_cast<double>(x.size()) / 44100.0, 0.57);
    EXPECT_LT(static_cast<double>(x.size()) / 44100.0, 0.61);
    EXPECT_LT(levelAt(x, 0.0), 0.02);                 // starts from silence
    EXPECT_NEAR(levelAt(x, 0.05), 0.5, 0.02);         // linear attack, halfway
    EXPECT_NEAR(levelAt(x, 0.099), 1.0, 0.02);        // full at the end of the attack
    EXPECT_NEAR(levelAt(x, 0.15), 0.52, 0.03);        // the decay falls fast, then settles
    EXPECT_NEAR(levelAt(x, 0.3), 0.5, 0.01);          // sustain holds while the gate is open
    // The release starts from the sustain level, so 4.7% left at its midpoint means 0.0235. The
    // same share explains the decay check above: 0.5 + 0.5 * 0.047 is about 0.52.
    EXPECT_NEAR(levelAt(x, 0.5), 0.5 * 0.047, 0.01);  // halfway through the release
    // The release may never rise again. The slack of 0.005 covers windows that catch a crest
    // slightly better than the one before, and windows past the trimmed end read 0, which passes.
    for (double t = 0.405; t < 0.59; t += 0.01) EXPECT_LE(levelAt(x, t + 0.01), levelAt(x, t) + 0.005) << t;
    EXPECT_LT(std::abs(x.back()), 0.002);             // lands on silence, no click
}

TEST(SynthEnvelope, GateClosingDuringTheAttackReleasesFromWhereItIs) {
    const auto x = renderJson(rawVoice(R"({"wave": "sine", "freq": 2000, "length": 0.1,
        "envelope": {"attack": 0.2, "release": 0.1}})"));
    // The gate closes after 0.1 s of a 0.2 s attack, so the envelope only gets to 0.1 / 0.2 = 0.5,
    // which is a sample peak of 0.25 after the raw gain.
    EXPECT_NEAR(peak(x) / kRawGain, 0.5, 0.02);
    // One window ends just before the gate closes and the other begins as it does, so a release
    // that started from full level or from the sustain level would show up as a difference here.
    EXPECT_NEAR(levelAt(x, 0.1), levelAt(x, 0.098), 0.03);
    // No jump anywhere: a 2 kHz sine at 0.25 never steps more than about 0.071 by itself.
    EXPECT_LT(largestStep(x, 0, x.size()), 0.08);
}

TEST(SynthEnvelope, AHitWithoutLengthRingsForAttackAndDecay) {
    const auto x = renderJson(rawVoice(R"({"wave": "sine", "freq": 2000,
        "envelope": {"attack": 0.001, "decay": 0.3, "sustain": 0, "release": 0.05}})"));
    // The decay reaches silence at its end; the trailing near-silence is trimmed off.
    EXPECT_GT(levelAt(x, 0.05), 0.15);
    // With no length given, the envelope lasts 0.001 + 0.3 s. The upper bound sits just above that
    // sum, and the lower bound leaves room for however much of the quiet tail is trimmed.
    EXPECT_LT(static_cast<double>(x.size()) / 44100.0, 0.31);
    EXPECT_GT(static_cast<double>(x.size()) / 44100.0, 0.2);
}

TEST(SynthEffects, FiltersPassAndStopTheRightBands) {
    // lowGain and highGain bracket the filtered level divided by the unfiltered one: 1.0 means the
    // tone passes untouched and 0 that it is removed.
    struct Case { const char* type; double cutoff; double toneHz; double lowGain; double highGain; };
    const Case cases[] = {
        {"lowpass", 500, 100, 0.95, 1.05},   {"lowpass", 500, 4000, 0.0, 0.02},
        {"highpass", 4000, 200, 0.0, 0.01},  {"highpass", 500, 5000, 0.95, 1.05},
        {"bandpass", 1000, 1000, 0.95, 1.05}, {"bandpass", 1000, 8000, 0.0, 0.2},
        {"onepole_lowpass", 1000, 1000, 0.66, 0.76},  // -3 dB at the corner
        {"onepole_lowpass", 200, 4000, 0.0, 0.07},
        {"onepole_highpass", 4000, 100, 0.0, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.cutoff) + " on " + std::to_string(c.toneHz));
        // The object is left open on purpose: the dry version closes it with a brace, while the
        // wet one first appends its effects list. Both renders therefore share exactly the same
        // tone.
        const std::string tone = R"({"wave": "sine", "freq": )" + std::to_string(c.toneHz) + R"(, "length": 0.5, "gain": 0.5)";
        const auto dry = renderJson(rawVoice(tone + "}"));
        const auto wet = renderJson(rawVoice(tone + R"(, "effects": [{"type": ")" + c.type + R"(", "cutoff": )" +
                                             std::to_string(c.cutoff) + "}]}"));
        // Starting at 0.2 s gives the filter time to settle, and stopping at 0.45 s stays clear of
        // the note's end. Taking a ratio cancels the voice gain and the raw gain.
        const double gain = rms(wet, at(0.2), at(0.45)) / rms(dry, at(0.2), at(0.45));
        EXPECT_GE(gain, c.lowGain);
        EXPECT_LE(gain, c.highGain);
    }
}

// Each 0.1 s window holds about eleven cycles of the 110 Hz saw, so the largest step does not
// depend on where the window happens to cut the wave. The windows sit around 0.1 s and 0.9 s of a
// cutoff that moves for one second.
TEST(SynthEffects, MovingCutoffOpensTheFilterOverTime) {
    const auto x = renderJson(rawVoice(R"({"wave": "saw", "freq": 110, "length": 1,
        "effects": [{"type": "lowpass", "cutoff": [[0, 200], [1, 8000]]}]})"));
    // Closed, only the saw's fundamental gets through and the wave is smooth; open, its edge is back.
    EXPECT_GT(largestStep(x, at(0.85), at(0.95)), 10.0 * largestStep(x, at(0.05), at(0.15)));
}

TEST(SynthEffects, DelayRepeatsFadeByTheFeedback) {
    const auto x = renderJson(R"({"normalize": false, "gain": 0.5, "voices": [{"wave": "sine", "freq": 1000, "length": 0.02,
        "envelope": {"attack": 0.002, "release": 0.002}}],
        "effects": [{"type": "delay", "time": 0.1, "feedback": 0.5, "mix": 0.5}]})");
    const double direct = peak(x, 0, at(0.03));
    // Dividing by the direct peak removes the gains. The note lasts 22 ms, so its echoes fill 0.1
    // to 0.122 s, 0.2 to 0.222 s and 0.3 to 0.322 s, each inside its own window, and they halve
    // every time: 0.5, 0.25, 0.125.
    EXPECT_NEAR(peak(x, at(0.05), at(0.13)) / direct, 0.5, 0.02);
    EXPECT_NEAR(peak(x, at(0.15), at(0.23)) / direct, 0.25, 0.02);
    EXPECT_NEAR(peak(x, at(0.25), at(0.33)) / direct, 0.125, 0.02);
    EXPECT_LT(peak(x, at(0.03), at(0.095)), 0.01);  // nothing between the echoes
}

TEST(SynthEffects, ReverbLeavesATailThatDiesAway) {
    const auto x = renderJson(R"({"normalize": false, "voices": [{"wave": "noise", "length": 0.05, "gain": 0.5,
        "envelope": {"attack": 0.001, "release": 0.005}}],
        "effects": [{"type": "reverb", "size": 0.5, "mix": 0.5}]})");
    // The noise burst is over by 0.055 s, so whatever sounds after 0.1 s comes from the reverb
    // alone. The absolute floor demands an audible tail, and the next check demands that it
    // decays. If the clip ends before 0.6 s, rms() returns 0 for the late window and the
    // comparison still holds.
    EXPECT_GT(rms(x, at(0.1), at(0.2)), 0.003);
    EXPECT_GT(rms(x, at(0.1), at(0.2)), 4.0 * rms(x, at(0.6), at(0.7)));
}

TEST(SynthEffects, DriveKeepsThePeakAndFillsOutTheWave) {
    const std::string tone = R"({"wave": "sine", "freq": 500, "length": 0.3, "gain": 0.6)";
    const auto clean = renderJson(rawVoice(tone + "}"));
    const auto driven = renderJson(rawVoice(tone + R"(, "effects": [{"type": "drive", "amount": 3}]})"));
    // Drive should change the shape but not the level: both peaks stay near 0.6 * 0.5 = 0.3.
    // Comparing RMS with the driven clip's own peak then measures shape alone.
    EXPECT_NEAR(peak(driven) / peak(clean), 1.0, 0.02);
    // A sine saturated toward a square: its RMS climbs from 0.71 of the peak toward 1.
    EXPECT_GT(rms(driven, at(0.1), at(0.2)) / peak(driven), 0.85);
}

// The gate runs from 0.4 to 0.55 s and the release to 0.6 s, while the clip ends at 0.5 s. The
// last 0.1 s of the note must therefore reappear over the first 0.1 s of the loop.
TEST(SynthLoop, SoundRunningPastTheEndWrapsToTheStart) {
    const std::string voice = R"({"wave": "sine", "freq": 300, "start": 0.4, "length": 0.15,
        "envelope": {"attack": 0.01, "release": 0.05}})";
    const auto looped = renderJson(R"({"loop": true, "duration": 0.5, "voices": [)" + voice + "]}");
    ASSERT_EQ(looped.size(), at(0.5));  // exactly the loop, tails folded in
    EXPECT_GT(rms(looped, 0, at(0.04)), 0.2);  // the note's end sounds at the start
    // On repeat, the last sample is followed by the first. That seam may not be steeper than the
    // steepest step inside the loop, give or take 1%, or it would be heard as a click.
    EXPECT_LT(std::abs(looped.back() - looped.front()), largestStep(looped, 0, looped.size()) * 1.01);

    // Without looping the same cut fades out instead of stopping dead.
    const auto cut = renderJson(R"({"duration": 0.5, "voices": [)" + voice + "]}");
    ASSERT_EQ(cut.size(), at(0.5));
    // Nothing has wrapped, so the opening is silent until the voice starts at 0.4 s.
    EXPECT_LT(rms(cut, 0, at(0.04)), 1e-6);
    EXPECT_LT(std::abs(cut.back()), 0.01);
}

// At 120 beats a minute a beat lasts 0.5 s and a step 0.125 s. C5 is at step index 4 and so starts
// at 0.5 s; with its two ties it lasts until 0.875 s. The chord at index 8 starts at 1.0 s, and
// the second pass begins at 2.0 s.
TEST(SynthSong, StepsPlayOnTheGridAndTiesHoldTheNote) {
    const auto x = renderJson(R"({"loop": true, "normalize": false, "music": {"tempo": 120, "steps_per_beat": 4,
        "instruments": {"tone": {"legato": 1, "layers": [{"wave": "sine", "gain": 0.4, "envelope": {"attack": 0.002, "release": 0.01}}]}},
        "patterns": {"p": {"tone": "A4 . . . C5 - - . E5+A5 . . . . . . ."}},
        "tracks": [["p*2"]]}})");
    // 16 steps of 1/8 s, played twice.
    ASSERT_EQ(x.size(), at(4.0));
    EXPECT_NEAR(pitch(x, 0.01, 0.11, 300, 1000), 440.0, 1.0);
    EXPECT_NEAR(pitch(x, 0.52, 0.85, 300, 1000), 523.25, 1.0);   // C5 held over three steps
    EXPECT_LT(rms(x, at(0.16), at(0.49)), 0.01);     // a one-step note ends after its step
    EXPECT_LT(rms(x, at(0.9), at(0.99)), 0.01);      // the tied note ends after its third step
    // Sines of different frequency add by power, not by amplitude: each has an RMS of 0.4 / 1.414
    // = 0.283, and the root of 0.08 + 0.08 is 0.4.
    EXPECT_NEAR(rms(x, at(1.01), at(1.12)), 0.4, 0.02);  // a chord: two sines of RMS 0.28 each
    EXPECT_NEAR(pitch(x, 2.01, 2.11, 300, 1000), 440.0, 1.0);   // the second time round
}

// One step is one second here and each hit lasts half a second, so the four hits never overlap and
// every window from 0.05 to 0.4 s after a step sees a single hit in its steady part.
TEST(SynthSong, HitsUseTheInstrumentsOwnPitchAndVelocity) {
    const auto x = renderJson(R"({"loop": true, "normalize": false, "music": {"tempo": 60, "steps_per_beat": 1,
        "instruments": {"drum": {"layers": [{"wave": "sine", "freq": 200, "gain": 0.5, "length": 0.5, "envelope": {"attack": 0.001, "release": 0.01}}]}},
        "patterns": {"p": {"drum": "x X o x:0.2"}},
        "tracks": [["p"]]}})");
    ASSERT_EQ(x.size(), at(4.0));
    EXPECT_NEAR(pitch(x, 0.05, 0.4, 100, 400), 200.0, 1.0);
    // The plain x is the reference. Relative to it, X must be 1.35 times as loud, o 0.45 times,
    // and x:0.2 exactly the number written after the colon.
    const double normal = peak(x, at(0.05), at(0.4));
    EXPECT_NEAR(peak(x, at(1.05), at(1.4)) / normal, 1.35, 0.01);
    EXPECT_NEAR(peak(x, at(2.05), at(2.4)) / normal, 0.45, 0.01);
    EXPECT_NEAR(peak(x, at(3.05), at(3.4)) / normal, 0.2, 0.01);
}

// Whole vectors are compared sample for sample, so noise drawn from anything but the recipe, such
// as the clock, would fail the first check. The two recipes differ in nothing but the seed.
TEST(SynthRender, NoiseIsTheSameOnEveryRunAndDiffersBySeed) {
    const std::string a = R"({"seed": 5, "voices": [{"wave": "noise", "length": 0.1}]})";
    const std::string b = R"({"seed": 6, "voices": [{"wave": "noise", "length": 0.1}]})";
    EXPECT_EQ(renderJson(a), renderJson(a));
    EXPECT_NE(renderJson(a), renderJson(b));
}

TEST(SynthRender, RefusesClipsThatWouldBeSilentOrClip) {
    struct Case { const char* json; const char* says; };
    const Case cases[] = {
        {R"({"voices": [{"wave": "sine", "freq": 440, "gain": 0}]})", "silence"},
        {R"({"normalize": false, "voices": [{"wave": "sine", "freq": 440, "gain": 1.5, "length": 0.1}]})", "clip"},
    };
    for (const Case& c : cases) {
        sfx::Recipe recipe;
        std::string error;
        std::vector<float> samples;
        // Parsing has to succeed first, so that the refusal is known to come from render. Both
        // recipes are well formed; only their levels are the problem: a gain of 0 leaves nothing
        // to hear, and 1.5 without normalisation goes beyond full scale.
        ASSERT_TRUE(sfx::parseRecipe(c.json, recipe, error)) << error;
        EXPECT_FALSE(sfx::render(recipe, samples, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Each message leads to the mistake through a path of keys and indices. List indices count from 0,
// as in voices[0], but pattern steps count from 1: in "A4 Q4" the bad token is step 2. A new case
// needs just one mistake, or a different message may be reported first.
TEST(SynthRecipe, ProblemsAreReportedWithTheirPlace) {
    struct Case { const char* json; const char* says; };
    const Case cases[] = {
        {R"({"voices": [)", "not valid JSON"},
        {R"({"voices": [{"wave": "sine", "freq": 440, "envelope": {"atack": 0.1}}]})", "voices[0].envelope.atack: unknown key"},
        {R"({"voices": [{"wave": "sine"}]})", "voices[0].freq: this wave needs a frequency"},
        {R"({"voices": [{"wave": "buzz", "freq": 1}]})", "voices[0].wave"},
        {R"({"voices": [{"wave": "sine", "freq": "H4"}]})", "'H4' is not a note name"},
        {R"({"voices": [{"wave": "sine", "freq": [[0.2, 100], [0.1, 200]]}]})", "voices[0].freq[1]: times must"},
        {R"({"voices": [{"wave": "sine", "freq": 440, "envelope": {"sustain": 2}}]})", "voices[0].envelope.sustain: must lie between 0 and 1"},
        {R"({"voices": [{"wave": "square", "freq": 440, "fm": {"index": 1}}]})", "voices[0].fm: frequency modulation works on the sine wave only"},
        {R"({"voices": [{"wave": "sine", "freq": 440, "effects": [{"type": "lowpass"}]}]})", "voices[0].effects[0].cutoff: a filter needs a cutoff"},
        {R"({"voices": [{"wave": "sine", "freq": 440, "effects": [{"type": "chorus"}]}]})", "unknown effect 'chorus'"},
        {R"({"loop": true, "voices": [{"wave": "sine", "freq": 440}]})", "duration: a looping clip needs its duration"},
        {R"({})", "a recipe needs voices or music"},
        {R"({"music": {"instruments": {"t": {"layers": [{"wave": "sine"}]}}, "patterns": {"p": {"t": "x ."}}, "tracks": [["p"]]}})",
         "music.patterns.p.t step 1: the instrument has no pitch of its own"},
        {R"({"music": {"instruments": {"t": {"layers": [{"wave": "sine"}]}}, "patterns": {"p": {"t": "A4 Q4"}}, "tracks": [["p"]]}})",
         "music.patterns.p.t step 2: 'Q4' is neither a note"},
        {R"({"music": {"instruments": {"t": {"layers": [{"wave": "sine"}]}}, "patterns": {"p": {"t": "- A4"}}, "tracks": [["p"]]}})",
         "cannot begin with a tie"},
        {R"({"music": {"instruments": {"t": {"layers": [{"wave": "sine"}]}, "u": {"layers": [{"wave": "sine"}]}},
             "patterns": {"p": {"t": "A4 .", "u": "A4 . ."}}, "tracks": [["p"]]}})", "music.patterns.p.u: has 3 steps"},
        {R"({"music": {"instruments": {"t": {"layers": [{"wave": "sine"}]}}, "patterns": {"p": {"t": "A4"}}, "tracks": [["q"]]}})",
         "music.tracks[0][0]: no pattern named 'q'"},
        {R"({"music": {"instruments": {"t": {"layers": [{"wave": "sine"}]}}, "patterns": {"p": {"t": "A4"}}, "tracks": [["p*0"]]}})",
         "bad repeat count"},
        {R"({"music": {"instruments": {"t": {"layers": [{"wave": "sine"}]}}, "patterns": {"p": {"x": "A4"}}, "tracks": [["p"]]}})",
         "music.patterns.p.x: no instrument of that name"},
    };
    for (const Case& c : cases) {
        // Recipe and error are new for each case, so a message left by an earlier one cannot
        // satisfy the check.
        sfx::Recipe recipe;
        std::string error;
        EXPECT_FALSE(sfx::parseRecipe(c.json, recipe, error)) << c.json;
        // The expected text is only a fragment, so the rest of a message can be reworded without
        // touching the table.
        EXPECT_NE(error.find(c.says), std::string::npos) << "got: " << error << "\nwanted: " << c.says;
    }
}

TEST(SynthRecipe, NoteNamesFollowEqualTemperamentFromA4) {
    struct Case { const char* name; double hz; };
    // Every semitone multiplies by the twelfth root of two: C#5 is four above A4, 440 * 2^(4/12) =
    // 554.365, and Db5 is the same key. A0 is four octaves down, 440 / 16 = 27.5. B#3 must cross
    // into the next octave and equal C4, and C-1 shows that the octave may be negative.
    const Case cases[] = {{"A4", 440.0}, {"A0", 27.5}, {"C4", 261.626}, {"C#5", 554.365}, {"Db5", 554.365},
                          {"Bb3", 233.082}, {"B#3", 261.626}, {"C-1", 8.176}, {"G9", 12543.85}};
    for (const Case& c : cases) {
        double hz = 0.0;
        ASSERT_TRUE(sfx::noteFrequency(c.name, hz)) << c.name;
        // A relative tolerance judges the 8 Hz and the 12.5 kHz note equally strictly; at A4 it is
        // 0.044 Hz.
        EXPECT_NEAR(hz, c.hz, c.hz * 1e-4) << c.name;
    }
    // Among the refusals are a missing octave, a letter past G, a lower-case letter, a two-digit
    // octave and an unknown accidental.
    for (const char* bad : {"", "A", "H4", "A#", "a4", "A10", "Ax4"}) {
        double hz = 0.0;
        EXPECT_FALSE(sfx::noteFrequency(bad, hz)) << bad;
    }
}

}  // namespace
