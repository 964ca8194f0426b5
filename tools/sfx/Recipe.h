#pragma once
// The parsed form of a sound recipe. Recipes are JSON files (see assets/sounds/README.md); this
// header stays free of the JSON library so the renderer and the tests only see plain structs.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sfx {

constexpr int kSampleRate = 44100;

// A value over time: one point is a constant, several points are joined piecewise. Frequencies
// and cutoffs glide exponentially (an octave per equal time step sounds even), everything else
// linearly. Before the first point and after the last the end values hold.
struct Curve {
    std::vector<std::pair<double, double>> points;  // (seconds from the voice's start, value)
    bool exponential = false;

    static Curve constant(double value, bool exponential = false);
    bool isConstant() const { return points.size() <= 1; }
    double at(double seconds) const;
    double maxValue() const;
    double minValue() const;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise, Pluck };

// Attack rises linearly; decay and release fall along an exponential-looking curve that still
// lands exactly on its target, so a note never ends with a step.
struct Envelope {
    double attack = 0.002;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.01;
};

enum class FilterType { LowPass, HighPass, BandPass, OnePoleLowPass, OnePoleHighPass };

struct FilterSpec {
    FilterType type = FilterType::LowPass;
    Curve cutoff;   // Hz; times are seconds from the start of whatever the filter processes
    double q = 0.707;
};

struct DelaySpec {
    double time = 0.25;      // seconds between echoes
    double feedback = 0.3;   // level of each echo relative to the one before
    double mix = 0.3;        // level of the echoes against the dry signal
    double damping = 0.0;    // 0..1, darkens each repeat
};

struct ReverbSpec {
    double size = 0.5;     // 0..1, room size (decay time)
    double damping = 0.5;  // 0..1, high frequencies die faster
    double mix = 0.2;
};

struct Effect {
    enum class Kind { Filter, Delay, Reverb, Drive } kind = Kind::Filter;
    FilterSpec filter;
    DelaySpec delay;
    ReverbSpec reverb;
    double drive = 1.0;  // tanh saturation, relative to the signal's own peak (which it keeps): 1 gentle, 5 heavy
};

struct Vibrato {
    double rate = 0.0;   // Hz
    double depth = 0.0;  // semitones either side
    double delay = 0.0;  // seconds before it fades in (over the same time again)
};

struct Tremolo {
    double rate = 0.0;   // Hz
    double depth = 0.0;  // 0..1, fraction of the level removed at the trough
};

struct FrequencyModulation {
    double ratio = 1.0;  // modulator frequency over carrier frequency
    Curve index;         // modulation index (radians of phase deviation)
};

struct Voice {
    Wave wave = Wave::Sine;
    double start = 0.0;     // seconds into the clip (or into the note, for an instrument layer)
    double length = -1.0;   // seconds the gate stays open; negative: attack + decay (a hit)
    Curve freq;             // Hz; empty for plain white noise, or for instrument layers (the note)
    Curve bend;             // semitones added to freq, linear over time
    double duty = 0.5;      // square waves
    double brightness = 0.7;  // pluck: 0 soft .. 1 bright excitation
    double ring = 1.0;        // pluck: seconds for the string to die away by 60 dB
    Vibrato vibrato;
    Tremolo tremolo;
    bool hasFm = false;
    FrequencyModulation fm;
    Envelope env;
    double gain = 1.0;
    std::vector<Effect> effects;
    int repeat = 1;            // the voice is played this many times...
    double interval = 0.0;     // ...this many seconds apart,
    double repeatGain = 1.0;   // each one this much louder than the one before,
    double repeatBend = 0.0;   // and this many semitones higher.
    std::uint32_t seed = 0;    // noise and pluck excitation
};

// One hit in a pattern line: a note or chord, or a hit of an unpitched instrument.
struct Step {
    enum class Kind { Rest, Tie, Hit } kind = Kind::Rest;
    std::vector<double> freqs;  // empty: the instrument's own pitch
    double velocity = 1.0;
};

struct Instrument {
    std::string name;
    std::vector<Voice> layers;    // every layer sounds for every note
    std::vector<Effect> effects;  // run over the sum of all notes of the instrument
    double gain = 1.0;
    double legato = 0.9;          // fraction of the written note length the gate stays open
};

struct PatternLine {
    int instrument = 0;
    std::vector<Step> steps;
};

struct Pattern {
    std::string name;
    int steps = 0;
    std::vector<PatternLine> lines;
};

struct Track {
    std::vector<int> patterns;  // played one after another
};

struct Song {
    double tempo = 120.0;    // beats per minute
    int stepsPerBeat = 4;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<Track> tracks;

    double stepSeconds() const { return 60.0 / (tempo * stepsPerBeat); }
    int lengthInSteps() const;
};

struct Recipe {
    double duration = -1.0;   // seconds; negative: until the last sound has died away
    bool loop = false;        // sound running past the end wraps around to the start
    bool normalize = true;
    double peak = 0.8;        // target peak when normalising, in full scale
    double gain = 1.0;        // applied before normalising (or instead of it)
    std::uint32_t seed = 1;
    std::vector<Voice> voices;
    bool hasSong = false;
    Song song;
    std::vector<Effect> effects;  // the master chain
};

// Parses recipe text. On failure returns false and describes the first problem, with the path of
// the offending value ("voices[2].envelope.attack: ...").
bool parseRecipe(std::string_view text, Recipe& out, std::string& error);

// "A4" -> 440, "C#5", "Bb3"; false for anything that is not a note name.
bool noteFrequency(std::string_view name, double& hz);

}  // namespace sfx
