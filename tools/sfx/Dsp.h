#pragma once
// Signal building blocks of the synthesiser: noise, envelopes, filters and the effects that run
// over whole buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/sfx/Recipe.h"

namespace sfx {

// A length in seconds as whole samples, never negative.
std::size_t toSamples(double seconds);

// Our own generator, so a recipe sounds the same with every standard library.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) { next(); }
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double bipolar() { return static_cast<double>(next()) / 2147483648.0 - 1.0; }  // [-1, 1)

private:
    std::uint32_t state_;
};

// An envelope sample by sample: the gate closes after `gateSeconds` and the release starts from
// wherever the level is at that moment.
class EnvelopeGen {
public:
    EnvelopeGen(const Envelope& env, double gateSeconds);
    std::size_t totalSamples() const { return gateSamples_ + releaseSamples_; }
    // Writes all totalSamples() levels.
    void fill(double* out) const;

private:
    Envelope env_;
    std::size_t attackSamples_;
    std::size_t decaySamples_;
    std::size_t gateSamples_;
    std::size_t releaseSamples_;
};

// Direct form I biquad (robust while its coefficients move) with the usual low, high and band
// pass responses; one-pole variants share the interface.
class Filter {
public:
    explicit Filter(const FilterSpec& desc);
    void setCutoff(double hz);
    double process(double x);
    void process(double* samples, std::size_t count);

private:
    FilterType type_;
    double q_;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
    double onePoleA_ = 1;
};

// Extra samples an effect adds after its input ends before it has faded to silence.
std::size_t effectTailSamples(const Effect& fx);
std::size_t chainTailSamples(const std::vector<Effect>& chain);

// Runs an effect over a buffer in place. The caller has already extended the buffer by the
// effect's tail. Filter cutoff curves are read with time 0 at the buffer's first sample.
void applyEffect(const Effect& fx, std::vector<double>& buffer);
void applyChain(const std::vector<Effect>& chain, std::vector<double>& buffer);

// Removes any constant offset with a very low high-pass; pulse waves and noise envelopes leave one.
void removeDc(std::vector<double>& buffer);

}  // namespace sfx
