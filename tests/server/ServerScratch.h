#pragma once
// One test's scratch folder for a server and two players' data folders ("server", "ada", "bo"),
// with the log captured while it lasts and everything removed after it.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/base/Log.h"

class ServerScratch {
protected:
    explicit ServerScratch(const std::string& prefix) {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        for (const char* d : {"server", "ada", "bo"}) std::filesystem::create_directories(root_ / d);
        engine::Log::SetStderrLevel(engine::LogLevel::Off);
        engine::Log::StartCapture();
    }
    ~ServerScratch() {
        engine::Log::StopCapture();
        engine::Log::ClearCaptured();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path root_;
};
