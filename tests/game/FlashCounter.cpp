#include "FlashCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

constexpr float kLuminanceChange = 0.1f;
constexpr float kDarkerBelow = 0.8f;
// Saturated red: red is at least 80% of the channels' sum; the change is measured on
// (R - G - B) x 320 of the linear channels, 20 or more counting.
constexpr float kRedShare = 0.8f;
constexpr float kRedScale = 320;
constexpr float kRedChange = 20;

}  // namespace

float FlashCounter::Luminance(float r, float g, float b) { return 0.2126f * Linear(r) + 0.7152f * Linear(g) + 0.0722f * Linear(b); }

void FlashCounter::Follow(Track& t, float value, float threshold, float now, bool darkEnough) {
    if (!t.started) {
        t.started = true;
        t.extreme = value;
        return;
    }
    const float moved = value - t.extreme;
    const int way = moved > 0 ? 1 : moved < 0 ? -1 : 0;
    if (way == 0) return;
    if (way == t.direction || t.direction == 0) {
        // Still going the same way (or not yet counted): the extreme moves along, and a change is
        // counted once it is large enough.
        if (t.direction == 0) {
            if (std::fabs(moved) >= threshold && darkEnough) {
                t.changes.push_back(now);
                t.direction = way;
                t.extreme = value;
            } else if (std::fabs(moved) >= threshold) {
                t.extreme = value;
            }
            return;
        }
        t.extreme = value;
        return;
    }
    // Turned back: a change the other way once it is large enough.
    if (std::fabs(moved) >= threshold) {
        if (darkEnough) t.changes.push_back(now);
        t.direction = way;
        t.extreme = value;
    }
}

void FlashCounter::Add(const engine::FrameImage& frame, float seconds) {
    now_ += seconds;
    times_.push_back(now_);
    if (frame.width <= 0 || frame.height <= 0) return;
    std::vector<double> lum(kColumns * kRows, 0), red(kColumns * kRows, 0), minLum(kColumns * kRows, 1);
    std::vector<int> count(kColumns * kRows, 0);
    for (int y = 0; y < frame.height; ++y) {
        const int row = y * kRows / frame.height;
        for (int x = 0; x < frame.width; ++x) {
            const std::uint32_t p = frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)];
            const float r = static_cast<float>((p >> 16) & 0xff) / 255.0f;
            const float g = static_cast<float>((p >> 8) & 0xff) / 255.0f;
            const float b = static_cast<float>(p & 0xff) / 255.0f;
            const int cell = row * kColumns + x * kColumns / frame.width;
            lum[static_cast<std::size_t>(cell)] += Luminance(r, g, b);
            const float lr = Linear(r), lg = Linear(g), lb = Linear(b);
            const float sum = lr + lg + lb;
            if (sum > 0 && lr / sum >= kRedShare) red[static_cast<std::size_t>(cell)] += std::max(0.0f, lr - lg - lb) * kRedScale;
            ++count[static_cast<std::size_t>(cell)];
        }
    }
    for (std::size_t c = 0; c < lum.size(); ++c) {
        if (count[c] == 0) continue;
        const float l = static_cast<float>(lum[c] / count[c]);
        // The darker of the two states must be below 0.8: a change among bright whites is no flash.
        const float darker = std::min(l, luminance_[c].started ? luminance_[c].extreme : l);
        Follow(luminance_[c], l, kLuminanceChange, now_, darker < kDarkerBelow);
        Follow(red_[c], static_cast<float>(red[c] / count[c]), kRedChange, now_, true);
    }
}

int FlashCounter::MostIn(const std::vector<Track>& tracks) const {
    // Every window starts at a counted change; a flash is two changes.
    std::vector<float> starts;
    for (const Track& t : tracks) starts.insert(starts.end(), t.changes.begin(), t.changes.end());
    int most = 0;
    const std::size_t quarter = (tracks.size() + 3) / 4;
    std::vector<int> flashes(tracks.size());
    for (float from : starts) {
        for (std::size_t c = 0; c < tracks.size(); ++c) {
            const auto& ch = tracks[c].changes;
            const auto n = std::count_if(ch.begin(), ch.end(), [&](float t) { return t >= from && t < from + 1.0f; });
            flashes[c] = static_cast<int>(n) / 2;
        }
        std::nth_element(flashes.begin(), flashes.begin() + static_cast<long>(quarter - 1), flashes.end(), std::greater<>());
        most = std::max(most, flashes[quarter - 1]);
    }
    return most;
}

int FlashCounter::MostPerSecond() const { return std::max(MostIn(luminance_), MostIn(red_)); }
