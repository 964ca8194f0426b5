#pragma once
// The balancing simulator's arithmetic: the rounds the bot played under each tuning, summed up as
// percentiles and means, a table for people, CSV for spreadsheets and a histogram of survival times
// with one panel per tuning, side by side.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/artpack/Image.h"

namespace sim {

struct Round {
    double seconds = 0;
    double score = 0;
    double kills = 0;
    double coins = 0;
    std::string death;
};

// Reads one line of the game's bot report; false when it is not one.
bool ParseRoundLine(std::string_view line, Round& out);

struct Spread {
    double p10 = 0, p25 = 0, median = 0, p75 = 0, p90 = 0, mean = 0;
};
// Percentiles by linear interpolation between the closest ranks; all zero for no values.
Spread SpreadOf(std::vector<double> values);

struct Summary {
    std::string tuning;
    int rounds = 0;
    Spread seconds, score, kills, coins;
    std::map<std::string, int> deaths;  // cause -> rounds
};
Summary Summarise(const std::string& tuning, const std::vector<Round>& rounds);

std::string Table(const std::vector<Summary>& summaries);
std::string Csv(const std::vector<Summary>& summaries);

// One panel per tuning, left to right in the order given, on a shared time axis; the panels are
// numbered 1, 2, ... as the table lists the tunings.
artpack::Image Histogram(const std::vector<std::vector<Round>>& perTuning, int binSeconds = 10);

}  // namespace sim
