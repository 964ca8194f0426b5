#pragma once
// The engine's random numbers: one seedable stream shared by the game.
#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(std::uint64_t seed);
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform in [min, max].
    static float Range(float min, float max);
    // Uniform in [0, 1].
    static float value();

    // The stream's whole state, so a replay that begins in mid-run draws what the run drew.
    struct State {
        std::uint64_t s[4];
    };
    static State Save();
    // False (the stream left as it is) for the all-zero state, which would draw nothing but zeros.
    static bool Restore(const State& state);
};

}  // namespace engine
