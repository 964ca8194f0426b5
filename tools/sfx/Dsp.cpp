#include "tools/sfx/Dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace sfx {

namespace {

constexpr double kPi = std::numbers::pi;
// Steepness of the decay and release curves: they fall to about 5% at half time, then the
// subtracted floor takes them exactly to their target at the end.
constexpr double kFallSteepness = 6.0;
const double kFallFloor = std::exp(-kFallSteepness);

double clampCutoff(double hz) { return std::clamp(hz, 10.0, 0.45 * kSampleRate); }

}  // namespace

std::size_t toSamples(double seconds) {
    return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kSampleRate));
}

EnvelopeGen::EnvelopeGen(const Envelope& env, double gateSeconds)
    : env_(env),
      attackSamples_(toSamples(env.attack)),
      decaySamples_(toSamples(env.decay)),
      gateSamples_(std::max<std::size_t>(1, toSamples(gateSeconds))),
      releaseSamples_(toSamples(env.release)) {}

namespace {

// Writes a fall from `from` to `to` lasting `samples` into out[begin..], stopping early at `end`;
// answers the level of the first sample not written.
double fallInto(double* out, std::size_t begin, std::size_t end, double from, double to, std::size_t samples) {
    if (samples == 0) return to;
    const double ratio = std::exp(-kFallSteepness / static_cast<double>(samples));
    double curve = 1.0;
    std::size_t j = 0;
    for (; j < samples && begin + j < end; ++j) {
        out[begin + j] = to + (from - to) * std::max(0.0, (curve - kFallFloor) / (1.0 - kFallFloor));
        curve *= ratio;
    }
    if (j == samples) return to;
    return to + (from - to) * std::max(0.0, (curve - kFallFloor) / (1.0 - kFallFloor));
}

}  // namespace

void EnvelopeGen::fill(double* out) const {
    const std::size_t gate = gateSamples_;
    std::size_t n = 0;
    for (; n < attackSamples_ && n < gate; ++n) out[n] = static_cast<double>(n) / static_cast<double>(attackSamples_);
    double level = 0.0;
    if (n < gate) {
        level = fallInto(out, n, gate, 1.0, env_.sustain, decaySamples_);
        for (n = std::min(n + decaySamples_, gate); n < gate; ++n) out[n] = env_.sustain;
    } else {
        level = static_cast<double>(n) / static_cast<double>(attackSamples_);  // closed mid-attack
    }
    fallInto(out, gate, gate + releaseSamples_, level, 0.0, releaseSamples_);
}

Filter::Filter(const FilterSpec& desc) : type_(desc.type), q_(desc.q) { setCutoff(desc.cutoff.at(0.0)); }

void Filter::setCutoff(double hz) {
    hz = clampCutoff(hz);
    if (type_ == FilterType::OnePoleLowPass || type_ == FilterType::OnePoleHighPass) {
        onePoleA_ = 1.0 - std::exp(-2.0 * kPi * hz / kSampleRate);
        return;
    }
    // Coefficients after the well-known audio-EQ cookbook formulas.
    const double w = 2.0 * kPi * hz / kSampleRate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q_);
    const double a0 = 1.0 + alpha;
    double b0 = 0, b1 = 0, b2 = 0;
    switch (type_) {
        case FilterType::LowPass:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = b0;
            break;
        case FilterType::HighPass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = b0;
            break;
        default:  // band pass, unit gain at the centre
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
    }
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2.0 * cw / a0;
    a2_ = (1.0 - alpha) / a0;
}

double Filter::process(double x) {
    if (type_ == FilterType::OnePoleLowPass || type_ == FilterType::OnePoleHighPass) {
        y1_ += onePoleA_ * (x - y1_);
        return type_ == FilterType::OnePoleLowPass ? y1_ : x - y1_;
    }
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

void Filter::process(double* samples, std::size_t count) {
    if (type_ == FilterType::OnePoleLowPass || type_ == FilterType::OnePoleHighPass) {
        for (std::size_t i = 0; i < count; ++i) samples[i] = process(samples[i]);
        return;
    }
    // The same sums as process(double), kept in locals: this loop runs for every sample of every
    // filtered note.
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    const double b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = samples[i];
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
}

namespace {

// Freeverb-style room: parallel damped combs into series all-passes, tuned for 44.1 kHz.
constexpr std::array<std::size_t, 6> kCombLengths = {1116, 1188, 1277, 1356, 1422, 1557};
constexpr std::array<std::size_t, 3> kAllpassLengths = {556, 441, 341};

double combFeedback(const ReverbSpec& r) { return 0.7 + 0.27 * r.size; }

void applyFilter(const FilterSpec& desc, std::vector<double>& buf) {
    Filter f(desc);
    if (desc.cutoff.isConstant()) {
        f.process(buf.data(), buf.size());
        return;
    }
    // A moving cutoff is re-read every 32 samples: smooth to the ear and cheap.
    constexpr std::size_t kBlock = 32;
    for (std::size_t i = 0; i < buf.size(); i += kBlock) {
        f.setCutoff(desc.cutoff.at(static_cast<double>(i) / kSampleRate));
        f.process(buf.data() + i, std::min(kBlock, buf.size() - i));
    }
}

void applyDelay(const DelaySpec& d, std::vector<double>& buf) {
    const std::size_t length = std::max<std::size_t>(1, toSamples(d.time));
    std::vector<double> line(length, 0.0);
    std::size_t pos = 0;
    double damped = 0.0;
    const double keep = d.damping;
    for (double& x : buf) {
        const double echo = line[pos];
        damped = echo * (1.0 - keep) + damped * keep;
        line[pos] = x + d.feedback * damped;
        pos = pos + 1 == length ? 0 : pos + 1;
        x += d.mix * echo;
    }
}

void applyReverb(const ReverbSpec& r, std::vector<double>& buf) {
    struct Line {
        double* data = nullptr;
        std::size_t size = 0;
        std::size_t pos = 0;
        double store = 0.0;  // the comb's damping filter
    };
    // One block of memory for all lines; walked with plain pointers, as this runs over whole songs.
    std::size_t total = 0;
    for (std::size_t n : kCombLengths) total += n;
    for (std::size_t n : kAllpassLengths) total += n;
    std::vector<double> memory(total, 0.0);
    std::array<Line, kCombLengths.size()> combs;
    std::array<Line, kAllpassLengths.size()> allpasses;
    double* next = memory.data();
    for (std::size_t i = 0; i < combs.size(); ++i) {
        combs[i].data = next;
        combs[i].size = kCombLengths[i];
        next += kCombLengths[i];
    }
    for (std::size_t i = 0; i < allpasses.size(); ++i) {
        allpasses[i].data = next;
        allpasses[i].size = kAllpassLengths[i];
        next += kAllpassLengths[i];
    }
    const double feedback = combFeedback(r);
    const double damp = r.damping * 0.4;
    // Keeps the wet signal near the dry signal's level so `mix` reads as a plain balance.
    const double inputGain = 0.1;
    double* samples = buf.data();
    for (std::size_t i = 0, n = buf.size(); i < n; ++i) {
        const double in = samples[i] * inputGain;
        double wet = 0.0;
        for (Line& c : combs) {
            const double out = c.data[c.pos];
            c.store = out * (1.0 - damp) + c.store * damp;
            c.data[c.pos] = in + c.store * feedback;
            if (++c.pos == c.size) c.pos = 0;
            wet += out;
        }
        for (Line& a : allpasses) {
            const double delayed = a.data[a.pos];
            a.data[a.pos] = wet + delayed * 0.5;
            if (++a.pos == a.size) a.pos = 0;
            wet = delayed - wet;
        }
        samples[i] = samples[i] * (1.0 - r.mix) + wet * r.mix;
    }
}

// Saturates relative to the buffer's own peak, which stays where it was: the amount shapes the
// sound the same way however loud its input is.
void applyDrive(double amount, std::vector<double>& buf) {
    double peak = 0.0;
    for (double x : buf) peak = std::max(peak, std::abs(x));
    if (peak <= 0.0) return;
    const double in = amount / peak;
    const double out = peak / std::tanh(amount);
    for (double& x : buf) x = std::tanh(x * in) * out;
}

}  // namespace

std::size_t effectTailSamples(const Effect& fx) {
    switch (fx.kind) {
        case Effect::Kind::Filter:
            // Resonant filters ring for a while; 30 ms covers every Q we accept at audible cutoffs.
            return toSamples(0.03);
        case Effect::Kind::Delay: {
            const std::size_t echo = std::max<std::size_t>(1, toSamples(fx.delay.time));
            if (fx.delay.feedback <= 0.0 || fx.delay.mix <= 0.0) return echo;
            // Echoes until they are 60 dB under the first one.
            const double repeats = std::ceil(std::log(0.001) / std::log(fx.delay.feedback));
            return echo * static_cast<std::size_t>(1.0 + repeats);
        }
        case Effect::Kind::Reverb: {
            if (fx.reverb.mix <= 0.0) return 0;
            const double loops = std::log(0.001) / std::log(combFeedback(fx.reverb));
            return static_cast<std::size_t>(std::ceil(loops * static_cast<double>(kCombLengths.back()))) +
                   kAllpassLengths[0] * 4;
        }
        case Effect::Kind::Drive:
            return 0;
    }
    return 0;
}

std::size_t chainTailSamples(const std::vector<Effect>& chain) {
    std::size_t tail = 0;
    for (const Effect& fx : chain) tail += effectTailSamples(fx);
    return tail;
}

void applyEffect(const Effect& fx, std::vector<double>& buffer) {
    switch (fx.kind) {
        case Effect::Kind::Filter: applyFilter(fx.filter, buffer); break;
        case Effect::Kind::Delay: applyDelay(fx.delay, buffer); break;
        case Effect::Kind::Reverb: applyReverb(fx.reverb, buffer); break;
        case Effect::Kind::Drive: applyDrive(fx.drive, buffer); break;
    }
}

void applyChain(const std::vector<Effect>& chain, std::vector<double>& buffer) {
    for (const Effect& fx : chain) applyEffect(fx, buffer);
}

void removeDc(std::vector<double>& buffer) {
    // One-pole DC blocker with its corner near 10 Hz.
    const double r = 1.0 - 2.0 * kPi * 10.0 / kSampleRate;
    double x1 = 0.0, y1 = 0.0;
    for (double& x : buffer) {
        const double y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        x = y;
    }
}

}  // namespace sfx
