// The balancing simulator: percentiles and means of the rounds, the causes of death, the table and
// CSV, the side-by-side histogram, and the program itself telling a harder tuning from the default.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artpack/Image.h"
#include "tools/sim/SimStats.h"

namespace fs = std::filesystem;

namespace {

// Each percentile sits at the zero-based rank p × (n − 1) of the sorted values, and a fractional
// rank is blended between its two neighbours. For 1, 1, 1, 100 the 75th is at rank 2.25, so 1 +
// 0.25 × 99 = 25.75, and the 90th at rank 2.7 gives 70.3. No values at all must give zeros, not a
// division by zero.
TEST(SimFigures, PercentilesInterpolateBetweenRanksAndTheMeanIsPlain) {
    const struct {
        std::vector<double> values;
        // Filled by position: the five percentiles in rising order, then the mean.
        sim::Spread expected;
    } cases[] = {
        {{}, {0, 0, 0, 0, 0, 0}},
        {{7}, {7, 7, 7, 7, 7, 7}},
        {{10, 0}, {1, 2.5, 5, 7.5, 9, 5}},
        // Unsorted input; ranks 0.9, 2.25, 4.5, 6.75 and 8.1 of ten values 1..10.
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {1.9, 3.25, 5.5, 7.75, 9.1, 5.5}},
        {{1, 1, 1, 100}, {1, 1, 1, 25.75, 70.3, 25.75}},
    };
    for (const auto& c : cases) {
        const sim::Spread s = sim::SpreadOf(c.values);
        // A tolerance rather than equality, because ranks such as 0.9 have no exact binary form.
        EXPECT_NEAR(s.p10, c.expected.p10, 1e-9);
        EXPECT_NEAR(s.p25, c.expected.p25, 1e-9);
        EXPECT_NEAR(s.median, c.expected.median, 1e-9);
        EXPECT_NEAR(s.p75, c.expected.p75, 1e-9);
        EXPECT_NEAR(s.p90, c.expected.p90, 1e-9);
        EXPECT_NEAR(s.mean, c.expected.mean, 1e-9);
    }
}

TEST(SimFigures, ReportLinesAreReadAndAnythingElseIsNot) {
    sim::Round r;
    ASSERT_TRUE(sim::ParseRoundLine(R"({"round": 2, "seconds": 61.5, "score": 91, "kills": 3, "coins": 2, "death": "arrow"})", r));
    EXPECT_DOUBLE_EQ(r.seconds, 61.5);
    EXPECT_DOUBLE_EQ(r.score, 91);
    EXPECT_DOUBLE_EQ(r.kills, 3);
    EXPECT_DOUBLE_EQ(r.coins, 2);
    EXPECT_EQ(r.death, "arrow");
    // One line for each way to fail: empty, not JSON, JSON that is no object, a missing death, and
    // a number given as a string, which must not be converted.
    for (const char* bad : {"", "not json", "[1, 2]", R"({"seconds": 1, "score": 1, "kills": 1, "coins": 1})",
                            R"({"seconds": "1", "score": 1, "kills": 1, "coins": 1, "death": "arrow"})"}) {
        EXPECT_FALSE(sim::ParseRoundLine(bad, r)) << bad;
    }
}

// Derives every figure from the survival time, so a test can work out its expectations by hand: 60
// seconds gives the figures 120, 6 and 1 after it. The initialiser goes by position, so a change
// in the order of Round's fields has to be followed here.
std::vector<sim::Round> Rounds(std::initializer_list<double> seconds, const char* death) {
    std::vector<sim::Round> out;
    for (double s : seconds) out.push_back({s, s * 2, s / 10, 1, death});
    return out;
}

TEST(SimFigures, TheTableAndCsvGiveEveryMeasureAndEachCausesShare) {
    // With the ground death added below, the default tuning holds 40, 60, 80 and 100 seconds. Its
    // 10th percentile is at rank 0.3, so 40 + 0.3 × 20 = 46, which is the first figure of the CSV
    // row checked further down.
    std::vector<sim::Round> easy = Rounds({60, 80, 100}, "arrow");
    easy.push_back({40, 80, 4, 1, "ground"});
    const std::vector<sim::Summary> summaries = {sim::Summarise("default", easy),
                                                 sim::Summarise("hard", Rounds({10, 20}, "arrow"))};
    EXPECT_EQ(summaries[0].deaths.at("arrow"), 3);
    EXPECT_EQ(summaries[0].deaths.at("ground"), 1);

    const std::string table = sim::Table(summaries);
    // Panels are numbered from 1 in the text, though the summaries are indexed from 0.
    EXPECT_NE(table.find("default: 4 rounds (histogram panel 1)"), std::string::npos) << table;
    EXPECT_NE(table.find("hard: 2 rounds (histogram panel 2)"), std::string::npos) << table;
    EXPECT_NE(table.find("arrow 3 (75%) ground 1 (25%)"), std::string::npos) << table;
    for (const char* measure : {"survival_s", "score", "kills", "coins"}) EXPECT_NE(table.find(measure), std::string::npos);

    std::istringstream csv(sim::Csv(summaries));
    std::string line;
    std::map<std::string, std::string> rows;
    std::getline(csv, line);
    EXPECT_EQ(line, "tuning,rounds,measure,p10,p25,median,p75,p90,mean");
    // Splitting at plain commas is enough because neither tuning name contains one. The quotes
    // stay on the name, so the keys looked up below carry them too.
    while (std::getline(csv, line)) {
        std::stringstream cells(line);
        std::string tuning, rounds, measure;
        std::getline(cells, tuning, ',');
        std::getline(cells, rounds, ',');
        std::getline(cells, measure, ',');
        // A repeated row would overwrite its twin here and leave the map short of the count
        // checked at the end.
        rows[tuning + "," + rounds + "," + measure] = line;
    }
    EXPECT_EQ(rows.at("\"default\",4,survival_s"), "\"default\",4,survival_s,46.000,55.000,70.000,85.000,94.000,70.000");
    EXPECT_EQ(rows.at("\"hard\",2,survival_s"), "\"hard\",2,survival_s,11.000,12.500,15.000,17.500,19.000,15.000");
    // A cause of death has no percentiles: those five cells stay empty and its share, 1 of 4
    // rounds, stands in the mean column.
    EXPECT_EQ(rows.at("\"default\",4,death_ground"), "\"default\",4,death_ground,,,,,,0.2500");
    // Four measures for each of two tunings, two causes for the default and one for the hard
    // tuning: 11 rows. A cause that a tuning never met gets no row there.
    EXPECT_EQ(rows.size(), 4u * 2 + 2 + 1);
}

// Pixels of a panel in colour, neither the background nor the grey of the axes: the bars.
int BarPixels(const artpack::Image& img, int panel, int panelWidth) {
    int n = 0;
    // The margins at the top, bottom and left of the panel are left out of the count.
    for (int y = 40; y < img.height - 36; ++y) {
        for (int x = panel * panelWidth + 40; x < (panel + 1) * panelWidth; ++x) {
            const std::uint8_t* p = img.Pixel(x, y);
            const bool grey = p[0] == p[1] && p[1] == p[2];
            // The background is slightly yellow, so the test for equal channels does not cover it.
            const bool background = p[0] == 250 && p[1] == 250 && p[2] == 247;
            n += grey || background ? 0 : 1;
        }
    }
    return n;
}

// The third tuning has no rounds, yet it must still take up a panel, or the width would not divide
// into three equal parts.
TEST(SimFigures, TheHistogramHasOnePanelPerTuningOnASharedScale) {
    const std::vector<std::vector<sim::Round>> perTuning = {Rounds({5, 15, 15, 25}, "arrow"), Rounds({5, 5}, "arrow"),
                                                            {}};
    const artpack::Image img = sim::Histogram(perTuning, 10);
    ASSERT_EQ(img.height, 320);
    ASSERT_EQ(img.width % 3, 0);
    const int panelWidth = img.width / 3;
    const int first = BarPixels(img, 0, panelWidth);
    const int second = BarPixels(img, 1, panelWidth);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    // Both panels hold bars of two rounds at most; four rounds against two, on one scale.
    EXPECT_NEAR(static_cast<double>(first) / second, 2.0, 0.25);
    EXPECT_LT(BarPixels(img, 2, panelWidth), 200) << "an empty tuning draws only its number";
}

// Turns the wait status of system() into the exit code. A shell that did not exit normally gives
// -1, which matches neither the 0 nor the 2 the tests expect.
int Shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A file that cannot be opened reads as an empty string, so this can be used in failure messages
// without a check first.
std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the median survival from the CSV text, or -1 if the tuning has no such row. Callers must
// rule out -1 before they compare two results.
double Median(const std::string& csv, const std::string& tuning) {
    std::istringstream in(csv);
    std::string line;
    // The closing quote and comma belong to the prefix, so that a name which merely begins like
    // another, as "hard" does with "harder", is not taken for it.
    const std::string lead = "\"" + tuning + "\",";
    while (std::getline(in, line)) {
        if (line.rfind(lead, 0) != 0 || line.find(",survival_s,") == std::string::npos) continue;
        std::vector<std::string> cells;
        std::stringstream ls(line);
        for (std::string cell; std::getline(ls, cell, ',');) cells.push_back(cell);
        // Cells 0 to 2 are tuning, rounds and measure, 3 and 4 the 10th and 25th percentiles, so
        // the median is cell 5.
        return std::stod(cells.at(5));
    }
    return -1;
}

TEST(SimProgram, AHarderTuningGivesShorterSurvivalAndNoRoundLeavesItsDataBehind) {
    const fs::path dir = fs::temp_directory_path() / ("flapstrike-sim-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The simulator inherits this. In a build with AddressSanitizer, a leak report at exit would
    // otherwise change the exit status that is checked below.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts. An empty object overrides nothing, and the file's stem becomes the tuning's
    // name in the output.
    std::ofstream(dir / "default.json") << "{}";
    std::ofstream(dir / "harder.json")
        << R"({"SlowEnemySpawnRate": 1.0, "FastEnemySpawnRate": 0.8, "IncreaseEnemySpawnRateTime": 3, "EnemyShootForce": 900})";
    // The rounds' scratch directories go to a temporary folder of the test's own.
    fs::create_directories(dir / "tmp");
    // TMPDIR is set for this one command only and leaves the test's own environment alone. The
    // quotes keep paths with spaces in one piece.
    const std::string command = "TMPDIR='" + (dir / "tmp").string() + "' '" + FLAPSTRIKE_SIM +
                                "' --rounds 4 --jobs 3 --max-seconds 40 --csv '" +
                                (dir / "out.csv").string() + "' --histogram '" + (dir / "survival.png").string() + "' '" +
                                (dir / "default.json").string() + "' '" + (dir / "harder.json").string() + "' >'" +
                                (dir / "table.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    // Everything after this reads the program's output, so a failure ends the test here and leaves
    // the directory in place for a look at it.
    ASSERT_EQ(Shell(command), 0) << Read(dir / "err.txt");
    const std::string table = Read(dir / "table.txt");
    EXPECT_NE(table.find("default: 4 rounds"), std::string::npos) << table;
    EXPECT_NE(table.find("harder: 4 rounds"), std::string::npos) << table;
    const std::string csv = Read(dir / "out.csv");
    // An empty CSV would be found in any table; the medians required to be above 0 below rule that
    // out.
    EXPECT_NE(table.find(csv), std::string::npos) << "the CSV is printed after the table";
    const double easy = Median(csv, "default");
    const double hard = Median(csv, "harder");
    EXPECT_GT(easy, 0);
    // Without this a missing row, read as -1, would pass as the shorter survival.
    EXPECT_GT(hard, 0);
    EXPECT_LT(hard, easy) << table;
    artpack::Image png;
    std::string error;
    ASSERT_TRUE(artpack::LoadPng((dir / "survival.png").string(), png, error)) << error;
    EXPECT_EQ(png.height, 320);
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "every round's data directory is removed";
    fs::remove_all(dir);
}

TEST(SimProgram, AMistakeOnTheCommandLineOrATuningThatIsNotJsonIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("flapstrike-sim-args-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "bad.json") << "SlowEnemySpawnRate = 1";
    const std::string args[] = {"--rounds 0", "--jobs x", "--frobnicate", "'" + (dir / "bad.json").string() + "'",
                                "'" + (dir / "missing.json").string() + "'"};
    for (const std::string& arg : args) {
        // Exactly 2, not just any failure: a crash or a program that could not be started ends
        // with another status.
        EXPECT_EQ(Shell(std::string("'") + FLAPSTRIKE_SIM + "' " + arg + " >/dev/null 2>&1"), 2) << arg;
    }
    fs::remove_all(dir);
}

// A tuning the game would not read as written, or an output that cannot be written, is refused
// before a single round is played: the game itself plays its defaults for what it cannot use.
TEST(SimProgram, ATuningTheGameWouldNotReadOrAnOutputItCannotWriteIsRefusedBeforePlaying) {
    const fs::path dir = fs::temp_directory_path() / ("flapstrike-sim-tuning-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A directory whose name looks like an image file, for the case where the output path exists
    // but cannot be written as a file.
    fs::create_directories(dir / "folder.png");
    const struct {
        const char* tuning;
        std::string args;
        // Pieces of text that must all appear in the error output. The unknown key's message also
        // has to name valid keys, of which two are looked for.
        std::vector<std::string> said;
    } cases[] = {
        {R"({"archerSpeed": "fast"})", "", {"\"archerSpeed\" is not a tuning key", "EnemyShootForce", "PlayerInvulnerable"}},
        {R"({"EnemyShootForce": "fast"})", "", {"\"EnemyShootForce\" must be a number, not \"fast\""}},
        {R"({"PlayerInvulnerable": 1})", "", {"\"PlayerInvulnerable\" must be true or false"}},
        {R"({"EggSpawnTime": 2.5})", "", {"\"EggSpawnTime\" must be a whole number"}},
        {R"({"InterstitialAdRate": 300})", "", {"\"InterstitialAdRate\" must be a whole number from 0 to 255"}},
        {R"({"\u001b]0;owned\u0007": 1})", "", {"\"\\u001b]0;owned\\u0007\" is not a tuning key"}},
        {"{}", "--histogram '" + (dir / "no-such-dir" / "h.png").string() + "'", {"--histogram", "does not exist"}},
        {"{}", "--histogram '" + (dir / "folder.png").string() + "'", {"--histogram", "is a directory"}},
        {"{}", "--csv '" + (dir / "no-such-dir" / "out.csv").string() + "'", {"--csv", "does not exist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tuning) + " " + c.args);
        // Each case replaces the tuning of the one before under the same name.
        std::ofstream(dir / "tuning.json", std::ios::trunc) << c.tuning;
        const int status = Shell(std::string("'") + FLAPSTRIKE_SIM + "' --rounds 1 " + c.args + " '" +
                                 (dir / "tuning.json").string() + "' >/dev/null 2>'" + (dir / "err.txt").string() + "'");
        const std::string err = Read(dir / "err.txt");
        EXPECT_EQ(status, 2) << err;
        for (const std::string& s : c.said) EXPECT_NE(err.find(s), std::string::npos) << err;
        EXPECT_EQ(err.find("rounds played"), std::string::npos) << "no round is played";
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << "the terminal gets no raw escape";
    }
    fs::remove_all(dir);
}

}  // namespace
