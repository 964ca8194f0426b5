// flapstrike-sfx: renders one sound recipe to a WAV file, or to Ogg Vorbis when the output's name
// ends in .ogg.
//   flapstrike-sfx [--report] <recipe.json> <output.wav|output.ogg>
// With --report it also prints the clip's length and levels, which is how recipes get tuned.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/sfx/Ogg.h"
#include "tools/sfx/Recipe.h"
#include "tools/sfx/Render.h"
#include "tools/sfx/Wav.h"

namespace {

// Returns 2 so that main can tell a wrong command line apart from a failed render or write, which
// exits with 1.
int usage() {
    std::fprintf(stderr, "usage: flapstrike-sfx [--report] <recipe.json> <output.wav|output.ogg>\n");
    return 2;
}

// For amplitudes, hence the factor 20: 0.5 comes out near -6.0. Zero has no logarithm, so silence
// is given the fixed floor of -200.
double decibels(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -200.0; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool report = false;
    // The option counts only in first place; anywhere else it is taken as one of the two paths.
    if (!args.empty() && args.front() == "--report") {
        report = true;
        args.erase(args.begin());
    }
    if (args.size() != 2) return usage();
    const std::string& recipePath = args[0];
    const std::string& outputPath = args[1];

    std::ifstream in(recipePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "flapstrike-sfx: cannot open %s\n", recipePath.c_str());
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    sfx::Recipe recipe;
    std::string error;
    if (!sfx::parseRecipe(text, recipe, error)) {
        std::fprintf(stderr, "%s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }
    std::vector<float> samples;
    if (!sfx::render(recipe, samples, error)) {
        std::fprintf(stderr, "%s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }
    // The comparison is case-sensitive, and a name with any other ending gets WAV data.
    const bool ogg = outputPath.ends_with(".ogg");
    if (!(ogg ? sfx::writeOgg(outputPath, samples, sfx::kSampleRate, error)
              : sfx::writeWav(outputPath, samples, sfx::kSampleRate, error))) {
        std::fprintf(stderr, "flapstrike-sfx: %s\n", error.c_str());
        return 1;
    }
    if (report) {
        double peak = 0.0, energy = 0.0;
        for (float s : samples) {
            peak = std::max(peak, static_cast<double>(std::abs(s)));
            energy += static_cast<double>(s) * s;
        }
        // Needs at least one sample, since an empty clip would divide zero by zero.
        const double rms = std::sqrt(energy / static_cast<double>(samples.size()));
        std::printf("%s: %.3f s, peak %.1f dBFS, RMS %.1f dBFS\n", outputPath.c_str(),
                    static_cast<double>(samples.size()) / sfx::kSampleRate, decibels(peak), decibels(rms));
        sfx::WavData coded;
        // Reads the finished file back to compare it sample by sample, which only makes sense at
        // equal length. If reading fails or the lengths differ, the extra line is left out and the
        // exit status stays 0.
        if (ogg && sfx::readClip(outputPath, coded, error) && coded.samples.size() == samples.size()) {
            // How far the coding moved the sound: the error's level against the clip's.
            double noise = 0.0;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const double d = static_cast<double>(coded.samples[i]) / 32768.0 - samples[i];
                noise += d * d;
            }
            // Both figures are sums of squares, so the factor is 10 here: an error with a
            // thousandth of the clip's energy prints 30.0. The tiny lower bound avoids dividing by
            // zero when the two match exactly.
            std::printf("%s: coded to %.1f dB below the clip\n", outputPath.c_str(),
                        10.0 * std::log10(energy / std::max(noise, 1e-30)));
        }
    }
    return 0;
}
