/*
 * Turns rendered samples into single numbers that tests can compare. at() converts seconds to a
 * sample index at 44100 Hz, and the other functions measure level, pitch or steepness over a
 * half-open range whose upper end is clamped to the vector's size. Only pitch() takes its range in
 * seconds; the rest take indices, so callers wrap their times in at().
 */
#pragma once
// Measurements on rendered samples, shared by the synthesiser and clip tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx::probe {

inline std::size_t at(double seconds) { return static_cast<std::size_t>(seconds * 44100.0); }

inline double peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double p = 0.0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, static_cast<double>(std::abs(x[i])));
    return p;
}

inline double rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    // An empty or reversed range counts as silence. Without this exit the unsigned subtraction
    // below could wrap around or divide by zero.
    if (to <= from) return 0.0;
    double e = 0.0;
    for (std::size_t i = from; i < to; ++i) e += static_cast<double>(x[i]) * x[i];
    return std::sqrt(e / static_cast<double>(to - from));
}

// Fundamental frequency of a steady stretch by autocorrelation: the first lag (from the short
// end) whose correlation comes close to the best one, refined between samples.
inline double pitch(const std::vector<float>& x, double fromSeconds, double toSeconds, double lowHz = 40.0,
                    double highHz = 4000.0) {
    const std::size_t from = at(fromSeconds), to = std::min(at(toSeconds), x.size());
    const auto minLag = static_cast<std::size_t>(44100.0 / highHz);
    const auto maxLag = static_cast<std::size_t>(44100.0 / lowHz);
    // The stretch must be longer than two of the longest periods. At the default 40 Hz maxLag is
    // 1102, so anything up to 2204 samples, about 50 ms, yields 0; shorter windows need a higher
    // lowHz.
    if (to <= from + 2 * maxLag) return 0.0;
    std::vector<double> corr(maxLag + 2, 0.0);
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double c = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t i = from; i + lag < to; ++i) {
            c += static_cast<double>(x[i]) * x[i + lag];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        // Dividing by the energy of both windows keeps a fading tone comparable across lags, and
        // the tiny constant turns silence into 0 instead of 0/0.
        corr[lag] = c / std::sqrt(e0 * e1 + 1e-20);
    }
    double best = 0.0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, corr[lag]);
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
        // A periodic wave matches itself equally well after two or three periods, so the plain
        // maximum could land an octave too low.
        if (corr[lag] >= 0.9 * best && corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1]) {
            const double a = corr[lag - 1], b = corr[lag], c = corr[lag + 1];
            const double denom = a - 2.0 * b + c;
            // Vertex of the parabola through the three points: 0.8, 1.0, 0.9 give 0.5 * -0.1 /
            // -0.3, a shift of about 0.17 toward the higher neighbour.
            const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
            return 44100.0 / (static_cast<double>(lag) + shift);
        }
    }
    return 0.0;
}

// The largest sample-to-sample step in [from, to).
inline double largestStep(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double s = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i) {
        s = std::max(s, static_cast<double>(std::abs(x[i] - x[i - 1])));
    }
    return s;
}

}  // namespace sfx::probe
