/*
 * Turns the bot's report lines into rounds, condenses the rounds of each tuning into percentiles,
 * means and death counts, and prints or draws the result. Text enters through ParseRoundLine;
 * Summarise feeds each measure's values to SpreadOf, and Table and Csv format the summaries it
 * returns. Histogram works from the rounds themselves, since a spread no longer holds the single
 * survival times. Its panel numbers match those in Table only if both are given the tunings in the
 * same order. No state is kept between calls.
 */
#include "tools/sim/SimStats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

namespace sim {

bool ParseRoundLine(std::string_view line, Round& out) {
    // With exceptions off, malformed text yields a discarded value, which is not an object either,
    // so one test turns away both broken lines and JSON of another shape.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) return false;
    // False for a missing key as well as for a value of another type, such as a number in quotes.
    // Whole numbers are accepted and widened to double.
    auto number = [&](const char* key, double& v) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return false;
        v = it->get<double>();
        return true;
    };
    // Filled locally and moved out only once all five fields have been read, so a rejected line
    // leaves the caller's round as it was.
    Round r;
    const auto death = j.find("death");
    if (!number("seconds", r.seconds) || !number("score", r.score) || !number("kills", r.kills) ||
        !number("coins", r.coins) || death == j.end() || !death->is_string()) {
        return false;
    }
    r.death = death->get<std::string>();
    out = std::move(r);
    return true;
}

// Takes its own copy because it sorts, and the percentile lookup below needs ascending order.
Spread SpreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        // The rank is a fractional index. For 10, 20, 30, 40 and q = 0.25 it is 0.75, so the
        // result lies three quarters of the way from v[0] to v[1]: 17.5.
        const double rank = q * static_cast<double>(v.size() - 1);
        const auto lo = static_cast<std::size_t>(std::floor(rank));
        // Keeps the upper neighbour inside the vector when the rank falls on the last element, as
        // it does for a single value, where both neighbours are v[0].
        const std::size_t hi = std::min(lo + 1, v.size() - 1);
        return v[lo] + (v[hi] - v[lo]) * (rank - static_cast<double>(lo));
    };
    s.p10 = at(0.10);
    s.p25 = at(0.25);
    s.median = at(0.50);
    s.p75 = at(0.75);
    s.p90 = at(0.90);
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    return s;
}

Summary Summarise(const std::string& tuning, const std::vector<Round>& rounds) {
    Summary s;
    s.tuning = tuning;
    s.rounds = static_cast<int>(rounds.size());
    std::vector<double> seconds, score, kills, coins;
    for (const Round& r : rounds) {
        seconds.push_back(r.seconds);
        score.push_back(r.score);
        kills.push_back(r.kills);
        coins.push_back(r.coins);
        // A cause seen for the first time starts at zero. The map keeps causes in alphabetical
        // order, so the output does not depend on the order of the rounds.
        ++s.deaths[r.death];
    }
    s.seconds = SpreadOf(seconds);
    s.score = SpreadOf(score);
    s.kills = SpreadOf(kills);
    s.coins = SpreadOf(coins);
    return s;
}

namespace {

// Pairs a printed name with a pointer to the matching member of Summary. Table and Csv both walk
// this list, so a measure added here appears in both, in this order.
struct Measure {
    const char* name;
    const Spread Summary::*spread;
};
constexpr Measure kMeasures[] = {
    {"survival_s", &Summary::seconds},
    {"score", &Summary::score},
    {"kills", &Summary::kills},
    {"coins", &Summary::coins},
};

// The format must consume exactly one double; text beyond 63 characters is cut off.
std::string Format(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string Table(const std::vector<Summary>& summaries) {
    std::string out;
    int panel = 0;
    for (const Summary& s : summaries) {
        char head[256];
        std::snprintf(head, sizeof head, "%s%s: %d rounds (histogram panel %d)\n", out.empty() ? "" : "\n",
                      s.tuning.c_str(), s.rounds, ++panel);
        out += head;
        out += "  measure          p10      p25   median      p75      p90     mean\n";
        for (const Measure& m : kMeasures) {
            const Spread& v = s.*m.spread;
            char row[256];
            std::snprintf(row, sizeof row, "  %-11s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f\n", m.name, v.p10, v.p25, v.median,
                          v.p75, v.p90, v.mean);
            out += row;
        }
        out += "  cause of death:";
        for (const auto& [cause, n] : s.deaths) {
            // Whole percent of this tuning's rounds, so 1 of 4 prints as 25%. The test for zero
            // rounds keeps the division defined.
            out += " " + cause + " " + std::to_string(n) + " (" +
                   Format("%.0f", s.rounds ? 100.0 * n / s.rounds : 0.0) + "%)";
        }
        out += "\n";
    }
    return out;
}

std::string Csv(const std::vector<Summary>& summaries) {
    std::string out = "tuning,rounds,measure,p10,p25,median,p75,p90,mean\n";
    // Quotes the tuning name and doubles quotes inside it, so a name with a comma stays one field.
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    for (const Summary& s : summaries) {
        const std::string lead = quoted(s.tuning) + "," + std::to_string(s.rounds) + ",";
        for (const Measure& m : kMeasures) {
            const Spread& v = s.*m.spread;
            out += lead + m.name;
            for (double x : {v.p10, v.p25, v.median, v.p75, v.p90, v.mean}) out += "," + Format("%.3f", x);
            out += "\n";
        }
        // A cause's share of the rounds, in the mean column.
        for (const auto& [cause, n] : s.deaths) {
            // Six commas after the cause leave the five percentile columns empty and put the value
            // under mean. It is a fraction here, 0.2500 where the table says 25%.
            out += lead + "death_" + cause + ",,,,,," + Format("%.4f", s.rounds ? static_cast<double>(n) / s.rounds : 0.0) + "\n";
        }
    }
    return out;
}

namespace {

// Digits three pixels wide and five high, a row to each three bits.
constexpr std::uint16_t kDigits[10] = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'001'001'001,
    0b111'101'111'101'111, 0b111'101'111'001'111,
};

struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb kPalette[] = {{52, 120, 198}, {214, 96, 57}, {74, 160, 90}, {150, 92, 180}, {200, 160, 40}, {60, 170, 170}};

// Covers x0 up to but not including x1, and likewise for y. Clipping to the image first lets
// callers pass rectangles that overhang an edge; one that ends up empty draws nothing.
void Fill(artpack::Image& img, int x0, int y0, int x1, int y1, Rgb c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.width);
    y1 = std::min(y1, img.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = img.Pixel(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
}

// A whole number with its top-left corner at (x, y), each glyph pixel `scale` pixels wide.
void Number(artpack::Image& img, int x, int y, int value, int scale, Rgb c) {
    // The value must not be negative: a minus sign has no entry in kDigits, and the index below
    // would leave the table.
    const std::string text = std::to_string(value);
    for (char ch : text) {
        const std::uint16_t g = kDigits[ch - '0'];
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Bit 14 is the glyph's top-left pixel and bit 0 its bottom-right. The top row of
                // the digit 1 is 010, so only column 1, bit 13, is drawn there.
                if (g & (1u << (14 - row * 3 - col))) {
                    Fill(img, x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c);
                }
            }
        }
        // Three columns of glyph and one of gap.
        x += 4 * scale;
    }
}

}  // namespace

artpack::Image Histogram(const std::vector<std::vector<Round>>& perTuning, int binSeconds) {
    constexpr int kPanelWidth = 420;
    constexpr int kPanelHeight = 320;
    constexpr int kMargin = 36;
    // At least one panel, so an empty input still yields an image with axes.
    const int panels = std::max<int>(1, static_cast<int>(perTuning.size()));
    artpack::Image img(panels * kPanelWidth, kPanelHeight);
    Fill(img, 0, 0, img.width, img.height, {250, 250, 247});
    // A width of zero would divide by zero below.
    binSeconds = std::max(1, binSeconds);

    double longest = 0;
    for (const auto& rounds : perTuning) {
        for (const Round& r : rounds) longest = std::max(longest, r.seconds);
    }
    // A shared axis, so the panels compare at a glance.
    const int bins = std::max(1, static_cast<int>(std::ceil((longest + 1e-9) / binSeconds)));
    std::vector<std::vector<int>> counts(perTuning.size(), std::vector<int>(static_cast<std::size_t>(bins), 0));
    // Starts at 1 because bar heights are divided by it, even when there are no rounds.
    int highest = 1;
    for (std::size_t t = 0; t < perTuning.size(); ++t) {
        for (const Round& r : perTuning[t]) {
            // The tiny amount added to the longest time above gives a round on a bin edge its own
            // bin: 60 s in bins of 10 makes seven bins and lands in the last, index 6. The clamp
            // catches negative times.
            const int bin = std::clamp(static_cast<int>(r.seconds / binSeconds), 0, bins - 1);
            // The tallest bin of all tunings, not of each, so equal bar heights mean equal counts
            // in different panels.
            highest = std::max(highest, ++counts[t][static_cast<std::size_t>(bin)]);
        }
    }
    const Rgb axis{60, 60, 60};
    for (int t = 0; t < panels; ++t) {
        const int left = t * kPanelWidth + kMargin;
        const int right = (t + 1) * kPanelWidth - kMargin / 2;
        const int top = kMargin;
        const int bottom = kPanelHeight - kMargin;
        const Rgb colour = kPalette[static_cast<std::size_t>(t) % std::size(kPalette)];
        Number(img, left, 8, t + 1, 4, colour);
        Fill(img, left, bottom, right, bottom + 2, axis);
        Fill(img, left - 2, top, left, bottom + 2, axis);
        if (static_cast<std::size_t>(t) < perTuning.size()) {
            const double barWidth = static_cast<double>(right - left) / bins;
            for (int b = 0; b < bins; ++b) {
                const int n = counts[static_cast<std::size_t>(t)][static_cast<std::size_t>(b)];
                if (n == 0) continue;
                // The plot is 248 pixels high, so 5 rounds against a highest bin of 10 make a bar
                // of 124.
                const int h = static_cast<int>(std::lround(static_cast<double>(bottom - top) * n / highest));
                // One pixel is shaved off each side to separate neighbouring bars. When the bins
                // become too narrow for that, the maximum in the Fill call still leaves a bar one
                // pixel wide.
                const int x0 = left + static_cast<int>(b * barWidth) + 1;
                const int x1 = left + static_cast<int>((b + 1) * barWidth) - 1;
                Fill(img, x0, bottom - h, std::max(x0 + 1, x1), bottom, colour);
            }
            // Seconds under the axis, at a round step.
            int step = binSeconds;
            // Takes the first step that gives at most six intervals, never one finer than a bin.
            // For seven bins of 10 s, 10 gives 7 and 20 gives 3, so the labels read 0, 20, 40 and
            // 60. A span too long for the list keeps its last entry.
            for (const int nice : {10, 20, 30, 60, 120, 300, 600, 1200, 3000, 6000}) {
                step = std::max(nice, binSeconds);
                if (bins * binSeconds / step <= 6) break;
            }
            for (int s = 0; s <= bins * binSeconds; s += step) {
                const int x = left + static_cast<int>(static_cast<double>(s) / (bins * binSeconds) * (right - left));
                Fill(img, x, bottom + 2, x + 2, bottom + 7, axis);
                Number(img, x - 4, bottom + 10, s, 2, axis);
            }
            Number(img, 4, top, highest, 2, axis);
        }
    }
    return img;
}

}  // namespace sim
