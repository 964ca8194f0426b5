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

std::size_t toSamples(double seconds) {
    return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kSampleRate));
}

double clampCutoff(double hz) { return std::clamp(hz, 10.0, 0.45 * kSampleRate); }

}  // namespace

EnvelopeGen::EnvelopeGen(const Envelope& env, double gateSeconds)
    : env_(env),
      attackSamples_(toSamples(env.attack)),
      decaySamples_(toSamples(env.decay)),
      gateSamples_(std::max<std::size_t>(1, toSamples(gateSeconds))),
      releaseSamples_(toSamples(env.release)) {
    if (attackSamples_ == 0) {
        level_ = 1.0;
        beginFall(1.0, env_.sustain, decaySamples_);
    }
}

void EnvelopeGen::beginFall(double from, double to, std::size_t samples) {
    fallFrom_ = from;
    fallTo_ = to;
    fallLeft_ = samples;
    fallExp_ = 1.0;
    fallRatio_ = samples > 0 ? std::exp(-kFallSteepness / static_cast<double>(samples)) : 0.0;
    if (samples == 0) level_ = to;
}

double EnvelopeGen::next() {
    if (n_ == gateSamples_) beginFall(level_, 0.0, releaseSamples_);
    if (n_ >= gateSamples_ + releaseSamples_) {
        ++n_;
        return 0.0;
    }
    const double out = level_;
    ++n_;
    if (n_ < gateSamples_ && n_ < attackSamples_) {
        level_ = static_cast<double>(n_) / static_cast<double>(attackSamples_);
    } else if (n_ == attackSamples_ && n_ < gateSamples_) {
        level_ = 1.0;
        beginFall(1.0, env_.sustain, decaySamples_);
    } else if (fallLeft_ > 0) {
        fallExp_ *= fallRatio_;
        --fallLeft_;
        const double shape = fallLeft_ == 0 ? 0.0 : (fallExp_ - kFallFloor) / (1.0 - kFallFloor);
        level_ = fallTo_ + (fallFrom_ - fallTo_) * std::max(0.0, shape);
    }
    return out;
}

Filter::Filter(const FilterSpec& spec) : type_(spec.type), q_(spec.q) { setCutoff(spec.cutoff.at(0.0)); }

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

namespace {

// Freeverb-style room: parallel damped combs into series all-passes, tuned for 44.1 kHz.
constexpr std::array<std::size_t, 6> kCombLengths = {1116, 1188, 1277, 1356, 1422, 1557};
constexpr std::array<std::size_t, 3> kAllpassLengths = {556, 441, 341};

double combFeedback(const ReverbSpec& r) { return 0.7 + 0.27 * r.size; }

void applyFilter(const FilterSpec& spec, std::vector<double>& buf) {
    Filter f(spec);
    if (spec.cutoff.isConstant()) {
        for (double& x : buf) x = f.process(x);
        return;
    }
    // A moving cutoff is re-read every 32 samples: smooth to the ear and cheap.
    constexpr std::size_t kBlock = 32;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (i % kBlock == 0) f.setCutoff(spec.cutoff.at(static_cast<double>(i) / kSampleRate));
        buf[i] = f.process(buf[i]);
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
    struct Comb {
        std::vector<double> line;
        std::size_t pos = 0;
        double store = 0.0;
    };
    struct Allpass {
        std::vector<double> line;
        std::size_t pos = 0;
    };
    std::array<Comb, kCombLengths.size()> combs;
    std::array<Allpass, kAllpassLengths.size()> allpasses;
    for (std::size_t i = 0; i < combs.size(); ++i) combs[i].line.assign(kCombLengths[i], 0.0);
    for (std::size_t i = 0; i < allpasses.size(); ++i) allpasses[i].line.assign(kAllpassLengths[i], 0.0);
    const double feedback = combFeedback(r);
    const double damp = r.damping * 0.4;
    // Keeps the wet signal near the dry signal's level so `mix` reads as a plain balance.
    const double inputGain = 0.1;
    for (double& x : buf) {
        const double in = x * inputGain;
        double wet = 0.0;
        for (Comb& c : combs) {
            const double out = c.line[c.pos];
            c.store = out * (1.0 - damp) + c.store * damp;
            c.line[c.pos] = in + c.store * feedback;
            if (++c.pos == c.line.size()) c.pos = 0;
            wet += out;
        }
        for (Allpass& a : allpasses) {
            const double delayed = a.line[a.pos];
            a.line[a.pos] = wet + delayed * 0.5;
            if (++a.pos == a.line.size()) a.pos = 0;
            wet = delayed - wet;
        }
        x = x * (1.0 - r.mix) + wet * r.mix;
    }
}

void applyDrive(double amount, std::vector<double>& buf) {
    const double scale = 1.0 / std::tanh(amount);
    for (double& x : buf) x = std::tanh(amount * x) * scale;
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
