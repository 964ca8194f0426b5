// flapstrike-server: serves until SIGINT or SIGTERM, then finishes the requests in flight and exits
// within two seconds whatever its clients do. SIGHUP opens the request log again.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include <unistd.h>

#include "server/Dashboard.h"
#include "server/EventStore.h"
#include "server/Options.h"
#include "server/ScoreCheck.h"
#include "server/Store.h"
#include "server/Tls.h"
#include "server/WebServer.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressCheckedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressCheckedBuild = true;
#else
constexpr bool kAddressCheckedBuild = false;
#endif
#else
constexpr bool kAddressCheckedBuild = false;
#endif

// How long a stop waits for the requests in flight.
constexpr std::chrono::milliseconds kStopDeadline{1500};

// Gives status 1 for failures at run time; main returns 2 for a bad command line, so a calling
// script can tell the two apart.
int Fail(const std::string& message) {
    std::fprintf(stderr, "flapstrike-server: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    server::Options options;
    std::string error;
    if (!server::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "flapstrike-server: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::cout << server::UsageText();
        return 0;
    }
    const std::filesystem::path dataDir = options.dataDir.empty() ? server::DefaultDataDir() : options.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return Fail("cannot create the data folder " + dataDir.string() + ": " + ec.message());

    server::Store store;
    // A database server that does not answer fails a request in seconds rather than holding it for
    // the system's minutes-long TCP time-out (an address's own connect_timeout still decides).
    setenv("PGCONNECT_TIMEOUT", "5", 0);
    const bool opened = options.database.empty() ? store.Open(dataDir / server::Store::kFileName, error)
                                                 : store.OpenPostgres(options.database, error);
    if (!opened) return Fail("the store cannot be used: " + error);

    if (options.printFeedback) {
        std::vector<server::Store::Feedback> all;
        if (!store.AllFeedback(all, error)) return Fail("the feedback cannot be read: " + error);
        for (const auto& f : all) {
            std::cout << "#" << f.id << "  " << f.receivedAt << (f.contact.empty() ? "" : "  from " + f.contact) << "\n"
                      << f.message << "\n\n";
        }
        std::cout << all.size() << " message" << (all.size() == 1 ? "" : "s") << "\n";
        return 0;
    }

    server::RequestLog log;
    if (!log.Open(options.logFile.empty() ? dataDir / "requests.log" : options.logFile, !options.quiet, error)) return Fail(error);

    server::EventStore events(store);

    server::ServerConfig config;
    config.dataDir = dataDir;
    config.events = &events;
    config.postsPerMinute = options.postsPerMinute;
    config.postBurst = 2.0 * options.postsPerMinute;
    config.eventLimits.retentionDays = options.eventRetentionDays;
    config.operatorToken = options.operatorToken;
    if (config.operatorToken.empty()) {
        const std::filesystem::path tokenFile = options.operatorTokenFile.empty() ? dataDir / "operator-token" : options.operatorTokenFile;
        bool made = false;
        if (!server::LoadOperatorToken(tokenFile, config.operatorToken, made, error)) return Fail(error);
        if (made) std::fprintf(stderr, "flapstrike-server: a new dashboard operator token is in %s\n", tokenFile.c_str());
    }
    if (!options.simulatorCsv.empty()) {
        auto run = std::make_shared<server::SimulatorRun>();
        if (!server::ReadSimulatorCsv(options.simulatorCsv, *run, error)) return Fail(error);
        config.simulator = std::move(run);
    }
    config.webDir = options.webDir;
    // HTTPS: the pair given, or this machine's own self-signed one.
    std::filesystem::path tlsCert = options.tlsCert;
    std::filesystem::path tlsKey = options.tlsKey;
    if (!options.tlsSelfSigned.empty()) {
        tlsCert = options.tlsSelfSigned / "cert.pem";
        tlsKey = options.tlsSelfSigned / "key.pem";
        if (!std::filesystem::exists(tlsCert) || !std::filesystem::exists(tlsKey)) {
            if (!server::MakeSelfSignedPair(tlsCert, tlsKey, error)) return Fail(error);
            std::fprintf(stderr, "flapstrike-server: made a self-signed certificate %s (the game trusts it with --set webServerCertificate=%s)\n",
                         tlsCert.c_str(), tlsCert.c_str());
        }
    }
    server::TlsCertificates tls;
    if (!tlsCert.empty()) {
        if (!tls.Load(tlsCert, tlsKey, error)) return Fail(error);
        config.tls = &tls;
    }
    // The signals go to a thread of their own, which may call Stop(); a handler may not. Every
    // thread started from here on (the checks' workers, the requests') inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Posted rounds are played through by the game's own program, under the tuning this server serves.
    server::ReplayCheckOptions checks;
    std::error_code self;
    checks.program = options.game.empty() ? std::filesystem::read_symlink("/proc/self/exe", self).parent_path() / "flapstrike" : options.game;
    if (::access(checks.program.c_str(), X_OK) != 0) {
        return Fail("the game's program " + checks.program.string() + " cannot be run to check posted scores (use --game FILE)");
    }
    checks.tuningFile = dataDir / server::WebServer::kRemoteConfigFile;
    checks.workers = static_cast<std::size_t>(options.checkWorkers);
    checks.queueLength = static_cast<std::size_t>(options.checkQueue);
    checks.cpuSeconds = options.checkSeconds;
    checks.wallSeconds = options.checkSeconds + (options.checkSeconds + 1) / 2;
    checks.memoryMegabytes = static_cast<std::size_t>(options.checkMemoryMb);
    // A build with the address checker (the test builds) reserves terabytes of address space as it
    // starts, which no address-space limit admits: its checks keep the processor and clock limits.
    if (kAddressCheckedBuild) checks.memoryMegabytes = 0;
    server::ReplayChecker checker(checks);
    config.checker = &checker;
    server::WebServer web(config, store, &log);
    if (!web.Bind(options.bind, options.port, error)) return Fail(error);

    std::atomic<bool> stopping{false};
    std::atomic<bool> served{false};
    std::mutex retentionMutex;
    std::condition_variable retentionWake;
    std::mutex runMutex;
    std::condition_variable runEnded;
    bool running = true;
    std::thread stopper([&] {
        int received = 0;
        while (sigwait(&signals, &received) == 0 && received == SIGHUP) {
            // An operator who moved the log away (rotation by hand or by a tool) gets a new one, and
            // a renewed certificate is taken for the next connections; a broken one leaves the old.
            log.Reopen();
            log.Write("log reopened on SIGHUP");
            if (config.tls) {
                std::string why;
                if (tls.Load(tlsCert, tlsKey, why)) {
                    log.Write("certificate loaded again from " + tlsCert.string());
                } else {
                    log.Error("the certificate was not loaded again, the one in use stays: " + why);
                    std::fprintf(stderr, "flapstrike-server: %s\n", why.c_str());
                }
            }
        }
        {
            std::lock_guard lock(retentionMutex);
            stopping = true;
        }
        retentionWake.notify_all();
        // New connections are refused from here and idle ones closed; requests begun have the
        // listener's grace period, after which it cuts their connections. Only an answer that never
        // comes (a store that hangs) could hold the stop longer, so past the deadline the process
        // ends without it: every acknowledged score is already on disk. Checks under way are cut
        // first, so the posts waiting for them are answered (503) within the grace period.
        checker.Stop();
        web.Stop();
        std::unique_lock lock(runMutex);
        if (!runEnded.wait_for(lock, kStopDeadline, [&] { return !running; })) {
            log.Write("stopped with connections still open after " + std::to_string(kStopDeadline.count()) + " ms; they are cut");
            std::fprintf(stderr, "flapstrike-server: stopped (slow connections cut)\n");
            std::fflush(nullptr);
            std::_Exit(0);
        }
    });
    // Events past the retention period go at the start and then every hour.
    std::thread retention([&] {
        std::unique_lock lock(retentionMutex);
        while (!stopping) {
            lock.unlock();
            const std::int64_t today = static_cast<std::int64_t>(std::time(nullptr)) / 86400;
            std::int64_t deleted = 0;
            std::string why;
            if (!events.DeleteBefore(today - options.eventRetentionDays + 1, deleted, why)) {
                log.Write("error: old events not deleted: " + why);
            } else if (deleted > 0) {
                log.Write("deleted " + std::to_string(deleted) + " events older than " + std::to_string(options.eventRetentionDays) + " days");
            }
            lock.lock();
            retentionWake.wait_for(lock, std::chrono::hours(1), [&] { return stopping.load(); });
        }
    });

    if (!options.portFile.empty()) {
        std::ofstream out(options.portFile, std::ios::trunc);
        out << web.Port() << "\n";
        if (!out) {
            std::fprintf(stderr, "flapstrike-server: cannot write the port to %s\n", options.portFile.c_str());
        }
    }
    std::fprintf(
        stderr, "flapstrike-server: serving %s://%s:%d/ from %s%s\n", config.tls ? "https" : "http",
        options.bind.find(':') != std::string::npos ? ("[" + options.bind + "]").c_str() : options.bind.c_str(),
        web.Port(), dataDir.c_str(),
        options.database.empty() ? "" : (" with the store in " + server::WithoutPassword(options.database)).c_str());
    served = web.Run();
    {
        std::lock_guard lock(runMutex);
        running = false;
    }
    runEnded.notify_all();
    // Run() also ends when listening fails; the stopper thread then still waits for a signal. The
    // signal is blocked everywhere and taken by that thread's sigwait, so it wakes it, not ends it.
    if (!stopping) pthread_kill(stopper.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    stopper.join();
    retention.join();
    if (!served) return Fail("the server stopped listening unexpectedly");
    std::fprintf(stderr, "flapstrike-server: stopped\n");
    return 0;
}
