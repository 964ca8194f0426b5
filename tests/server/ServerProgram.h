#pragma once
// The flapstrike-server program in a child process on a free port, its port read from the file it
// writes once it listens (0 when it did not start within ten seconds). A test program that dies
// takes its servers with it, so none is left running after a crash or a time-out; start them from
// the test's own thread, since the child goes when the thread that started it ends.
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
};

// Starts the program without waiting for it; `args` follow --port 0 --port-file PORT_FILE, and its
// messages go to `messages`.
inline ServerProcess SpawnProgram(const std::filesystem::path& portFile, const std::vector<std::string>& args,
                                  const std::string& messages = "/dev/null") {
    std::filesystem::remove(portFile);
    std::vector<std::string> all = {"flapstrike-server", "--port", "0", "--port-file", portFile.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    ServerProcess p;
    p.pid = fork();
    if (p.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        std::FILE* err = std::freopen(messages.c_str(), "a", stderr);
        (void)err;
        execv(FLAPSTRIKE_SERVER_PROGRAM, argv.data());
        _exit(127);
    }
    return p;
}

// Waits for a spawned program's port.
inline void WaitForPort(ServerProcess& p, const std::filesystem::path& portFile) {
    for (int i = 0; i < 1000 && p.port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(portFile);
        in >> p.port;
    }
}

inline ServerProcess StartProgram(const std::filesystem::path& portFile, const std::vector<std::string>& args,
                                  const std::string& messages = "/dev/null") {
    ServerProcess p = SpawnProgram(portFile, args, messages);
    WaitForPort(p, portFile);
    return p;
}
