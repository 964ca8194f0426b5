// The dashboard's page for a month and for a year, and the store's figures behind it, on a store of
// real size; and one batch of a round's events taken in through POST /events.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "server/Dashboard.h"
#include "server/EventGenerator.h"
#include "server/EventStore.h"
#include "server/Store.h"

namespace {

namespace fs = std::filesystem;

// The store the benchmarks work on. If FLAPSTRIKE_EVENT_STORE names a folder, its store is opened
// as it is and left in place afterwards; otherwise a scratch folder is filled with generated
// events and removed at the end. An empty `scratch` is what marks the first case. `events` is
// built on `scores`, so `scores` has to be declared before it.
struct Fixture {
    server::Store scores;
    server::EventStore events{scores};
    std::int64_t now = 0;
    fs::path scratch;

    Fixture() {
        std::string error;
        fs::path dir;
        if (const char* given = std::getenv("FLAPSTRIKE_EVENT_STORE"); given && *given) {
            dir = given;
        } else {
            scratch = fs::temp_directory_path() / ("flapstrike-dashboard-bench-" + std::to_string(::getpid()));
            fs::remove_all(scratch);
            fs::create_directories(scratch);
            dir = scratch;
        }
        if (!scores.Open(dir / server::Store::kFileName, error)) std::abort();
        // Read once, so that the generated days and the days asked for below end on the same date
        // even if a run passes midnight.
        now = static_cast<std::int64_t>(std::time(nullptr));
        if (!scratch.empty()) {
            server::GeneratorOptions options;
            options.players = 2000;
            // Whole days since 1970 in UTC: 86400 seconds make one day.
            options.lastDay = now / 86400;
            server::GeneratorResult result;
            if (!server::GenerateEvents(events, options, result, error)) std::abort();
        }
    }
    ~Fixture() {
        std::error_code ec;
        if (!scratch.empty()) fs::remove_all(scratch, ec);
    }
};

// Built on first use and kept until the program exits, so the store is filled once for all
// benchmarks. The events posted by BM_PostARoundsEvents land in this same store, including one
// given through the environment.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_DashboardPage(benchmark::State& state) {
    Fixture& f = Shared();
    const std::int64_t days = state.range(0);
    // Both ends count, hence the + 1: for 30 days the page runs from 29 days ago through today.
    const std::string from = server::DayText(f.now / 86400 - days + 1), to = server::DayText(f.now / 86400);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const server::PageAnswer page = server::DashboardPage(f.events, from, to, nullptr, f.now);
        if (page.status != 200) state.SkipWithError("the dashboard did not answer");
        bytes = page.body.size();
        benchmark::DoNotOptimize(page.body.data());
    }
    state.counters["page_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_DashboardPage)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond);

void BM_ReadFiguresOfAYear(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        server::EventStore::Figures figures;
        std::string error;
        // 364 days back plus today makes 365 days, the same span as the page's longer case.
        if (!f.events.ReadFigures(f.now / 86400 - 364, f.now / 86400, figures, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(figures.totals.size());
    }
}
BENCHMARK(BM_ReadFiguresOfAYear)->Unit(benchmark::kMillisecond);

void BM_PostARoundsEvents(benchmark::State& state) {
    Fixture& f = Shared();
    server::EventLimits limits;
    // Every batch comes from the same player at the same `now`, so they all fall into one hour;
    // limits this high keep the hourly caps from refusing them.
    limits.eventsPerHour = limits.batchesPerHour = 1LL << 40;
    std::uint64_t n = 0;
    for (auto _ : state) {
        char uid[17];
        // Sixteen hex digits and the terminator fill the 17 bytes: the first pass gives
        // 0000000000000001. The number rises with each pass of the loop, so no two batches in it
        // carry the same uid.
        std::snprintf(uid, sizeof uid, "%016llx", static_cast<unsigned long long>(++n));
        const std::string body = std::string(R"({"playerId": ")") + std::string(32, 'e') + R"(", "secret": ")" + std::string(64, 'e') +
                                 R"(", "events": [{"uid": ")" + uid +
                                 R"(", "event": "GameTime", "params": {"gameTime": 41, "score": 57, "kills": 2, "cause": "arrow"}}]})";
        const server::ApiAnswer answer = server::PostEvents(f.events, "application/json", body, f.now, limits);
        if (answer.status != 200) state.SkipWithError("the batch was refused");
    }
}
BENCHMARK(BM_PostARoundsEvents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
