/*
 * Renders a parsed recipe into float samples, working in double until the last step. Each sounding
 * of a voice is made in a scratch buffer, envelope first, then waveform, then effects, and is
 * added into a target at its start time. Free voices go straight into the mix, while song notes go
 * into a bus per instrument that has its own effects and gain. The mix then loses its constant
 * offset, passes the master chain, is wrapped, cut or trimmed to length, and is scaled at the end.
 * Buffers must be extended by a chain's tail before the chain runs on them.
 */
#include "tools/sfx/Render.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "tools/sfx/Dsp.h"

namespace sfx {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// How one sounding of a voice differs from what the voice itself says.
struct NoteContext {
    double freq = 0.0;        // above 0: play this pitch instead of the voice's own
    double gate = -1.0;       // 0 or more: hold the gate this long instead
    // Multiplies the voice's gain.
    double velocity = 1.0;
    double extraBend = 0.0;   // semitones
    // Combined with the voice's own seed by XOR, so 0 leaves that one as it is.
    std::uint32_t seed = 0;
};

// Band-limiting correction at a waveform step (polynomial BLEP); keeps square and saw waves from
// folding harsh aliases back into the audible range.
double polyBlep(double t, double dt) {
    // t is the phase since the step (0..1) and dt the phase per sample; only the sample on either
    // side of the step changes. Just after it the result runs from -1 up to 0, just before it from
    // 0 up to 1. With dt 0.01 and t 0.005, t becomes 0.5 and the result is -0.25. With dt 0
    // neither branch is taken, so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Karplus-Strong string: a noise burst circulating in a delay line one period long, softened a
// little on every pass.
class PluckString {
public:
    PluckString(double startFreq, double lowestFreq, double brightness, Rng& rng) {
        // The line must hold the longest period the note will reach. At 440 Hz that is about 104
        // samples, which rounds up to 128. The size is a power of two so that positions can wrap
        // with a mask.
        const double longest = kSampleRate / std::max(20.0, lowestFreq) + 4.0;
        std::size_t size = 64;
        while (static_cast<double>(size) < longest) size *= 2;
        line_.assign(size, 0.0);
        mask_ = size - 1;
        // One sample more than the rounded-up delay, because next() also reads one sample behind
        // the delay. At 440 Hz the delay is 99.73 and the burst 101 samples.
        const std::size_t burst = static_cast<std::size_t>(std::ceil(delayFor(startFreq))) + 1;
        // Weight of a one-pole low-pass over the noise: 0.05 at brightness 0 is dull, 1.0 at
        // brightness 1 leaves the noise unfiltered.
        const double smooth = 0.05 + 0.95 * brightness * brightness;
        double lp = 0.0, mean = 0.0;
        for (std::size_t i = 0; i < burst && i < size; ++i) {
            lp += smooth * (rng.bipolar() - lp);
            line_[i] = lp;
            mean += lp;
        }
        // The two-point average in next() does not soften a constant offset, so it would circulate
        // as long as the note rings. Taking the mean off the burst prevents that.
        mean /= static_cast<double>(std::min(burst, size));
        for (std::size_t i = 0; i < burst && i < size; ++i) line_[i] -= mean;
        write_ = std::min(burst, size);
    }

    double next(double freq, double ringSeconds) {
        // The lower limit keeps both reads on samples already written; the upper one keeps them
        // from running round the line past the write position.
        const double delay = std::clamp(delayFor(freq), 2.0, static_cast<double>(line_.size()) - 4.0);
        // The string makes ringSeconds * freq passes while it rings, and their gains multiply to
        // 0.001, which is -60 dB. At 440 Hz and 1 second each pass keeps about 0.984.
        const double loopGain = std::pow(10.0, -3.0 / (ringSeconds * freq));
        const double a = read(static_cast<double>(write_) - delay);
        const double b = read(static_cast<double>(write_) - delay - 1.0);
        const double y = loopGain * 0.5 * (a + b);
        line_[write_ & mask_] = y;
        ++write_;
        return y;
    }

private:
    // The two-point average delays by half a sample; take it off so the string is in tune.
    static double delayFor(double freq) { return kSampleRate / std::max(20.0, freq) - 0.5; }

    // Reads between two samples by linear interpolation, so the period need not be a whole number
    // of samples. Going through a signed integer lets a negative position wrap too: -1 in a line
    // of 128 becomes 127.
    double read(double pos) const {
        const double base = std::floor(pos);
        const double frac = pos - base;
        const auto i = static_cast<std::size_t>(static_cast<long long>(base)) & mask_;
        return line_[i] + (line_[(i + 1) & mask_] - line_[i]) * frac;
    }

    std::vector<double> line_;
    std::size_t mask_ = 0;
    std::size_t write_ = 0;
};

// Renders one sounding of a voice (its own start time is left to the caller) into `out`,
// including its effects and their tail.
void renderVoice(const Voice& v, const NoteContext& ctx, std::vector<double>& out) {
    const Curve base = ctx.freq > 0.0 ? Curve::constant(ctx.freq, true) : v.freq;
    // The note's gate wins over the voice's length; with neither, the gate stays open for attack
    // plus decay.
    const double gate = ctx.gate >= 0.0 ? ctx.gate : (v.length >= 0.0 ? v.length : v.env.attack + v.env.decay);
    const EnvelopeGen env(v.env, gate);
    const std::size_t n = env.totalSamples();
    out.assign(n + chainTailSamples(v.effects), 0.0);
    // The envelope goes in first; each sample is then the wave times its level.
    env.fill(out.data());

    const bool hasPitch = !base.points.empty();
    const bool hasBend = !v.bend.points.empty();
    const bool baseMoves = !base.isConstant();
    const bool bendMoves = hasBend && !v.bend.isConstant();
    // What stays constant is worked out once before the loop, so a steady pitch needs no curve
    // lookup or exponential per sample.
    const bool pitchMoves = baseMoves || bendMoves || v.vibrato.depth > 0.0;
    const double constantBend = (hasBend ? v.bend.at(0.0) : 0.0) + ctx.extraBend;
    const double constantBase = hasPitch ? base.at(0.0) : 0.0;
    const double constantFreq = constantBase * std::exp2(constantBend / 12.0);
    const double amplitude = v.gain * ctx.velocity;

    // The order of draws is part of the sound: the pluck burst takes its numbers first, then the
    // two noise points. Another draw in between changes what a given seed produces.
    Rng rng(v.seed ^ ctx.seed);
    std::optional<PluckString> pluck;
    if (v.wave == Wave::Pluck) {
        // A lower bound for the pitch: lowest base, lowest bend and full downward vibrato
        // together, even if they do not coincide. It sizes the string's delay line.
        const double lowestBend = (hasBend ? v.bend.minValue() : 0.0) + ctx.extraBend - v.vibrato.depth;
        pluck.emplace(constantFreq, base.minValue() * std::exp2(lowestBend / 12.0), v.brightness, rng);
    }

    double phase = 0.0, modPhase = 0.0;
    double noisePrev = rng.bipolar(), noiseNext = rng.bipolar();
    // The mean of a pulse wave, subtracted below. At duty 0.25 it is -0.5, so the levels become
    // 1.5 and -0.5, which average to zero.
    const double dcOfPulse = 2.0 * v.duty - 1.0;
    const bool fmMoves = v.hasFm && !v.fm.index.isConstant();
    const double fmIndex = v.hasFm ? v.fm.index.at(0.0) : 0.0;

    // Phase per sample, capped at half a cycle, the highest pitch the sample rate can carry. The
    // cap also lets the phase wrap with a single subtraction.
    const double constantDt = std::min(constantFreq / kSampleRate, 0.5);
    double* samples = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double freq = constantFreq;
        if (pitchMoves && hasPitch) {
            double semis = bendMoves ? v.bend.at(t) + ctx.extraBend : constantBend;
            if (v.vibrato.depth > 0.0) {
                double fade = 1.0;
                // With a delay of 0.5 the vibrato is silent until 0.5 s, at half depth at 0.75 s
                // and full from 1 s. A delay of 0 skips the division.
                if (v.vibrato.delay > 0.0) fade = std::clamp((t - v.vibrato.delay) / v.vibrato.delay, 0.0, 1.0);
                semis += v.vibrato.depth * fade * std::sin(kTwoPi * v.vibrato.rate * t);
            }
            freq = (baseMoves ? base.at(t) : constantBase) * std::exp2(semis / 12.0);
        }
        const double dt = pitchMoves ? std::min(freq / kSampleRate, 0.5) : constantDt;

        double s = 0.0;
        switch (v.wave) {
            case Wave::Sine: {
                double pm = 0.0;
                if (v.hasFm) {
                    // Moves the carrier's phase without changing its step; the modulator keeps a
                    // phase of its own.
                    pm = (fmMoves ? v.fm.index.at(t) : fmIndex) * std::sin(kTwoPi * modPhase);
                    modPhase += dt * v.fm.ratio;
                    // floor rather than one subtraction, since a large ratio can advance this
                    // phase by more than a whole cycle.
                    modPhase -= std::floor(modPhase);
                }
                s = std::sin(kTwoPi * phase + pm);
                break;
            }
            case Wave::Square: {
                s = phase < v.duty ? 1.0 : -1.0;
                s += polyBlep(phase, dt);
                // Shifts the phase so that the falling edge sits at 0, where polyBlep expects the
                // step. At duty 0.25, phase 0.1 gives 0.85. The correction is subtracted because
                // this edge goes down.
                double fall = phase - v.duty;
                if (fall < 0.0) fall += 1.0;
                s -= polyBlep(fall, dt);
                s -= dcOfPulse;
                break;
            }
            case Wave::Saw: {
                // Starts at its zero crossing so a note with no attack does not click.
                double p = phase + 0.5;
                if (p >= 1.0) p -= 1.0;
                s = 2.0 * p - 1.0 - polyBlep(p, dt);
                break;
            }
            case Wave::Triangle: {
                // The quarter-cycle shift makes the wave start at zero and rise. It has corners
                // but no jumps, so it gets no polyBlep.
                double p = phase + 0.25;
                if (p >= 1.0) p -= 1.0;
                s = 1.0 - 4.0 * std::abs(p - 0.5);
                break;
            }
            case Wave::Noise:
                if (hasPitch) {
                    // Band-limited noise: random points at `freq`, joined by straight lines.
                    s = noisePrev + (noiseNext - noisePrev) * phase;
                    // Tests whether the phase is about to wrap, so the next sample starts a new
                    // segment at the point where this one ended.
                    if (phase + dt >= 1.0) {
                        noisePrev = noiseNext;
                        noiseNext = rng.bipolar();
                    }
                } else {
                    s = rng.bipolar();
                }
                break;
            case Wave::Pluck:
                s = pluck->next(freq, v.ring);
                break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;

        // samples[i] still holds the envelope level here; it is overwritten with the finished
        // sample below.
        double level = samples[i] * amplitude;
        // Starts at full level and dips to 1 - depth half a cycle later: a depth of 0.4 swings
        // between 1 and 0.6.
        if (v.tremolo.depth > 0.0) level *= 1.0 - v.tremolo.depth * (0.5 - 0.5 * std::cos(kTwoPi * v.tremolo.rate * t));
        samples[i] = s * level;
    }
    // The samples after n are still zero and give echoes and reverb room to ring out.
    applyChain(v.effects, out);
}

// Adds to what is already there, growing the target with silence if the source reaches past its
// end.
void addAt(std::vector<double>& target, const std::vector<double>& source, std::size_t offset) {
    if (target.size() < offset + source.size()) target.resize(offset + source.size(), 0.0);
    double* dst = target.data() + offset;
    for (std::size_t i = 0; i < source.size(); ++i) dst[i] += source[i];
}

// Plays every repeat of a voice at `startSeconds` plus the voice's own start.
void playVoice(const Voice& v, NoteContext ctx, double startSeconds, std::vector<double>& target,
               std::vector<double>& scratch) {
    // The starting values are kept apart because ctx is rewritten for each repeat. With a
    // repeatGain of 0.5 the velocities go 1, 0.5, 0.25 times the note's own.
    const double velocity = ctx.velocity;
    const std::uint32_t seed = ctx.seed;
    for (int k = 0; k < v.repeat; ++k) {
        ctx.velocity = velocity * std::pow(v.repeatGain, k);
        ctx.extraBend = v.repeatBend * k;
        // Gives later repeats other noise, while the first keeps the note's seed.
        ctx.seed = seed + static_cast<std::uint32_t>(k) * 0x9e3779b1u;
        renderVoice(v, ctx, scratch);
        addAt(target, scratch, toSamples(startSeconds + v.start + v.interval * k));
    }
}

// Renders the song into `mix`, one instrument at a time so only one instrument bus is in memory.
void renderSong(const Song& song, std::vector<double>& mix, std::vector<double>& scratch) {
    const double step = song.stepSeconds();
    std::vector<double> bus;
    for (std::size_t inst = 0; inst < song.instruments.size(); ++inst) {
        const Instrument& instrument = song.instruments[inst];
        bus.clear();
        // Counts on through all tracks of the instrument, so its notes get different seeds.
        // Inserting a note shifts the seeds of those after it.
        std::uint32_t noteIndex = 0;
        for (const Track& track : song.tracks) {
            // Tracks start together at step 0 and sound at the same time; within a track the
            // patterns follow one another.
            int position = 0;
            for (int p : track.patterns) {
                const Pattern& pattern = song.patterns[static_cast<std::size_t>(p)];
                for (const PatternLine& line : pattern.lines) {
                    if (line.instrument != static_cast<int>(inst)) continue;
                    for (std::size_t k = 0; k < line.steps.size(); ++k) {
                        const Step& st = line.steps[k];
                        // Ties are consumed by the hit before them, so one without a hit makes no
                        // sound.
                        if (st.kind != Step::Kind::Hit) continue;
                        std::size_t length = 1;
                        // A hit followed by two ties is 3 steps long. At tempo 120 with 4 steps
                        // per beat that is 0.375 s, and a legato of 0.9 holds the gate for 0.3375
                        // s.
                        while (k + length < line.steps.size() && line.steps[k + length].kind == Step::Kind::Tie) {
                            ++length;
                        }
                        const double when = (position + static_cast<double>(k)) * step;
                        const double written = static_cast<double>(length) * step;
                        // A frequency of 0 tells renderVoice to use the layer's own pitch, so a
                        // hit without notes still sounds once.
                        const std::vector<double> own{0.0};
                        for (double freq : st.freqs.empty() ? own : st.freqs) {
                            ++noteIndex;
                            for (const Voice& layer : instrument.layers) {
                                NoteContext ctx;
                                ctx.freq = freq;
                                // A layer with no sustain is a hit: it rings out whatever the written length.
                                if (layer.length >= 0.0) ctx.gate = layer.length;
                                else if (layer.env.sustain <= 0.0) ctx.gate = layer.env.attack + layer.env.decay;
                                else ctx.gate = written * instrument.legato;
                                ctx.velocity = st.velocity;
                                ctx.seed = noteIndex * 0x85ebca6bu;
                                playVoice(layer, ctx, when, bus, scratch);
                            }
                        }
                    }
                }
                // Advances by the pattern's declared steps, not by the length of its lines, which
                // keeps tracks in time when a line is shorter.
                position += pattern.steps;
            }
        }
        if (bus.empty()) continue;
        bus.resize(bus.size() + chainTailSamples(instrument.effects), 0.0);
        applyChain(instrument.effects, bus);
        if (mix.size() < bus.size()) mix.resize(bus.size(), 0.0);
        double* dst = mix.data();
        const double* src = bus.data();
        // The gain comes after the effects, so it sets the loudness without changing how hard a
        // drive is pushed.
        for (std::size_t i = 0, n = bus.size(); i < n; ++i) dst[i] += src[i] * instrument.gain;
    }
}

// Linear fade that ends on exactly zero: over 4 samples the factors are 0.75, 0.5, 0.25 and 0. An
// empty buffer skips the loop and with it the division.
void fadeOutTail(std::vector<double>& buf, double seconds) {
    const std::size_t n = std::min(buf.size(), toSamples(seconds));
    for (std::size_t i = 0; i < n; ++i) {
        buf[buf.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
    }
}

}  // namespace

// The output is written only at the very end, so on failure it keeps its old content.
bool render(const Recipe& recipe, std::vector<float>& samples, std::string& error) {
    std::vector<double> mix;
    std::vector<double> scratch;
    // A default context leaves pitch, gate and seed to the voice itself.
    for (const Voice& v : recipe.voices) playVoice(v, NoteContext{}, 0.0, mix, scratch);
    std::size_t songSamples = 0;
    if (recipe.hasSong) {
        renderSong(recipe.song, mix, scratch);
        songSamples = toSamples(recipe.song.lengthInSteps() * recipe.song.stepSeconds());
    }

    // Done before the master chain, so its effects work on a mix without the offset.
    removeDc(mix);
    mix.resize(mix.size() + chainTailSamples(recipe.effects), 0.0);
    applyChain(recipe.effects, mix);

    if (recipe.loop) {
        // Whatever rings past the loop point belongs at the start of the next time round.
        const std::size_t length = recipe.duration > 0.0 ? toSamples(recipe.duration) : songSamples;
        // Also guards the modulo below against zero.
        if (length == 0) {
            error = "a looping clip needs a length";
            return false;
        }
        // The modulo lets a tail longer than the loop wrap several times: with a length of 1000,
        // sample 2300 is added at 300.
        for (std::size_t i = length; i < mix.size(); ++i) mix[i % length] += mix[i];
        mix.resize(length, 0.0);
    } else if (recipe.duration > 0.0) {
        const std::size_t length = toSamples(recipe.duration);
        // A mix shorter than the duration is padded with silence and needs no fade; only a real
        // cut would click.
        const bool cut = mix.size() > length;
        mix.resize(length, 0.0);
        if (cut) fadeOutTail(mix, 0.005);
    } else {
        // Drop the inaudible end of the tails: everything 60 dB under the loudest sample.
        double loudest = 0.0;
        for (double x : mix) loudest = std::max(loudest, std::abs(x));
        const double floor = loudest * 1.0e-3;
        std::size_t end = mix.size();
        while (end > 0 && std::abs(mix[end - 1]) <= floor) --end;
        // Keeps 2 ms past the last audible sample where there is that much, so the fade of the
        // same length falls on the quiet part.
        mix.resize(std::min(mix.size(), end + toSamples(0.002)));
        fadeOutTail(mix, 0.002);
    }

    double peak = 0.0;
    for (double x : mix) peak = std::max(peak, std::abs(x));
    if (!std::isfinite(peak)) {
        error = "the recipe renders to invalid samples";
        return false;
    }
    if (mix.empty() || peak * recipe.gain < 1.0e-5) {
        error = "the recipe renders to silence";
        return false;
    }
    double scale = recipe.gain;
    if (recipe.normalize) {
        // The gain does not enter here: a measured peak of 1.6 with a target of 0.8 gives a scale
        // of 0.5, whatever the gain.
        scale = recipe.peak / peak;
    } else if (peak * recipe.gain > 0.98) {
        error = "the mix would clip (peak " + std::to_string(peak * recipe.gain) +
                " of full scale); lower the gain or let the clip be normalised";
        return false;
    }
    samples.resize(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) samples[i] = static_cast<float>(mix[i] * scale);
    return true;
}

}  // namespace sfx
