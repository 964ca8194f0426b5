#pragma once
// Counts flashes in a run of drawn frames by the common photosensitivity rule: a flash is a pair of
// opposing changes in relative luminance of 10% or more of full white, the darker state below 0.8,
// or a pair of opposing changes into and out of saturated red; no more than three may fall in any
// one second over a quarter of the screen or more. The screen is cut into a grid of cells; each
// cell's mean luminance (and redness) is followed from extreme to extreme, and a second's count is
// the number of flashes that at least a quarter of the cells reach in it.
#include <vector>

#include "engine/render/RenderSystem.h"

class FlashCounter {
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 9;

    // One drawn frame, `seconds` after the previous one.
    void Add(const engine::FrameImage& frame, float seconds);

    // The most flashes (general or red) in any one-second window so far.
    int MostPerSecond() const;
    int frames() const { return static_cast<int>(times_.size()); }

    // Relative luminance of an sRGB colour (0..1 channels).
    static float Luminance(float r, float g, float b);

private:
    struct Track {
        float extreme = 0;
        int direction = 0;  // +1 rising, -1 falling, 0 not yet moved
        bool started = false;
        std::vector<float> changes;  // times of the opposing changes
    };
    static void Follow(Track& t, float value, float threshold, float now, bool darkEnough);
    int MostIn(const std::vector<Track>& tracks) const;

    std::vector<float> times_;
    float now_ = 0;
    std::vector<Track> luminance_ = std::vector<Track>(kColumns * kRows);
    std::vector<Track> red_ = std::vector<Track>(kColumns * kRows);
};
