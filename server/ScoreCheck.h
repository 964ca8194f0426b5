#pragma once
// Scores the server has checked: a posted score comes with the replay of the run up to that round's
// end, and the game's own program plays it through headless (`flapstrike --check-replay`) in a child
// process of its own, under the tuning this server serves, with a CPU-time, memory and wall-clock
// limit, an empty environment, a scratch folder as its home and, where the system lets it, no
// network. The score the replay produces is the one that counts.
//
// Checks run on worker threads of their own, never on a request's: a request waits in a bounded
// queue for its verdict, and a full queue answers at once that the server is busy.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server {

struct CheckVerdict {
    enum class Outcome {
        Checked,  // the replay played through; `score` is the best round it holds
        Refused,  // the replay cannot stand for a score: `code` and `reason` say why
        Busy,     // the queue is full; ask again later
        Failed,   // the server could not run a check (its own fault, not the replay's)
    };
    Outcome outcome = Outcome::Failed;
    std::int64_t score = 0;
    // Refused: damaged, too-large, version, tuning or too-slow.
    std::string code;
    std::string reason;
    double seconds = 0;  // the check's own time, queue left out
};

// What the web server asks for a verdict. Beside the real one (ReplayChecker), tests of the board
// itself give a checker of their own. Counts the posts' outcomes for /metrics either way.
class ScoreChecker {
public:
    virtual ~ScoreChecker() = default;
    // Blocks the caller until the verdict on `replay` (the bytes the game posted).
    virtual CheckVerdict Check(std::string replay) = 0;
    // Checks waiting for a worker.
    virtual std::size_t QueueLength() const { return 0; }

    // A post's outcome, as /metrics counts it: accepted, mismatch, missing, busy, failed or a refusal's code.
    void Count(const std::string& outcome, double seconds = 0);
    // Prometheus text: the queue length and the outcomes.
    std::string MetricsText() const;

private:
    mutable std::mutex countsMutex_;
    std::map<std::string, std::uint64_t> outcomes_;
    double checkSeconds_ = 0;
    std::uint64_t checks_ = 0;
};

struct ReplayCheckOptions {
    std::filesystem::path program;      // the game's program
    std::filesystem::path tuningFile;   // the tuning the server serves; missing: none ({})
    std::filesystem::path scratchRoot;  // where each check's scratch folder goes (empty: the system's)
    int cpuSeconds = 20;                // about 40 minutes of play in a release build
    int wallSeconds = 30;
    std::size_t memoryMegabytes = 1024;  // 0: no limit (a sanitised build reserves far more address space)
    std::size_t workers = 0;             // 0: one per core
    std::size_t queueLength = 64;
};

class ReplayChecker final : public ScoreChecker {
public:
    explicit ReplayChecker(ReplayCheckOptions options);
    ~ReplayChecker() override;
    ReplayChecker(const ReplayChecker&) = delete;
    ReplayChecker& operator=(const ReplayChecker&) = delete;

    CheckVerdict Check(std::string replay) override;
    std::size_t QueueLength() const override;
    // Cuts the checks under way (their posts are answered that the server could not check them) and
    // takes no more; the server calls it as it stops, so no check holds the stop up.
    void Stop();

    // One check on the calling thread, queue left out (the workers' own step; the benchmark's).
    CheckVerdict CheckNow(std::string_view replay) const;

private:
    struct Job {
        std::string replay;
        std::promise<CheckVerdict> verdict;
    };
    void Work();

    ReplayCheckOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    // Set once the checker is going: checks under way are cut and waiting ones answered at once.
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

// Standard base64 with padding, as the game sends a replay; false for anything else.
bool DecodeBase64(std::string_view text, std::string& out);

// Reads a --check-replay run's verdict line (its standard output) into `out`; false when there is none.
bool ParseCheckOutput(std::string_view output, CheckVerdict& out);

}  // namespace server
