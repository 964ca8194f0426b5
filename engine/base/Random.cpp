/*
 * Draws the game's random numbers from one generator whose four-word state lives in G(). Every
 * draw goes through Next, so the sequence depends on the order of the calls as well as on the
 * seed.
 */
#include "engine/base/Random.h"

#include <chrono>

namespace engine {
namespace {
// xoshiro256** seeded through splitmix64: small, fast and the same everywhere.
struct Stream {
    std::uint64_t s[4];
};

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

Stream Make(std::uint64_t seed) {
    Stream st{};
    // SplitMix advances `seed` through its reference, so the four words differ and cannot all be
    // zero.
    for (auto& v : st.s) v = SplitMix(seed);
    return st;
}

Stream& G() {
    // Seeded from the clock on first use, so runs differ unless Seed or Restore is called.
    static Stream st = Make(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return st;
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t Next() {
    auto& s = G().s;
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}
}  // namespace

void Random::Seed(std::uint64_t seed) { G() = Make(seed); }

Random::State Random::Save() {
    State out{};
    for (int i = 0; i < 4; ++i) out.s[i] = G().s[i];
    return out;
}

bool Random::Restore(const State& state) {
    if ((state.s[0] | state.s[1] | state.s[2] | state.s[3]) == 0) return false;
    for (int i = 0; i < 4; ++i) G().s[i] = state.s[i];
    return true;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range takes nothing from the stream.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, since INT_MIN to INT_MAX spans 4294967295, past what an int holds.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do {
        r = Next();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

// The top 24 bits, 0 to 16777215, are divided by 16777215, so both 0 and 1 can come out.
float Random::value() { return static_cast<float>(static_cast<double>(Next() >> 40) * (1.0 / 16777215.0)); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

}  // namespace engine
