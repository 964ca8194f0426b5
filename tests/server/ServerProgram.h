#pragma once
// The flapstrike-server program in a child process on a free port, its port read from the file it
// writes once it listens (0 when it did not start within ten seconds).
#include <sys/types.h>
#include <unistd.h>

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

// `args` follow --port 0 --port-file PORT_FILE; the program's messages go to `messages`.
inline ServerProcess StartProgram(const std::filesystem::path& portFile, const std::vector<std::string>& args,
                                  const std::string& messages = "/dev/null") {
    std::filesystem::remove(portFile);
    std::vector<std::string> all = {"flapstrike-server", "--port", "0", "--port-file", portFile.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ServerProcess p;
    p.pid = fork();
    if (p.pid == 0) {
        std::FILE* err = std::freopen(messages.c_str(), "a", stderr);
        (void)err;
        execv(FLAPSTRIKE_SERVER_PROGRAM, argv.data());
        _exit(127);
    }
    for (int i = 0; i < 1000 && p.port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(portFile);
        in >> p.port;
    }
    return p;
}
