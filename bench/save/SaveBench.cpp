// Encode/decode in memory, and the real save (temporary file, fsync, rename) and load on disk.
// "allocs" is heap allocations per operation, as the shared allocation counter sees them.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "game/data/PlayerSaveFile.h"


namespace {

// All four benchmarks use this one record, so their times, allocation counts and byte rates
// describe the same payload and can be compared.
PlayerData FullStore() {
    PlayerData d;
    d._highScore_ = 1234;
    d._deathCounter_ = 2;
    d._playerCoins_ = 5678;
    d._increaseAdRateCounter_ = 9;
    d._hasTutPlayed_ = d._hasSeenConsentForm_ = d._userPrivacyConsent_ = true;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    d._selectedSkin_ = "KingBirdSpriteSheet";
    d._language = "english";
    d._roundsPlayed = 51;
    d._gamesSinceDoubleCoins = 3;
    nrbf::DateTime::FromCivil(2024, 6, 1, 8, 30, 0, d._lastDailyRewardClaim);
    d._dailyRewardClaims = 4;
    return d;
}

// Scope-based count: the constructor notes the shared counter and the destructor publishes the
// difference. Declare it after the setup, because whatever is allocated between its declaration
// and the end of the scope is charged to the benchmark.
class AllocationCounter {
public:
    explicit AllocationCounter(benchmark::State& state) : state_(state), start_(bench::AllocationCount()) {}
    ~AllocationCounter() {
        // kAvgIterations makes the library divide the total by the iteration count, so 3000
        // allocations over 1000 iterations are reported as 3.
        state_.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - start_),
                                                       benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    std::size_t start_;
};

// The process id keeps two bench processes running at once from writing the same file. Within one
// process the save and load benchmarks share the path, and each removes the file when it ends.
std::filesystem::path BenchFile() {
    return std::filesystem::temp_directory_path() / ("flapstrike-bench-" + std::to_string(::getpid()) + ".dat");
}

void BM_Encode(benchmark::State& state) {
    const PlayerData data = FullStore();
    std::vector<std::uint8_t> bytes;
    std::string error;
    AllocationCounter count(state);
    for (auto _ : state) {
        PlayerSaveFile::Encode(data, PlayerSaveFile::kLibraryName, bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
    // The library wants a total, not a size per iteration. The last encoding's size can stand for
    // all of them because the data never changes in the loop.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    PlayerSaveFile::Encode(FullStore(), PlayerSaveFile::kLibraryName, bytes, error);
    // Fetched once before the loop so that building the list is neither timed nor counted.
    const std::vector<std::string> skins = PlayerSaveFile::StartingSkinNames();
    AllocationCounter count(state);
    for (auto _ : state) {
        PlayerSaveFile::LoadResult result = PlayerSaveFile::Decode(bytes, skins);
        // A failed decode marks the run as an error, so a quick failure cannot pass for a good
        // time.
        if (!result.ok()) state.SkipWithError(result.reason.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode);

void BM_Save(benchmark::State& state) {
    const PlayerSaveFile file(BenchFile());
    const PlayerData data = FullStore();
    AllocationCounter count(state);
    for (auto _ : state) {
        // Each pass saves to the same path, so from the second pass on there is already a file to
        // replace.
        const PlayerSaveFile::SaveResult saved = file.Save(data);
        if (!saved.ok) state.SkipWithError(saved.reason.c_str());
    }
    std::filesystem::remove(file.path());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& state) {
    const PlayerSaveFile file(BenchFile());
    // The file is written once, ahead of the counter and the loop, which leaves only loading to be
    // measured.
    file.Save(FullStore());
    AllocationCounter count(state);
    for (auto _ : state) {
        PlayerSaveFile::LoadResult loaded = file.Load();
        if (!loaded.ok()) state.SkipWithError(loaded.reason.c_str());
        benchmark::DoNotOptimize(loaded);
    }
    std::filesystem::remove(file.path());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
