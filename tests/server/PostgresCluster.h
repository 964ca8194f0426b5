#pragma once
// A real PostgreSQL server for the tests: initdb into a scratch folder, listening on a Unix socket
// in that folder only (no network port), started once for the whole test program and stopped when
// it ends. Each test asks for a fresh database of its own. PostgreSQL refuses to run as root, so a
// suite run by root starts it as the system's postgres user (or nobody). Where the server's
// programs are not installed the tests that need it skip with a message saying so.
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "server/Database.h"

class PostgresCluster {
public:
    // The test program's cluster, started on first use; null with `why` set when it cannot be.
    static PostgresCluster* Shared(std::string& why) {
        static std::string failure;
        static std::unique_ptr<PostgresCluster> cluster = Make(false, failure);
        why = failure;
        return cluster.get();
    }
    // A cluster of its own; `durable` keeps PostgreSQL's safe defaults (fsync, synchronous commits)
    // for figures that mean what they would in production, where the tests' store needs none.
    static std::unique_ptr<PostgresCluster> Make(bool durable, std::string& why) {
        auto c = std::unique_ptr<PostgresCluster>(new PostgresCluster);
        if (!c->Start(durable, why)) c.reset();
        return c;
    }

    // A new database's address: empty, or a copy of the database `copyOf` (which no one may be
    // connected to); `name`, when given, receives its name.
    std::string NewDatabase(const std::string& copyOf = {}, std::string* name = nullptr) {
        const std::string made = "test" + std::to_string(++databases_);
        if (name) *name = made;
        std::string error;
        auto c = server::ConnectPostgres(Url("postgres"), error);
        if (!c || !c->Script("CREATE DATABASE " + made + (copyOf.empty() ? "" : " TEMPLATE " + copyOf), error)) {
            std::fprintf(stderr, "cannot make a test database: %s\n", error.c_str());
            return {};
        }
        return Url(made);
    }
    std::string Url(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + dir_.string() + "&user=flapstrike";
    }
    // The folder of the socket (also where a test may keep scratch files the server's user can read).
    const std::filesystem::path& Folder() const { return dir_; }

    ~PostgresCluster() {
        if (watchdog_ > 0) {
            kill(watchdog_, SIGKILL);
            waitpid(watchdog_, nullptr, 0);
        }
        if (started_) Run(StopCommand());
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    PostgresCluster() = default;

    static std::string FindBin() {
        if (std::FILE* p = popen("pg_config --bindir 2>/dev/null", "r")) {
            char line[512] = {};
            const bool read = std::fgets(line, sizeof line, p) != nullptr;
            pclose(p);
            std::string dir = read ? line : "";
            while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
            if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "initdb")) return dir;
        }
        std::error_code ec;
        for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            if (std::filesystem::exists(version.path() / "bin" / "initdb")) return (version.path() / "bin").string();
        }
        return {};
    }
    std::string Bin(const char* program) const { return as_ + bin_ + "/" + program; }
    std::string StopCommand() const {
        return Bin("pg_ctl") + " -D " + (dir_ / "data").string() + " -m immediate -w stop >/dev/null 2>&1";
    }
    // The server runs on in the background (pg_ctl leaves it so); a child that waits for this
    // program's end stops it and removes the folder should the program die without its destructor
    // (a crash, a time-out), so no test run leaves a database server behind.
    void StartWatchdog() {
        const std::string command = StopCommand() + "; rm -rf " + dir_.string();
        const pid_t parent = getpid();
        watchdog_ = fork();
        if (watchdog_ != 0) return;
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, SIGUSR1);
        sigprocmask(SIG_BLOCK, &wake, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGUSR1);
        if (getppid() == parent) {
            int received = 0;
            sigwait(&wake, &received);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

    bool Start(bool durable, std::string& why) {
        bin_ = FindBin();
        if (bin_.empty()) {
            why = "PostgreSQL's server programs (initdb, pg_ctl) are not installed: scripts/setup installs them";
            return false;
        }
        char folder[] = "/tmp/flapstrike-pg-XXXXXX";  // short: a socket's path has a length limit
        if (!mkdtemp(folder)) {
            why = "cannot make a scratch folder in /tmp";
            return false;
        }
        dir_ = folder;
        if (::geteuid() == 0) {
            const passwd* user = getpwnam("postgres");
            if (!user) user = getpwnam("nobody");
            if (!user) {
                why = "running as root with neither a postgres nor a nobody user to run PostgreSQL as";
                return false;
            }
            if (::chown(folder, user->pw_uid, user->pw_gid) != 0) {
                why = "cannot hand the scratch folder to the database's user";
                return false;
            }
            as_ = "setpriv --reuid=" + std::to_string(user->pw_uid) + " --regid=" + std::to_string(user->pw_gid) +
                  " --clear-groups -- ";
        }
        const std::string data = (dir_ / "data").string();
        const std::string log = (dir_ / "server.log").string();
        if (!Run(Bin("initdb") + " -D " + data + " -U flapstrike -A trust -E UTF8 --no-sync >" +
                 (dir_ / "initdb.log").string() + " 2>&1")) {
            why = "initdb failed; see " + (dir_ / "initdb.log").string();
            return false;
        }
        // A test's store needs no durability past the run, and three servers at once need connections.
        const std::string settings = "-k " + dir_.string() +
                                     " -c listen_addresses= -c max_connections=400 -c shared_buffers=128MB" +
                                     (durable ? "" : " -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
        if (!Run(Bin("pg_ctl") + " -D " + data + " -l " + log + " -w -t 60 -o '" + settings +
                 "' start >/dev/null 2>&1")) {
            std::ifstream in(log);
            why = "PostgreSQL did not start: " + std::string(std::istreambuf_iterator<char>(in), {});
            return false;
        }
        started_ = true;
        StartWatchdog();
        return true;
    }

    std::filesystem::path dir_;
    std::string bin_;
    std::string as_;  // the prefix that runs a program as the database's user
    bool started_ = false;
    pid_t watchdog_ = -1;
    int databases_ = 0;
};
