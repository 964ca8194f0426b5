#pragma once
// The server's log: one JSON object a line, for requests (time, method, path without its query,
// status, size, milliseconds, route) and for errors. Never a body or a query, which may carry a
// player's secret or words. The file is rotated by size: requests.log becomes requests.log.1 and so
// on, the oldest beyond `keep` dropped, so a busy server never fills its disk with it.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace server {

// 2026-12-17T16:05:09Z: the log's time stamps, in UTC.
std::string UtcStamp(std::time_t when);

struct LogRotation {
    std::uint64_t maxBytes = 16 * 1024 * 1024;
    int keep = 5;
};

class RequestLog {
public:
    using Rotation = LogRotation;

    // An empty path logs to standard output only; `echo` also copies file lines there.
    bool Open(const std::filesystem::path& file, bool echo, std::string& error, Rotation rotation = {});
    // Opens the file again, for an operator who moved it away (SIGHUP).
    void Reopen();
    void Entry(const nlohmann::json& fields);
    // A line of the server's own (a note or an error), kept as {"time", "message"}.
    void Write(std::string_view message);
    void Error(std::string_view message);
    ~RequestLog();

private:
    void WriteLine(std::string_view line);
    void RotateLocked();

    std::mutex mutex_;
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool echo_ = true;
    Rotation rotation_;
};

}  // namespace server
