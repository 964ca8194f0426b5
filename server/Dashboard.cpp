/*
 * Turns the store's daily sums into one HTML page of SVG plots and decides whether a request
 * carries the right to see it. DashboardPage settles the period, reads the figures once and passes
 * the bucket counts through Numeric to SpreadOfCounts and Binned; Boxes, Columns and Rows draw the
 * results as strings that are appended to the page body. A simulator run read by ReadSimulatorCsv
 * is optional and is drawn beside the players' figures. DashboardPage does not check access
 * itself, so its caller has to ask DashboardAccess::Allows first. No state is kept here between
 * calls.
 */
#include "server/Dashboard.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "server/Pages.h"

namespace server {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kDefaultDays = 30;
// 1098 days, so three calendar years fit even with a leap day among them; this also bounds the
// number of bars DashboardPage builds for the daily plots.
constexpr std::int64_t kLongestPeriodDays = 3 * 366;

// Whole numbers print without decimals and others with one: 12 gives "12", 12.34 gives "12.3". The
// tolerance lets a value that is off by a rounding error still print as whole.
std::string Figure(double v) {
    char text[32];
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", v);
    } else {
        std::snprintf(text, sizeof text, "%.1f", v);
    }
    return text;
}

// Takes a fraction, not a percentage: 0.256 gives "26%".
std::string Percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f%%", 100.0 * share);
    return text;
}

// An axis label short enough for the margin: 7500, 15k, 2.5M.
std::string AxisNumber(double v) {
    // The larger unit is tested first because a million also passes the second test. Figure keeps
    // one decimal after the scaling, so 12500 becomes 12.5k.
    if (std::fabs(v) >= 1e6) return Figure(v / 1e6) + "M";
    if (std::fabs(v) >= 1e4) return Figure(v / 1e3) + "k";
    return Figure(v);
}

// A round number of at least `v` for the top of an axis: 1, 2 or 5 times a power of ten.
double NiceCeiling(double v) {
    // Zero and anything else up to 1 end here, which keeps the logarithm away from zero and lets
    // callers divide by the result.
    if (v <= 1) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    // For 37 the power is 10; 10 and 20 are too small, so the answer is 50. For 60 the last step
    // gives 100.
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= v) return step * power;
    }
    return 10 * power;
}

// The plots share one look: the page's ink on cream, the sun's yellow for bars, grass for the
// simulator, and text sized for a laptop screen.
constexpr const char* kInk = "#2a2139";
constexpr const char* kBar = "#ffb03b";
constexpr const char* kSim = "#2f9e44";

// Plot coordinates are viewBox units; the width of 100% lets the browser scale the whole drawing
// to the page. The element is left open, so each plot has to append the closing tag.
std::string SvgOpen(int width, int height, std::string_view label) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"" + HtmlEscape(label) + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + std::to_string(height) + "\" width=\"100%\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">";
}

// Only `text` is escaped. `anchor` and `extra` go into the tag as they are, so they must be
// constants and not data, and `extra` has to bring its own leading space. `y` is the baseline of
// the letters, which is why callers add a few units to centre a label on a line.
std::string Text(double x, double y, std::string_view text, std::string_view anchor = "start", std::string_view extra = "") {
    char head[96];
    std::snprintf(head, sizeof head, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"", x, y);
    return std::string(head) + std::string(anchor) + "\" fill=\"" + kInk + "\"" + std::string(extra) + ">" + HtmlEscape(text) + "</text>";
}

// A negative size is drawn as zero, since SVG does not allow one. The title element is what
// browsers show as a tooltip over the bar.
std::string Rect(double x, double y, double w, double h, const char* fill, std::string_view title = "") {
    char head[160];
    std::snprintf(head, sizeof head, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\">", x, y, std::max(w, 0.0),
                  std::max(h, 0.0), fill);
    return std::string(head) + (title.empty() ? "" : "<title>" + HtmlEscape(title) + "</title>") + "</rect>";
}

std::string Line(double x1, double y1, double x2, double y2, const char* stroke, double width = 1) {
    char text[160];
    std::snprintf(text, sizeof text, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%.1f\"/>", x1, y1,
                  x2, y2, stroke, width);
    return text;
}

// One bar of a plot. `value` stays in the unit of the data; the drawing functions scale it to
// their own axis.
struct Bar {
    std::string label;
    double value = 0;
};

// Vertical bars over a category or time axis, with a value axis at the left; at most `labels`
// category names are written under the bars.
std::string Columns(std::string_view title, const std::vector<Bar>& bars, std::size_t labels = 12) {
    // The margins leave a plot area of 652 by 188 units.
    constexpr int kW = 720, kH = 260, kLeft = 56, kRight = 12, kTop = 28, kBottom = 44;
    std::string svg = SvgOpen(kW, kH, title) + Text(kLeft, 18, title, "start", " font-weight=\"bold\" font-size=\"14\"");
    double top = 0;
    for (const Bar& b : bars) top = std::max(top, b.value);
    // No bars, or only zeros, give a top of 1, so the heights below never divide by zero.
    top = NiceCeiling(top);
    const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    // Five grid lines at the quarters of the axis: a top of 50 is labelled 0, 12.5, 25, 37.5 and
    // 50. SVG's y grows downwards, hence the 1 - i/4.
    for (int i = 0; i <= 4; ++i) {
        const double y = kTop + plotH * (1 - i / 4.0);
        svg += Line(kLeft, y, kW - kRight, y, i == 0 ? kInk : "#e6dcc6");
        svg += Text(kLeft - 6, y + 4, AxisNumber(top * i / 4.0), "end");
    }
    if (bars.empty()) return svg + Text(kW / 2.0, kTop + plotH / 2, "no data in this period", "middle") + "</svg>";
    const double slot = plotW / static_cast<double>(bars.size());
    // Rounded up so that no more than `labels` names are written: 30 bars and 12 labels give (30 +
    // 11) / 12 = 3, so every third bar is named, ten in all. `labels` must not be 0.
    const std::size_t every = std::max<std::size_t>(1, (bars.size() + labels - 1) / labels);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double h = plotH * bars[i].value / top;
        // A bar fills 80% of its slot, with a tenth left free on either side. The tooltip carries
        // name and value, so bars without a written label can still be read.
        svg += Rect(kLeft + slot * static_cast<double>(i) + slot * 0.1, kTop + plotH - h, slot * 0.8, h, kBar,
                    bars[i].label + ": " + Figure(bars[i].value));
        if (i % every == 0) svg += Text(kLeft + slot * (static_cast<double>(i) + 0.5), kH - kBottom + 16, bars[i].label, "middle");
    }
    return svg + "</svg>";
}

// Horizontal bars with their names and values, for categories with long names.
std::string Rows(std::string_view title, const std::vector<Bar>& bars, double total = 0) {
    constexpr int kW = 720, kLeft = 230, kRight = 120, kRow = 22;
    // An empty list still gets the height of one row, which is the room for its message.
    const int height = 36 + kRow * static_cast<int>(std::max<std::size_t>(bars.size(), 1));
    std::string svg = SvgOpen(kW, height, title) + Text(8, 18, title, "start", " font-weight=\"bold\" font-size=\"14\"");
    if (bars.empty()) return svg + Text(kW / 2.0, 40, "no data in this period", "middle") + "</svg>";
    double top = 0;
    for (const Bar& b : bars) top = std::max(top, b.value);
    // With only zeros the bars get no width instead of a division by zero.
    top = std::max(top, 1.0);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double y = 30 + kRow * static_cast<double>(i);
        svg += Text(kLeft - 8, y + 14, bars[i].label, "end");
        svg += Rect(kLeft, y + 3, (kW - kLeft - kRight) * bars[i].value / top, kRow - 6, kBar, bars[i].label);
        // A positive `total` adds the share of it: 30 of 120 reads "30  (25%)". Left at 0, the
        // value stands alone.
        svg += Text(kW - kRight + 8, y + 14,
                    Figure(bars[i].value) + (total > 0 ? "  (" + Percent(bars[i].value / total) + ")" : ""));
    }
    return svg + "</svg>";
}

// The players' spread (and the simulator's, when given) as boxes: p10 to p90 whiskers, p25 to p75
// box, a bar at the median and a dot at the mean, on one shared axis.
std::string Boxes(std::string_view title, std::string_view unit, const SimulatorRun::Spread& players, const SimulatorRun::Spread* sim) {
    constexpr int kW = 720, kLeft = 110, kRight = 24;
    const int height = sim ? 160 : 120;
    std::string svg = SvgOpen(kW, height, title) + Text(8, 18, title, "start", " font-weight=\"bold\" font-size=\"14\"");
    // The means take part in choosing the top because a few very long rounds can pull a mean above
    // p90. Both spreads use this one top, so their boxes can be compared by eye.
    const double top = NiceCeiling(std::max({players.p90, players.mean, sim ? std::max(sim->p90, sim->mean) : 0.0, 1.0}));
    const double plotW = kW - kLeft - kRight;
    auto x = [&](double v) { return kLeft + plotW * std::clamp(v / top, 0.0, 1.0); };
    // SVG paints in document order, so the order here matters: the box covers the middle of the
    // whisker line, and the median bar and the mean's dot have to come after the box to stay
    // visible.
    auto box = [&](const SimulatorRun::Spread& s, double y, const char* fill, std::string_view who) {
        std::string out = Text(kLeft - 8, y + 4, who, "end");
        out += Line(x(s.p10), y, x(s.p90), y, kInk);
        out += Line(x(s.p10), y - 6, x(s.p10), y + 6, kInk) + Line(x(s.p90), y - 6, x(s.p90), y + 6, kInk);
        char summary[160];
        std::snprintf(summary, sizeof summary, "p10 %.1f, p25 %.1f, median %.1f, p75 %.1f, p90 %.1f, mean %.1f", s.p10, s.p25, s.median,
                      s.p75, s.p90, s.mean);
        out += Rect(x(s.p25), y - 10, x(s.p75) - x(s.p25), 20, fill, summary);
        out += Line(x(s.median), y - 10, x(s.median), y + 10, kInk, 3);
        char dot[128];
        std::snprintf(dot, sizeof dot, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#fff\" stroke=\"%s\"/>", x(s.mean), y, kInk);
        return out + dot;
    };
    svg += box(players, 44, kBar, "players");
    if (sim) svg += box(*sim, 84, kSim, "simulator");
    const double axis = sim ? 112 : 72;
    svg += Line(kLeft, axis, kW - kRight, axis, kInk);
    // Six labels at the fifths of the axis: a top of 50 gives 0, 10, 20, 30, 40 and 50.
    for (int i = 0; i <= 5; ++i) svg += Text(kLeft + plotW * i / 5.0, axis + 16, Figure(top * i / 5.0), "middle");
    svg += Text(kW - kRight, axis + 32, std::string(unit), "end");
    return svg + "</svg>";
}

// A distribution's buckets merged into at most `bins` columns of equal width up to where 99% of
// the rounds lie; the long tail beyond shares one last column.
std::vector<Bar> Binned(const std::map<std::int64_t, std::int64_t>& counts, int bins) {
    std::vector<Bar> out;
    if (counts.empty()) return out;
    std::int64_t total = 0;
    for (const auto& [value, n] : counts) total += std::max<std::int64_t>(n, 0);
    std::int64_t high = counts.rbegin()->first, seen = 0;
    for (const auto& [value, n] : counts) {
        seen += std::max<std::int64_t>(n, 0);
        // Whole-number form of seen / total >= 0.99. The map runs in rising order, so with 1000
        // rounds this stops at the first value by which 990 of them are counted.
        if (seen * 100 >= total * 99) {
            high = value;
            break;
        }
    }
    // With `high` 299 and 40 bins, 300 / 40 = 7.5 is rounded up to a width of 10, which makes 30
    // columns. As the width is only ever rounded up, the regular columns cannot outnumber `bins`;
    // the tail column comes on top.
    const std::int64_t width = std::max<std::int64_t>(1, static_cast<std::int64_t>(NiceCeiling(static_cast<double>(high + 1) / bins)));
    const std::int64_t columns = high / width + 1;
    // The extra column exists only when some value lies past the last regular one; in the example
    // that is 300 or more, labelled "300+".
    const bool tail = counts.rbegin()->first >= columns * width;
    out.resize(static_cast<std::size_t>(columns + (tail ? 1 : 0)));
    for (std::int64_t c = 0; c < columns; ++c) out[static_cast<std::size_t>(c)].label = std::to_string(c * width);
    if (tail) out.back().label = std::to_string(columns * width) + "+";
    for (const auto& [value, n] : counts) {
        // The quotient is capped at the last column, which is the tail if there is one. In the
        // example 1234 gives 123, capped to 30, the index of "300+".
        out[static_cast<std::size_t>(std::min(value / width, columns + (tail ? 0 : -1)))].value += static_cast<double>(n);
    }
    return out;
}

// Percentiles and columns need the buckets in numeric order, and as text "10" sorts before "9". A
// bucket that is not a number from end to end is skipped, and spellings of one number, such as "7"
// and "07", are added together.
std::map<std::int64_t, std::int64_t> Numeric(const std::map<std::string, std::int64_t>& buckets) {
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& [bucket, n] : buckets) {
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(bucket.data(), bucket.data() + bucket.size(), v);
        if (ec == std::errc() && end == bucket.data() + bucket.size()) out[v] += n;
    }
    return out;
}

// A missing metric or bucket reads as 0, so a period without data needs no special case. It
// searches with find, which, unlike operator[], leaves the figures unchanged.
std::int64_t Get(const EventStore::Figures& f, const std::string& metric, const std::string& bucket = "") {
    const auto m = f.totals.find(metric);
    if (m == f.totals.end()) return 0;
    const auto b = m->second.find(bucket);
    return b == m->second.end() ? 0 : b->second;
}

// Gives the numbers behind Boxes as text, from the same two spreads. The row names are not
// escaped, so they have to stay fixed words.
std::string SpreadTable(const SimulatorRun::Spread& players, const SimulatorRun::Spread* sim) {
    std::string t = "<table><tr><th></th><th>p10</th><th>p25</th><th>median</th><th>p75</th><th>p90</th><th>mean</th></tr>";
    auto row = [](std::string_view who, const SimulatorRun::Spread& s) {
        std::string r = "<tr><td>" + std::string(who) + "</td>";
        for (double v : {s.p10, s.p25, s.median, s.p75, s.p90, s.mean}) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%.1f", v);
            r += std::string("<td>") + cell + "</td>";
        }
        return r + "</tr>";
    };
    t += row("players", players);
    if (sim) t += row("simulator", *sim);
    return t + "</table>\n";
}

// Splits at the commas outside quotes and drops the quotes; a doubled quote inside a quoted cell
// stands for one. The line a,"b,""c""",d gives the three cells a and b,"c" and d. An empty line
// still gives one empty cell, so callers tell a usable row by its number of cells.
void SplitCsv(std::string_view line, std::vector<std::string>& cells) {
    cells.clear();
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(std::move(cell));
            // A string that was moved from has unspecified contents, so it is emptied before the
            // next cell is collected.
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    cells.push_back(std::move(cell));
}

}  // namespace

bool ParseDay(std::string_view text, std::int64_t& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int y = 0, m = 0, d = 0;
    // The whole piece has to be used up, so "1x" fails instead of reading as 1.
    const auto num = [](std::string_view s, int& v) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && end == s.data() + s.size();
    };
    if (!num(text.substr(0, 4), y) || !num(text.substr(5, 2), m) || !num(text.substr(8, 2), d)) return false;
    // A piece such as "-1" does parse as a number; this range check is what turns it down.
    if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    // timegm carries an impossible day over into the next month: 31 February 2023 becomes 3 March.
    // Reading the date back therefore shows a different day from the one given.
    const std::time_t seconds = timegm(&t);
    std::tm back{};
    gmtime_r(&seconds, &back);
    if (back.tm_mday != d) return false;  // 31 February
    // Midnight UTC divides evenly, so 1970-01-02 is day 1. `day` is written only on success.
    day = static_cast<std::int64_t>(seconds) / kDaySeconds;
    return true;
}

// The inverse of ParseDay, also in UTC: day 0 gives 1970-01-01 and day 31 gives 1970-02-01.
std::string DayText(std::int64_t day) {
    const std::time_t t = static_cast<std::time_t>(day * kDaySeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

SimulatorRun::Spread SpreadOfCounts(const std::map<std::int64_t, std::int64_t>& counts, double sum) {
    SimulatorRun::Spread s;
    std::int64_t n = 0;
    for (const auto& [value, count] : counts) n += std::max<std::int64_t>(count, 0);
    // Without rounds all figures stay 0; the steps below need at least one round for their ranks
    // and for the mean.
    if (n == 0) return s;
    // The value of the k-th smallest round (from 0), walking the buckets once per percentile.
    auto kth = [&counts](std::int64_t k) {
        std::int64_t seen = 0;
        for (const auto& [value, count] : counts) {
            seen += std::max<std::int64_t>(count, 0);
            if (k < seen) return static_cast<double>(value);
        }
        return static_cast<double>(counts.rbegin()->first);
    };
    // Interpolates between the two rounds around a fractional rank. For rounds of 10, 20, 30 and
    // 40 the median has rank 1.5, halfway between 20 and 30, so 25; p90 has rank 2.7 and gives 37.
    auto at = [&](double q) {
        const double rank = q * static_cast<double>(n - 1);
        const auto lo = static_cast<std::int64_t>(std::floor(rank));
        // With a single round there is no next one, so `hi` stays on `lo` and all percentiles
        // equal that round.
        const std::int64_t hi = std::min(lo + 1, n - 1);
        return kth(lo) + (kth(hi) - kth(lo)) * (rank - static_cast<double>(lo));
    };
    s.p10 = at(0.10);
    s.p25 = at(0.25);
    s.median = at(0.50);
    s.p75 = at(0.75);
    s.p90 = at(0.90);
    // The mean is taken from `sum` and not from the buckets, since one bucket can stand for a
    // range of values.
    s.mean = sum / static_cast<double>(n);
    return s;
}

bool ReadSimulatorCsv(const std::filesystem::path& file, SimulatorRun& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    // From here on a failure leaves `out` reset or partly filled, so it may be used only after a
    // true result.
    out = SimulatorRun{};
    std::string line;
    std::vector<std::string> cells;
    std::getline(in, line);
    SplitCsv(line, cells);
    // An empty file ends here too, as its missing header splits into a single cell.
    if (cells.size() != 9 || cells[0] != "tuning" || cells[2] != "measure") {
        error = file.string() + " is not the CSV of flapstrike-sim --csv";
        return false;
    }
    bool survival = false, score = false;
    while (std::getline(in, line)) {
        SplitCsv(line, cells);
        if (cells.size() != 9) continue;
        // The first full row settles the tuning and its number of rounds. Reading stops at the
        // first row of another tuning, so the rows of one tuning have to stand together.
        if (out.tuning.empty()) {
            out.tuning = cells[0];
            out.rounds = std::atoi(cells[1].c_str());
        }
        if (cells[0] != out.tuning) break;  // the first tuning only
        auto spread = [&cells](SimulatorRun::Spread& s) {
            // The order has to match the CSV's columns 3 to 8. atof reads a cell that is not a
            // number as 0.
            double* fields[] = {&s.p10, &s.p25, &s.median, &s.p75, &s.p90, &s.mean};
            for (int i = 0; i < 6; ++i) *fields[i] = std::atof(cells[static_cast<std::size_t>(3 + i)].c_str());
        };
        if (cells[2] == "survival_s") {
            spread(out.survival);
            survival = true;
        } else if (cells[2] == "score") {
            spread(out.score);
            score = true;
        } else if (cells[2].rfind("death_", 0) == 0) {
            // These rows carry their share in the last column, where the other measures have the
            // mean. The key is the cause without its six-character prefix.
            out.deathShares[cells[2].substr(6)] = std::atof(cells[8].c_str());
        }
    }
    // Both spreads are drawn by DashboardPage, so a run lacking either is refused; rows about
    // deaths may be absent.
    if (!survival || !score) {
        error = file.string() + " has no survival_s and score rows";
        return false;
    }
    return true;
}

// The value is the expiry in plain digits, a dot, and 64 hex digits of HMAC-SHA256 over
// "dashboard:" and that expiry, keyed with the token. Allows can recompute it from the cookie
// alone, so no list of sessions is needed, and a changed token ends the logins made with the old
// one.
std::string DashboardAccess::Cookie(std::string_view token, std::int64_t expires) {
    const std::string when = std::to_string(expires);
    const std::string message = "dashboard:" + when;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xa7 becomes "a7".
        hex.push_back(kDigits[mac[i] >> 4]);
        hex.push_back(kDigits[mac[i] & 0xf]);
    }
    return when + "." + hex;
}

bool DashboardAccess::Allows(std::string_view authorization, std::string_view cookieHeader, std::int64_t now) const {
    // Without this test an empty token would match a "Bearer " header with nothing after it.
    if (token.empty()) return false;
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how
    // much of a guess was right. The sizes are compared first because it reads the same number of
    // bytes from both sides.
    auto same = [](std::string_view a, std::string_view b) { return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; };
    constexpr std::string_view kBearer = "Bearer ";
    if (authorization.substr(0, kBearer.size()) == kBearer && same(authorization.substr(kBearer.size()), token)) return true;
    // Cookie: a=b; flapstrike_dashboard=EXPIRES.MAC; c=d
    const std::string name = std::string(kDashboardCookie) + "=";
    for (std::size_t at = 0; at < cookieHeader.size();) {
        std::size_t end = cookieHeader.find(';', at);
        if (end == std::string_view::npos) end = cookieHeader.size();
        std::string_view part = cookieHeader.substr(at, end - at);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        if (part.substr(0, name.size()) == name) {
            const std::string_view value = part.substr(name.size());
            const std::size_t dot = value.find('.');
            std::int64_t expires = 0;
            if (dot != std::string_view::npos) {
                const auto [p, ec] = std::from_chars(value.data(), value.data() + dot, expires);
                // The stated expiry counts only if it lies after `now` and the whole value equals
                // what Cookie makes for it. Changing the digits changes the expected hash, and a
                // padded "0100" parses as 100 but no longer has the same text.
                if (ec == std::errc() && p == value.data() + dot && expires > now && same(value, Cookie(token, expires))) return true;
            }
        }
        // A part that does not pass is stepped over, so a stale cookie does not hide a valid one
        // of the same name further on.
        at = end + 1;
    }
    return false;
}

bool LoadOperatorToken(const std::filesystem::path& file, std::string& token, bool& made, std::string& error) {
    made = false;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // A new token, readable by the operator alone, made before anything is written to it.
        std::string fresh;
        // 32 random bytes become a token of 64 hex digits, well past the minimum length checked
        // below.
        unsigned char bytes[32];
        std::ifstream random("/dev/urandom", std::ios::binary);
        if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
            error = "no random source for a new operator token";
            return false;
        }
        static constexpr char kDigits[] = "0123456789abcdef";
        for (unsigned char b : bytes) {
            fresh.push_back(kDigits[b >> 4]);
            fresh.push_back(kDigits[b & 0xf]);
        }
        // The mask has to be set before the stream creates the file: it takes away the rights of
        // group and others at creation, leaving no moment at which they could open it.
        const mode_t previous = ::umask(077);
        std::ofstream out(file, std::ios::trunc);
        out << fresh << "\n";
        // Closing flushes the buffer, so a write that fails late, on a full disk for instance,
        // shows in the stream's state tested below.
        out.close();
        ::umask(previous);
        if (!out) {
            error = "cannot write the operator token to " + file.string();
            return false;
        }
        made = true;
    }
    // A token just made is read back from the file like an old one, so both go through the same
    // trimming and length check.
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        error = "cannot read the operator token from " + file.string();
        return false;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.size() < 16) {
        error = "the operator token in " + file.string() + " is shorter than 16 characters";
        return false;
    }
    // Set only on success; after a failure the caller's token is as it was.
    token = line;
    return true;
}

// The caller picks the status, so one page serves both a first visit and a refused login. The form
// posts its `token` field to /dashboard/login.
PageAnswer DashboardLoginPage(std::string_view error, int status) {
    PageAnswer a;
    a.status = status;
    std::string body;
    if (!error.empty()) body += "<p class=\"error\">" + HtmlEscape(error) + "</p>\n";
    body += "<p>The dashboard is for the people who run the game. Give the operator token (the server's "
            "<code>--operator-token-file</code>; by default <code>operator-token</code> in its data folder).</p>\n"
            "<form method=\"post\" action=\"/dashboard/login\"><label for=\"token\">Operator token</label>"
            "<input type=\"password\" id=\"token\" name=\"token\" autocomplete=\"current-password\" required>"
            "<button type=\"submit\">Open the dashboard</button></form>";
    a.body = Page("Dashboard", body);
    return a;
}

PageAnswer DashboardPage(EventStore& store, std::string_view from, std::string_view to, const SimulatorRun* sim, std::int64_t now) {
    const std::int64_t today = now / kDaySeconds;
    // Both ends count, so on day 100 the default period runs from day 71 to day 100.
    std::int64_t first = today - kDefaultDays + 1, last = today;
    PageAnswer a;
    // An empty date keeps its default. With only `to` given, the start is still 29 days before
    // today, so an earlier `to` is answered with 400.
    if ((!from.empty() && !ParseDay(from, first)) || (!to.empty() && !ParseDay(to, last)) || first > last ||
        last - first + 1 > kLongestPeriodDays) {
        a.status = 400;
        a.body = Page("Dashboard", "<p class=\"error\">The period must be two dates, YYYY-MM-DD, the first not after the last and "
                                   "at most three years apart.</p><p><a href=\"/dashboard/\">The last 30 days</a></p>");
        return a;
    }
    EventStore::Figures f;
    std::string error;
    if (!store.ReadFigures(first, last, f, error)) {
        a.status = 500;
        // The details go to the log line only; the reader gets a general message.
        a.logLine = "error: dashboard: " + error;
        a.body = Page("Dashboard", "<p class=\"error\">The store cannot be read just now.</p>");
        return a;
    }
    std::string b = "<form method=\"get\" action=\"/dashboard/\"><label for=\"from\">From</label><input type=\"text\" id=\"from\" "
                    "name=\"from\" value=\"" + DayText(first) + "\"><label for=\"to\">To (both included, UTC)</label><input type=\"text\" "
                    "id=\"to\" name=\"to\" value=\"" + DayText(last) + "\"><button type=\"submit\">Show</button></form>\n";
    std::int64_t rounds = 0, playerDays = 0;
    std::vector<Bar> roundBars, playerBars;
    // Walks the days and not the maps, so a day without rounds still gets its bar of 0 and the
    // time axis has no gaps.
    for (std::int64_t d = first; d <= last; ++d) {
        const auto r = f.roundsByDay.find(d);
        const auto p = f.playersByDay.find(d);
        // Cuts off the year: "2024-03-09" is labelled "03-09".
        roundBars.push_back({DayText(d).substr(5), r == f.roundsByDay.end() ? 0.0 : static_cast<double>(r->second)});
        playerBars.push_back({DayText(d).substr(5), p == f.playersByDay.end() ? 0.0 : static_cast<double>(p->second)});
        rounds += static_cast<std::int64_t>(roundBars.back().value);
        // Adds up the daily counts, so this is not the number of different players in the period.
        playerDays += static_cast<std::int64_t>(playerBars.back().value);
    }
    b += "<p>" + std::to_string(rounds) + " rounds, " + std::to_string(playerDays) + " player-days, " + std::to_string(last - first + 1) +
         " days. Only players who agreed to analytics are counted.</p>\n";
    b += "<h2>Rounds per day</h2>\n" + Columns("Rounds per day", roundBars);
    b += "<h2>Players per day</h2>\n" + Columns("Players per day", playerBars);

    // operator[] adds an empty entry for a metric the period lacks, which leads to empty plots
    // instead of an error. It changes only the local `f`.
    const auto survivalCounts = Numeric(f.totals["survival"]);
    const auto scoreCounts = Numeric(f.totals["score"]);
    const SimulatorRun::Spread survival = SpreadOfCounts(survivalCounts, static_cast<double>(Get(f, "survival_sum")));
    const SimulatorRun::Spread score = SpreadOfCounts(scoreCounts, static_cast<double>(Get(f, "score_sum")));
    const std::string simNote = sim ? " Beside them, flapstrike-sim's " + std::to_string(sim->rounds) + " bot rounds of tuning \"" +
                                          HtmlEscape(sim->tuning) + "\"."
                                    : " Start the server with <code>--simulator-csv FILE</code> (from <code>flapstrike-sim --csv</code>) "
                                      "to set a simulator run beside them.";
    b += "<h2>Survival time</h2>\n<p class=\"hint\">Seconds survived per round, as flapstrike-sim measures it." + simNote + "</p>\n";
    b += Boxes("Survival time per round", "seconds", survival, sim ? &sim->survival : nullptr);
    b += SpreadTable(survival, sim ? &sim->survival : nullptr);
    b += Columns("Rounds by seconds survived", Binned(survivalCounts, 40));
    b += "<h2>Score</h2>\n<p class=\"hint\">Exact up to 300 points, then in steps of 10 (to 3,000) and 100.</p>\n";
    b += Boxes("Score per round", "points", score, sim ? &sim->score : nullptr);
    b += SpreadTable(score, sim ? &sim->score : nullptr);
    b += Columns("Rounds by score", Binned(scoreCounts, 40));

    std::vector<Bar> causes;
    std::int64_t causeTotal = 0;
    for (const auto& [cause, n] : f.totals["cause"]) {
        causes.push_back({cause, static_cast<double>(n)});
        causeTotal += n;
    }
    b += "<h2>Causes of death</h2>\n" + Rows("What ended the rounds", causes, static_cast<double>(causeTotal));
    if (sim && !sim->deathShares.empty()) {
        std::vector<Bar> simCauses;
        // Turns a fraction into a percentage with one decimal: 0.1234 gives round(123.4) / 10 =
        // 12.3. Rows is given no total here because the values are percentages already.
        for (const auto& [cause, share] : sim->deathShares) simCauses.push_back({cause, std::round(share * 1000) / 10});
        b += Rows("Simulator: share of rounds in %", simCauses);
    }

    b += "<h2>Continue offers</h2>\n";
    // The rows are fixed, so a kind of offer nobody took still shows as 0. No total is passed, as
    // the rows count different things and shares of their sum would mean little.
    b += Rows("Continue offers", {{"shown", static_cast<double>(Get(f, "continue", "shown"))},
                                  {"taken", static_cast<double>(Get(f, "continue", "taken"))},
                                  {"paid", static_cast<double>(Get(f, "continue", "paid"))},
                                  {"taken with a video", static_cast<double>(Get(f, "continue_taken", "video"))},
                                  {"taken with coins", static_cast<double>(Get(f, "continue_taken", "coins"))},
                                  {"paid by a video", static_cast<double>(Get(f, "continue_paid", "video"))},
                                  {"paid with coins", static_cast<double>(Get(f, "continue_paid", "coins"))}});
    std::vector<Bar> rewards;
    for (int day = 1; day <= 5; ++day) rewards.push_back({"day " + std::to_string(day), static_cast<double>(Get(f, "daily_reward", std::to_string(day)))});
    b += "<h2>Daily rewards</h2>\n" + Rows("Claims by day of the five-day calendar", rewards);
    std::vector<Bar> skins;
    for (const auto& [skin, n] : f.totals["skin"]) skins.push_back({skin, static_cast<double>(n)});
    // Largest first. std::sort does not keep the order of equal elements, so birds with the same
    // count may come in either order.
    std::sort(skins.begin(), skins.end(), [](const Bar& x, const Bar& y) { return x.value > y.value; });
    b += "<h2>Birds bought</h2>\n" + Rows("Skins bought with coins", skins);

    std::vector<Bar> events;
    for (const auto& [name, n] : f.totals["event"]) events.push_back({name, static_cast<double>(n)});
    b += "<h2>Every event</h2>\n" + Rows("Events by name", events);
    b += "<p class=\"hint\">Events that devices had to drop from a full queue and reported: " + std::to_string(Get(f, "dropped")) + ".</p>";
    a.body = Page("Dashboard", b);
    return a;
}

}  // namespace server
