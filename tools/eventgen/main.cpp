// flapstrike-eventgen: fills a server store with a made-up year of analytics events, for measuring
// the dashboard on a store of real size.
//   flapstrike-eventgen [--players N] [--days N] [--seed N] DATA_DIR
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "server/EventGenerator.h"
#include "server/EventStore.h"
#include "server/Store.h"

// Checks the whole command line before touching the disk, so a mistyped option leaves no folder or
// store behind. The exit code is 2 for a bad command line, 1 when the store does not open or
// generation fails, and 0 otherwise.
int main(int argc, char** argv) {
    server::GeneratorOptions options;
    // Whole days since the Unix epoch: the division drops the time of day, so the last day is
    // today in UTC, not in local time.
    options.lastDay = static_cast<std::int64_t>(std::time(nullptr)) / 86400;
    std::filesystem::path dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the argument after the option by advancing the loop's own i. The text must be a
        // number to its very end and lie within low..high inclusive; strtoll clamps an overflowing
        // number to a limit of long long, which is outside every range used below.
        auto number = [&](long long low, long long high, long long& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            out = std::strtoll(argv[++i], &end, 10);
            return end && *end == '\0' && out >= low && out <= high;
        };
        long long v = 0;
        // A failed number() makes this condition false, and since arg starts with "--" it then
        // falls through to the error branch, which names the option.
        if (arg == "--players" && number(1, 10'000'000, v)) {
            options.players = static_cast<int>(v);
        } else if (arg == "--days" && number(1, 3650, v)) {
            options.days = static_cast<int>(v);
        } else if (arg == "--seed" && number(0, 1LL << 62, v)) {
            options.seed = static_cast<std::uint64_t>(v);
        } else if (arg == "--help") {
            std::printf("Usage: flapstrike-eventgen [--players N] [--days N] [--seed N] DATA_DIR\n"
                        "Adds N players' (default 100000) analytics events over the last N days (default 365)\n"
                        "to the flapstrike-server store in DATA_DIR.\n");
            return 0;
        } else if (arg.rfind("--", 0) != 0 && dir.empty()) {
            // Only the first operand lands here; a second finds dir filled and is reported as an
            // error.
            dir = arg;
        } else {
            std::fprintf(stderr, "flapstrike-eventgen: unknown option or bad value \"%s\" (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "flapstrike-eventgen: name the server's data folder (see --help)\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    server::Store scores;
    // Built on scores, so it is declared after it and destroyed before it.
    server::EventStore events(scores);
    std::string error;
    if (!scores.Open(dir / server::Store::kFileName, error)) {
        std::fprintf(stderr, "flapstrike-eventgen: %s\n", error.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    server::GeneratorResult result;
    // Progress goes to stderr, which leaves stdout with just the summary line.
    const bool ok = server::GenerateEvents(events, options, result, error, [&](int player) {
        if (player % 10'000 == 0) std::fprintf(stderr, "  %d players\n", player);
    });
    if (!ok) {
        std::fprintf(stderr, "flapstrike-eventgen: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld events (%lld rounds) of %d players over %d days in %.1f s\n", static_cast<long long>(result.events),
                static_cast<long long>(result.rounds), options.players, options.days, seconds);
    return 0;
}
