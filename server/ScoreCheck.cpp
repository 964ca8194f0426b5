/*
 * Checks posted scores by playing their replays through in a separate, limited process of the
 * game. Check queues a replay and blocks its caller on a future; a worker thread takes the job in
 * Work, and CheckNow writes the replay and tuning to a scratch folder, starts the game through
 * RunLimited and turns its output and exit status into a verdict. Refused puts the fault on the
 * replay, Failed on the server, and Busy means the queue was full. The queue and the stop flag are
 * shared under mutex_, the metrics under a mutex of their own.
 */
#include "server/ScoreCheck.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// What a child says is kept to this much: a verdict is one short line.
constexpr std::size_t kMaxChildOutput = 64 * 1024;
// A check writes a scratch save and little else.
constexpr rlim_t kMaxChildFileBytes = 64u * 1024 * 1024;

// Nine significant digits without trailing zeros, so 12.5 prints as "12.5", where std::to_string
// would give "12.500000".
std::string Decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// What came of one child process. When started is false only startError means anything; otherwise
// status is to be read with the wait macros, after timedOut and stopped.
struct ChildRun {
    bool started = false;
    int status = 0;  // as waitpid gives it
    bool timedOut = false;
    bool stopped = false;  // cut short because the server is stopping
    std::string out;
    std::string err;
    int startError = 0;
};

// Runs `argv` in `dir` with `env`, the limits of `o`, nothing open but its three streams and, where
// the system allows a process to make itself a network of its own, no network. Everything the
// child needs is made before fork: between fork and exec a child of a threaded server may only
// make system calls.
ChildRun RunLimited(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::filesystem::path& dir,
                    const ReplayCheckOptions& o, const std::atomic<bool>& stop) {
    ChildRun run;
    // These pointers lead into the strings of argv and env, which outlive the fork. The const_cast
    // is needed for execve's signature; it does not write to them.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string where = dir.string();

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // The child reads its input from here and meets end of file at once. The close-on-exec flag
    // keeps these descriptors out of programs started by other threads; a stray copy of a pipe's
    // write end would hold back the end of file awaited below.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        // errno is saved before the closes, which may change it. Descriptors that were not opened
        // are still -1 and are skipped.
        run.startError = errno;
        for (int fd : {nothing, out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return run;
    }
    const rlim_t cpu = static_cast<rlim_t>(o.cpuSeconds);
    const rlim_t memory = static_cast<rlim_t>(o.memoryMegabytes) * 1024 * 1024;

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // The server's signal mask and ignored signals would otherwise outlive the exec.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(nothing, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The server's sockets and files stay the server's.
        ::close_range(3, ~0U, 0);
        // At the soft limit the kernel sends SIGXCPU, and a second later, at the hard one,
        // SIGKILL. CheckNow takes either signal as a replay that is too slow.
        const rlimit cpuLimit{cpu, cpu + 1};
        ::setrlimit(RLIMIT_CPU, &cpuLimit);
        // Zero leaves the address space unlimited. Otherwise the figure is in megabytes: 512
        // becomes 536870912 bytes.
        if (memory > 0) {
            const rlimit memoryLimit{memory, memory};
            ::setrlimit(RLIMIT_AS, &memoryLimit);
        }
        const rlimit fileLimit{kMaxChildFileBytes, kMaxChildFileBytes};
        ::setrlimit(RLIMIT_FSIZE, &fileLimit);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // A network namespace of its own has no interface but a loopback that is down. Not every
        // system lets an unprivileged process make one; the check mode never goes online anyway.
        ::unshare(CLONE_NEWUSER | CLONE_NEWNET);
        // _exit, unlike exit, runs none of the server's exit handlers and does not flush its
        // copied stream buffers a second time. CheckNow reads 126 and 127 as a game that could not
        // be started.
        if (::chdir(where.c_str()) != 0) ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(nothing);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        run.startError = errno;
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    run.started = true;

    const auto deadline = Clock::now() + std::chrono::seconds(o.wallSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    // Counts the streams not yet at end of file. They can reach it because the parent closed its
    // own write ends above; both are read in one loop, so a child that fills one pipe is not stuck
    // while the server waits on the other.
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            run.timedOut = true;
            break;
        }
        if (stop) {
            run.stopped = true;
            break;
        }
        // Woken now and then to see whether the server is stopping.
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // Output beyond the cap is read and thrown away, since a child writing to a full
                // pipe would hang. The size is tested before the append, so the text may pass the
                // cap by less than one buffer.
                if (into[i]->size() < kMaxChildOutput) into[i]->append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            ::close(fds[i].fd);
            // poll ignores an entry with a negative descriptor, so the other stream can be awaited
            // alone.
            fds[i].fd = -1;
            --open;
        }
    }
    // The negative number addresses the process group that the child founded with setpgid, so
    // processes it has started are killed along with it.
    if (run.timedOut || run.stopped) ::kill(-pid, SIGKILL);
    for (pollfd& f : fds) {
        if (f.fd >= 0) ::close(f.fd);
    }
    // Collects the exit status, without which the child would remain as a zombie. A signal may
    // interrupt the wait, so it is repeated on EINTR.
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

// A fresh folder for one check, removed with everything in it when this goes.
class Scratch {
public:
    // mkdtemp replaces the six X's in the pattern with a name of its own and creates the folder.
    // On failure path_ stays empty, which CheckNow tests and the destructor uses to remove
    // nothing.
    explicit Scratch(const std::filesystem::path& root) {
        std::error_code ec;
        const std::filesystem::path base = root.empty() ? std::filesystem::temp_directory_path(ec) : root;
        std::string pattern = (base / "flapstrike-check-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The flush is part of the result because a full disk may show only when buffered bytes are
// written out.
bool WriteAll(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    return f.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && f.flush();
}

// The tuning as the server serves it: the file's text, or no values when there is none.
bool ServedTuning(const std::filesystem::path& file, std::string& text) {
    std::error_code ec;
    // A missing file is a normal case and gives an empty object. If its existence cannot be
    // determined, ec is set and the result is false, so a check does not run with the wrong
    // tuning.
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        text = "{}";
        return !ec;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in);
}

CheckVerdict Refused(std::string code, std::string reason) {
    CheckVerdict v;
    v.outcome = CheckVerdict::Outcome::Refused;
    v.code = std::move(code);
    v.reason = std::move(reason);
    return v;
}

CheckVerdict Busy() {
    CheckVerdict v;
    v.outcome = CheckVerdict::Outcome::Busy;
    return v;
}

CheckVerdict Failed(std::string reason) {
    CheckVerdict v;
    v.outcome = CheckVerdict::Outcome::Failed;
    v.reason = std::move(reason);
    return v;
}

}  // namespace

// Each post counts towards its outcome, but a post with zero seconds was not played and stays out
// of the summary, where it would pull down the average.
void ScoreChecker::Count(const std::string& outcome, double seconds) {
    std::lock_guard lock(countsMutex_);
    ++outcomes_[outcome];
    if (seconds > 0) {
        checkSeconds_ += seconds;
        ++checks_;
    }
}

std::string ScoreChecker::MetricsText() const {
    std::string out;
    out += "# HELP flapstrike_score_check_queue Posted rounds waiting for a check.\n";
    out += "# TYPE flapstrike_score_check_queue gauge\n";
    // QueueLength takes the queue's lock, so it is called before countsMutex_ is locked and the
    // two are not held together.
    out += "flapstrike_score_check_queue " + std::to_string(QueueLength()) + "\n";
    std::lock_guard lock(countsMutex_);
    out += "# HELP flapstrike_score_posts_total Posted scores, by the outcome of their check.\n";
    out += "# TYPE flapstrike_score_posts_total counter\n";
    for (const auto& [outcome, n] : outcomes_) {
        out += "flapstrike_score_posts_total{outcome=\"" + outcome + "\"} " + std::to_string(n) + "\n";
    }
    out += "# HELP flapstrike_score_check_seconds Time spent playing posted replays through.\n";
    out += "# TYPE flapstrike_score_check_seconds summary\n";
    out += "flapstrike_score_check_seconds_sum " + Decimal(checkSeconds_) + "\n";
    out += "flapstrike_score_check_seconds_count " + std::to_string(checks_) + "\n";
    return out;
}

// Strict decoding: the length must be a multiple of four, and '=' may appear only as the last one
// or two characters. "TWE=" has one pad, so the decoder yields 3 bytes and the result is cut to
// the 2 bytes "Ma". After a false result, out may hold leftovers and must not be used.
bool DecodeBase64(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    // The decoder would accept blanks around the text, so the alphabet is checked first. The cast
    // keeps bytes above 127 from reaching isalnum as negative values, which is undefined.
    for (std::size_t i = 0; i < text.size() - pad; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
    }
    out.resize(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) return false;
    // The block decoder counts the padding as zero bytes.
    out.resize(out.size() - pad);
    return true;
}

// Reads the last line, so anything the game printed earlier does no harm. A whole-number score is
// a checked round; 12.5 or "12" in quotes is not taken. A refusal needs both a code and a reason
// as strings. False means that no verdict was found.
bool ParseCheckOutput(std::string_view output, CheckVerdict& out) {
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.remove_suffix(1);
    const std::size_t start = output.rfind('\n');
    const nlohmann::json line = nlohmann::json::parse(output.substr(start == std::string_view::npos ? 0 : start + 1), nullptr, false);
    if (!line.is_object()) return false;
    if (line.contains("score") && line["score"].is_number_integer()) {
        out.outcome = CheckVerdict::Outcome::Checked;
        out.score = line["score"].get<std::int64_t>();
        return true;
    }
    if (line.contains("refused") && line["refused"].is_string() && line.contains("reason") && line["reason"].is_string()) {
        std::string code = line["refused"].get<std::string>();
        // The game could not play it through: the replay's fault, whatever broke.
        if (code == "failed") code = "unplayable";
        out = Refused(std::move(code), line["reason"].get<std::string>());
        return true;
    }
    return false;
}

// With 0 workers asked for, there is one for each hardware thread. hardware_concurrency may itself
// return 0 when it cannot tell, and the max then still gives one worker, without which Check would
// wait forever.
ReplayChecker::ReplayChecker(ReplayCheckOptions options) : options_(std::move(options)) {
    std::size_t n = options_.workers;
    if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
}

ReplayChecker::~ReplayChecker() {
    Stop();
    for (std::thread& t : workers_) t.join();
}

// The destructor calls this too, and a second call finds an empty queue and does no harm. The jobs
// are swapped out under the lock and answered after it is released. A check already running sees
// stopping_ in RunLimited's loop, which wakes at least every 100 ms, and has its child killed.
void ReplayChecker::Stop() {
    std::deque<Job> waiting;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting.swap(queue_);
    }
    wake_.notify_all();
    // Whoever still waits hears that the server is going.
    for (Job& job : waiting) job.verdict.set_value(Failed("the server is stopping"));
}

std::size_t ReplayChecker::QueueLength() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// Blocks until a worker has a verdict, but returns at once when the server is stopping or the
// queue is full. The limit covers waiting jobs alone: with a queue length of 8 and 2 busy workers,
// 10 replays can be in hand before the next caller hears Busy.
CheckVerdict ReplayChecker::Check(std::string replay) {
    std::future<CheckVerdict> verdict;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return Failed("the server is stopping");
        if (queue_.size() >= options_.queueLength) {
            return Busy();
        }
        queue_.push_back({std::move(replay), {}});
        // The future has to be taken while the lock is held, because a worker may move the job out
        // of the queue as soon as it is released.
        verdict = queue_.back().verdict.get_future();
    }
    wake_.notify_one();
    return verdict.get();
}

// The lock covers just the removal of a job and not the check, so the workers play replays side by
// side. On stopping it returns without touching the queue, whose jobs Stop answers.
void ReplayChecker::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job.verdict.set_value(CheckNow(job.replay));
    }
}

// Runs on a worker thread and touches no shared state but the options and the stop flag. The
// scratch folder goes when this returns, by whichever path.
CheckVerdict ReplayChecker::CheckNow(std::string_view replay) const {
    const auto started = Clock::now();
    Scratch scratch(options_.scratchRoot);
    if (scratch.path().empty()) return Failed("no scratch folder could be made for the check");
    const std::filesystem::path replayFile = scratch.path() / "round.replay";
    const std::filesystem::path tuningFile = scratch.path() / "tuning.json";
    std::string tuning;
    if (!ServedTuning(options_.tuningFile, tuning)) return Failed("the served tuning " + options_.tuningFile.string() + " cannot be read");
    if (!WriteAll(replayFile, replay) || !WriteAll(tuningFile, tuning)) return Failed("the scratch folder cannot be written");
    std::error_code ec;
    std::filesystem::create_directories(scratch.path() / "home", ec);

    const std::string home = (scratch.path() / "home").string();
    // The child gets this list instead of the server's own environment. Its home and data folders
    // lie in the scratch folder, so a check's save is removed with it and does not affect the next
    // one.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_DATA_HOME=" + home, "TMPDIR=" + home, "LC_ALL=C"};
    // A sanitised game (the test suite's) keeps the options it is run with.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    const std::vector<std::string> argv = {options_.program.string(), "--check-replay", replayFile.string(), "--check-tuning",
                                           tuningFile.string(), "--log-level", "error"};
    const ChildRun run = RunLimited(argv, env, scratch.path(), options_, stopping_);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // Puts the time on verdicts about a replay that was actually run. Failures on the server's
    // side are returned without it.
    auto timed = [seconds](CheckVerdict v) {
        v.seconds = seconds;
        return v;
    };
    if (!run.started) return Failed("the check could not be started: " + std::string(std::strerror(run.startError)));
    if (run.stopped) return Failed("the server is stopping");

    // SIGKILL counts as CPU time spent, because that is how the hard limit ends a process that
    // survives SIGXCPU. The message names the limit that was reached: wall time if the deadline
    // passed, otherwise CPU time.
    const bool cpuSpent = WIFSIGNALED(run.status) && (WTERMSIG(run.status) == SIGXCPU || WTERMSIG(run.status) == SIGKILL);
    if (run.timedOut || cpuSpent) {
        return timed(Refused("too-slow", "the replay takes longer to play through than the " +
                                             std::to_string(run.timedOut ? options_.wallSeconds : options_.cpuSeconds) +
                                             " s a check may take"));
    }
    CheckVerdict verdict;
    // The printed verdict and the exit status must agree: 0 with a score, 1 with a refusal. A
    // score followed by signal 11 falls through and is refused as unplayable.
    if (ParseCheckOutput(run.out, verdict)) {
        // A clean verdict only from a clean exit: a run that printed and then crashed proves nothing.
        const bool clean = WIFEXITED(run.status) && WEXITSTATUS(run.status) == (verdict.outcome == CheckVerdict::Outcome::Checked ? 0 : 1);
        if (clean) return timed(verdict);
    }
    // These are the child's own codes for a failed chdir or execve. The fault is the server's
    // setup, so the player's round is not refused for it.
    if (WIFEXITED(run.status) && (WEXITSTATUS(run.status) == 127 || WEXITSTATUS(run.status) == 126)) {
        return Failed("the game's program " + options_.program.string() + " could not be started for the check");
    }
    std::string how = WIFSIGNALED(run.status) ? "it stopped on signal " + std::to_string(WTERMSIG(run.status))
                                              : "it ended with status " + std::to_string(WEXITSTATUS(run.status));
    return timed(Refused("unplayable", "the replay could not be played through (" + how + ")"));
}

}  // namespace server
