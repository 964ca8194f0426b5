// flapstrike-sim: plays many bot rounds headless, one game process per round and several at once,
// under one or more tuning files, and says how long the bot survives, what it scores, kills and
// collects and what kills it. Every round gets a scratch data directory that is removed afterwards,
// so nothing touches the player's save.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/base/Printable.h"
#include "game/data/TuningKeys.h"
#include "tools/sim/SimStats.h"

// Handed to posix_spawn, so each game process inherits this program's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// kUsage covers what is refused before a round is played, kFailed what goes wrong from then on,
// including an output file that cannot be written.
constexpr int kUsage = 2;
constexpr int kFailed = 1;

// An empty path has a meaning of its own: program falls back to the game beside this one, assets
// leaves the choice to the game, and csv writes no file. Without tunings, main plays one nameless
// set of defaults as "default".
struct Options {
    int rounds = 100;
    int jobs = 4;
    unsigned long long seed = 1;
    double maxSeconds = 600;
    fs::path program;
    fs::path assets;
    fs::path csv;
    fs::path histogram = "survival-histogram.png";
    std::vector<fs::path> tunings;
};

// The defaults quoted in this text are typed by hand, so a change in Options has to be repeated
// here.
const char* kHelp =
    "Usage: flapstrike-sim [options] [TUNING.json ...]\n"
    "Plays bot rounds headless under each tuning file (remote tuning values as JSON, like a data\n"
    "directory's remote-config.json; none given: the game's defaults) and prints, per tuning, survival\n"
    "time, score, kills, coins (percentiles and means) and the causes of death, as a table and as CSV.\n"
    "A tuning key the game does not read, or a value of the wrong type, is refused before any round\n"
    "is played, and so is a --csv or --histogram file that cannot be written.\n\n"
    "  --rounds N         rounds per tuning (default 100)\n"
    "  --jobs J           game processes at once (default 4)\n"
    "  --seed N           seed of the first round; round i plays seed N+i under every tuning (default 1)\n"
    "  --max-seconds S    a round still going after S seconds of play is stopped, its death \"none\"\n"
    "                     (default 600)\n"
    "  --csv FILE         also write the CSV to FILE\n"
    "  --histogram FILE   the PNG of survival times, one panel per tuning (default survival-histogram.png)\n"
    "  --program FILE     the game to run (default: flapstrike beside this program)\n"
    "  --assets DIR       the game's content (default: the game's own)\n"
    "\nExit status: 0 when every round was played, 1 when a round could not be played (the game\n"
    "crashed or reported nothing), 2 for a command-line error or a tuning file refused.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "flapstrike-sim: %s\nRun flapstrike-sim --help for the options.\n", message.c_str());
    return kUsage;
}

// True only when the whole text is a number: from_chars stops at the x of "12x", so p falls short
// of the end. In that case out has already been set to 12, so callers must not use it after false.
template <class T>
bool Number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Asks the kernel where this executable lies, so the game is found whatever folder the command is
// run from. If the link cannot be read, the current folder is used.
fs::path SelfDir() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// A file that is missing or cannot be opened gives an empty string, not an error. Finish builds on
// that when the game died before writing its report.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a tuning value of each type must be, as the game reads it: the game quietly plays its default
// for a value it cannot use, which would make the simulator measure another tuning than asked for.
const char* Refusal(float, const nlohmann::json& v) {
    // Null means the value is fine; otherwise the text says what is needed, and the first
    // parameter only selects the overload. The range is tested as a double: 1e39 is finite there
    // but beyond the largest float, so it is refused. Integers pass as well.
    return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= std::numeric_limits<float>::max()
               ? nullptr
               : "a number";
}
// Accepts a float without a fraction, so 3.0 counts as whole and 3.5 does not. The type tests come
// first because get would throw on a string or an object.
bool WholeIn(const nlohmann::json& v, double lo, double hi) {
    if (v.is_number_integer()) return v.get<double>() >= lo && v.get<double>() <= hi;
    return v.is_number_float() && std::trunc(v.get<double>()) == v.get<double>() && v.get<double>() >= lo && v.get<double>() <= hi;
}
const char* Refusal(int, const nlohmann::json& v) {
    return WholeIn(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) ? nullptr : "a whole number";
}
const char* Refusal(std::uint8_t, const nlohmann::json& v) { return WholeIn(v, 0, 255) ? nullptr : "a whole number from 0 to 255"; }
const char* Refusal(bool, const nlohmann::json& v) { return v.is_boolean() ? nullptr : "true or false"; }

// Empty when every key of the tuning is one the game reads, with a value of its type; otherwise
// what is wrong, with the keys the game knows.
std::string CheckTuning(const nlohmann::json& tuning) {
    std::string known;
// REMOTE_SETTINGS expands the given macro once per setting, so the list of names here and the
// checks below follow the game's own table without a second copy to maintain.
#define SIM_TUNING_NAME(Type, Value, Default, Key, Initial) known += std::string(known.empty() ? "" : ", ") + Key;
    REMOTE_SETTINGS(SIM_TUNING_NAME)
#undef SIM_TUNING_NAME
    for (const auto& [key, value] : tuning.items()) {
        // Holds one of three states after the expansion below: still empty when no key matched,
        // null when the key matched and its value fits, or the text of what the value should have
        // been.
        const char* needs = "";
#define SIM_TUNING_CHECK(Type, Value, Default, Key, Initial) \
    if (key == Key) needs = Refusal(Type{}, value);
        REMOTE_SETTINGS(SIM_TUNING_CHECK)
#undef SIM_TUNING_CHECK
        const std::string name = "\"" + engine::Printable(key) + "\"";
        // The null test must come before the dereference, as null is the good case. With a
        // whole-number key set to 2.5, needs reads "a whole number" and the next line reports it.
        if (needs && *needs == '\0') return name + " is not a tuning key of the game (the keys: " + known + ")";
        if (needs) return name + " must be " + needs + ", not " + engine::Printable(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return {};
}

// A file the run will write, checked before any round is spent: its folder exists and takes files.
std::string CheckOutput(std::string_view option, const fs::path& file) {
    // Passing ec keeps the file system queries from throwing, so a path that cannot be examined
    // ends in a message instead.
    std::error_code ec;
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (fs::is_directory(file, ec)) return std::string(option) + " " + file.string() + ": that is a directory, not a file";
    if (!fs::is_directory(dir, ec)) return std::string(option) + " " + file.string() + ": the directory " + dir.string() + " does not exist";
    // The folder must be writable for a new file to be made, and a file already there must be
    // writable itself, since it will be overwritten.
    if (::access(dir.c_str(), W_OK) != 0 || (fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)) {
        return std::string(option) + " " + file.string() + ": cannot be written here (no permission)";
    }
    return {};
}

// One round to play. tuning indexes names, texts and results in main, and round counts from 0 and
// is added to the seed. Start fills in dir and pid; Finish removes the directory.
struct Job {
    std::size_t tuning = 0;
    int round = 0;
    fs::path dir;
    pid_t pid = -1;
};

// Starts the game for one round; false with `error` when it cannot be started.
bool Start(const Options& o, const std::string& tuningText, Job& job, std::string& error) {
    // mkdtemp replaces the six X characters in place with a unique ending, so it needs a writable
    // string, and concurrent rounds each get their own directory.
    std::string pattern = (fs::temp_directory_path() / "flapstrike-sim-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "no scratch directory could be made in the temporary folder";
        return false;
    }
    job.dir = pattern;
    fs::create_directories(job.dir / "data");
    // With no text there is no file, and the game plays its defaults. The unnamed stream is closed
    // at the end of this statement, so the file is complete before the game starts.
    if (!tuningText.empty()) std::ofstream(job.dir / "data" / "remote-config.json") << tuningText;
    // The start-up screens and the tally around the round take a few seconds of their own.
    const long long frames = static_cast<long long>((o.maxSeconds + 30) * 60);
    // These strings own the text that argv points to. The seed depends on the round but not on the
    // tuning, so with seed 1 the round of index 4 plays seed 5 under every tuning and the results
    // can be compared like for like.
    std::vector<std::string> args = {o.program.string(),
                                     "--headless",
                                     "--bot",
                                     "--bot-rounds",
                                     "1",
                                     "--bot-report",
                                     (job.dir / "report.jsonl").string(),
                                     "--data-dir",
                                     (job.dir / "data").string(),
                                     "--seed",
                                     std::to_string(o.seed + static_cast<unsigned long long>(job.round)),
                                     "--frames",
                                     std::to_string(frames),
                                     "--log-level",
                                     "error"};
    if (!o.assets.empty()) {
        args.push_back("--assets");
        args.push_back(o.assets.string());
    }
    // Built only after the last push_back to args, which could move the strings and leave these
    // pointers dangling. The list must end in a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The game's own output is dropped because standard output here carries the table and the CSV.
    // Its errors go to a file that Finish can quote.
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    const std::string errFile = (job.dir / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn returns the error number itself instead of setting errno, so rc is what strerror
    // needs.
    const int rc = posix_spawn(&job.pid, o.program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        error = "cannot start " + o.program.string() + ": " + std::strerror(rc);
        std::error_code ec;
        // A job that never started does not reach Finish, so its directory has to go here.
        fs::remove_all(job.dir, ec);
        return false;
    }
    return true;
}

// The round's figures, or false with `error` saying what went wrong; the directory goes either way.
bool Finish(const Job& job, int status, const Options& o, sim::Round& out, std::string& error) {
    // Both files are read before the directory that holds them is deleted.
    const std::string report = ReadAll(job.dir / "report.jsonl");
    const std::string err = ReadAll(job.dir / "stderr.txt");
    std::error_code ec;
    fs::remove_all(job.dir, ec);
    // The exit status is judged before the report, so a round from a game that crashed afterwards
    // does not count.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFSIGNALED(status) ? "the game was killed by signal " + std::to_string(WTERMSIG(status))
                                    : "the game exited with status " + std::to_string(WEXITSTATUS(status));
        // At most 400 bytes of the game's errors are quoted, to keep the message short when many
        // rounds fail.
        if (!err.empty()) error += ": " + err.substr(0, 400);
        return false;
    }
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines that are not a round are passed over, and the first one that parses is the result.
        if (sim::ParseRoundLine(line, out)) {
            // A round stopped at the frame limit counts as survived up to the limit.
            if (out.seconds > o.maxSeconds) out.seconds = o.maxSeconds;
            return true;
        }
    }
    error = "the game reported no round (it never got from the menus into one)";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Moves i on to the next argument and hands it over as it stands, leading dash or not.
        // That way "--rounds -5" gets as far as the range check and is refused there.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--rounds") {
            if (!value(v) || !Number(v, o.rounds) || o.rounds < 1) return UsageError("--rounds needs a whole number >= 1");
        } else if (a == "--jobs") {
            if (!value(v) || !Number(v, o.jobs) || o.jobs < 1 || o.jobs > 256) return UsageError("--jobs needs a whole number from 1 to 256");
        } else if (a == "--seed") {
            if (!value(v) || !Number(v, o.seed)) return UsageError("--seed needs a whole number");
        } else if (a == "--max-seconds") {
            // Written as a negated comparison so that "nan", which from_chars accepts, is refused
            // too: it is not greater than 0.
            if (!value(v) || !Number(v, o.maxSeconds) || !(o.maxSeconds > 0)) return UsageError("--max-seconds needs a number > 0");
        } else if (a == "--csv") {
            if (!value(v)) return UsageError("--csv needs a file");
            o.csv = std::string(v);
        } else if (a == "--histogram") {
            if (!value(v)) return UsageError("--histogram needs a file");
            o.histogram = std::string(v);
        } else if (a == "--program") {
            if (!value(v)) return UsageError("--program needs a file");
            o.program = std::string(v);
        } else if (a == "--assets") {
            if (!value(v)) return UsageError("--assets needs a folder");
            o.assets = std::string(v);
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option " + engine::Printable(a));
        } else {
            o.tunings.emplace_back(std::string(a));
        }
    }
    if (o.program.empty()) o.program = SelfDir() / "flapstrike";
    if (::access(o.program.c_str(), X_OK) != 0) return UsageError("no game to run at " + o.program.string() + " (use --program)");

    // csv is empty unless asked for and is then skipped; the histogram has a default name, so it
    // is checked even when the option is not given.
    for (const auto& [option, file] : {std::pair<std::string_view, const fs::path&>{"--csv", o.csv}, {"--histogram", o.histogram}}) {
        if (file.empty()) continue;
        if (const std::string why = CheckOutput(option, file); !why.empty()) return UsageError(why);
    }

    // The tunings, checked before any round is spent on them.
    std::vector<std::string> names, texts;
    if (o.tunings.empty()) {
        names.push_back("default");
        texts.emplace_back();
    }
    for (const fs::path& t : o.tunings) {
        // Opened once just to see whether it can be read, because ReadAll would return the same
        // empty string for an unreadable file and an empty one.
        std::ifstream in(t);
        if (!in) return UsageError("cannot read the tuning file " + t.string());
        const std::string text = ReadAll(t);
        // With exceptions switched off, broken JSON yields a discarded value, which is not an
        // object either, so the one test below catches both cases.
        const nlohmann::json tuning = nlohmann::json::parse(text, nullptr, false);
        if (!tuning.is_object()) {
            return UsageError("the tuning file " + t.string() + " is not a JSON object of tuning values");
        }
        if (const std::string why = CheckTuning(tuning); !why.empty()) return UsageError("the tuning file " + t.string() + ": " + why);
        names.push_back(t.stem().string());
        // The text is kept as written, not rebuilt from the parsed values, so the game reads
        // exactly what is in the tuning file.
        texts.push_back(text);
    }

    std::vector<std::vector<sim::Round>> results(names.size());
    std::vector<Job> pending;
    for (std::size_t t = 0; t < names.size(); ++t) {
        // Directory and pid are placeholders until Start sets them. Two tunings with 100 rounds
        // each queue 200 jobs, all of the first tuning's ahead of the second's.
        for (int r = 0; r < o.rounds; ++r) pending.push_back({t, r, {}, -1});
    }
    std::map<pid_t, Job> running;
    std::size_t next = 0;
    int failures = 0;
    const std::size_t total = pending.size();
    std::size_t done = 0;
    while (next < pending.size() || !running.empty()) {
        // Tops up the free places before each wait. With 4 jobs, one game ending lets one more
        // start.
        while (next < pending.size() && static_cast<int>(running.size()) < o.jobs) {
            Job job = pending[next++];
            std::string error;
            if (!Start(o, texts[job.tuning], job, error)) {
                std::fprintf(stderr, "flapstrike-sim: %s\n", error.c_str());
                return kFailed;
            }
            // Keyed by pid, which exists only once Start has succeeded, so that waitpid's answer
            // leads straight back to the job.
            running.emplace(job.pid, job);
        }
        int status = 0;
        // Waits for whichever game ends first. Rounds therefore land in results in the order they
        // finish, not in seed order.
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) break;
        const auto it = running.find(pid);
        // A child that was not started here, such as one inherited from the calling process, is
        // passed over.
        if (it == running.end()) continue;
        sim::Round round;
        std::string error;
        if (Finish(it->second, status, o, round, error)) {
            results[it->second.tuning].push_back(round);
        } else {
            // A failed round is counted but adds nothing to results, so its tuning is summed up
            // over fewer rounds. The message gives the seed that was passed to the game, so that
            // round can be played again by itself.
            ++failures;
            std::fprintf(stderr, "flapstrike-sim: %s, round %d (seed %llu): %s\n", names[it->second.tuning].c_str(),
                         it->second.round + 1, o.seed + static_cast<unsigned long long>(it->second.round), error.c_str());
        }
        // Comes after the last use of it, which erase makes invalid.
        running.erase(it);
        // Progress goes to the error stream so that redirected results stay free of it. With 120
        // rounds it appears at 50, 100 and 120.
        if (++done % 50 == 0 || done == total) std::fprintf(stderr, "flapstrike-sim: %zu of %zu rounds played\n", done, total);
    }

    std::vector<sim::Summary> summaries;
    for (std::size_t t = 0; t < names.size(); ++t) summaries.push_back(sim::Summarise(names[t], results[t]));
    const std::string csv = sim::Csv(summaries);
    std::cout << sim::Table(summaries) << "\n" << csv;
    // From here on a failure only changes the exit status, so a CSV file that cannot be written
    // does not cost the histogram.
    int status = failures ? kFailed : 0;
    if (!o.csv.empty()) {
        std::ofstream out(o.csv, std::ios::trunc);
        // The flush is part of the test because a full disk may show only when the buffered text
        // is really written.
        if (!(out << csv) || !out.flush()) {
            std::fprintf(stderr, "flapstrike-sim: could not write %s\n", o.csv.string().c_str());
            status = kFailed;
        }
    }
    std::string why;
    // Takes the raw rounds in the same order as the summaries, so that panel 1 is the first tuning
    // in the table.
    if (!artpack::SavePng(o.histogram.string(), sim::Histogram(results), why)) {
        std::fprintf(stderr, "flapstrike-sim: %s\n", why.c_str());
        status = kFailed;
    }
    if (failures) std::fprintf(stderr, "flapstrike-sim: %d rounds could not be played\n", failures);
    return status;
}
