/*
 * Writes log lines to a file, to standard output or to both, and rotates the file by size. Entry,
 * Write and Error turn their input into one JSON line and pass it to WriteLine, which holds the
 * mutex for the whole line so that lines from several threads do not mix. Open comes first, as it
 * sets the path and rotation.
 */
#include "server/RequestLog.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace server {

namespace {

std::filesystem::path Numbered(const std::filesystem::path& file, int n) {
    std::filesystem::path p = file;
    p += "." + std::to_string(n);
    return p;
}

}  // namespace

std::string UtcStamp(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

bool RequestLog::Open(const std::filesystem::path& file, bool echo, std::string& error, Rotation rotation) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
    rotation_ = rotation;
    path_ = file;
    if (file.empty()) return true;
    file_ = std::fopen(file.c_str(), "a");
    if (!file_) {
        error = "cannot open the request log " + file.string();
        return false;
    }
    return true;
}

void RequestLog::Reopen() {
    std::lock_guard lock(mutex_);
    if (path_.empty()) return;
    if (file_) std::fclose(file_);
    file_ = std::fopen(path_.c_str(), "a");
}

void RequestLog::Entry(const nlohmann::json& fields) {
    // Bytes that are not valid UTF-8 are replaced, because dump would otherwise throw and lose the
    // entry.
    WriteLine(fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void RequestLog::Error(std::string_view message) { Entry({{"time", UtcStamp(std::time(nullptr))}, {"error", message}}); }

void RequestLog::Write(std::string_view message) { Entry({{"time", UtcStamp(std::time(nullptr))}, {"message", message}}); }

void RequestLog::WriteLine(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
        const long size = std::ftell(file_);
        if (size >= 0 && static_cast<std::uint64_t>(size) >= rotation_.maxBytes) RotateLocked();
    }
    if (echo_ || !file_) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

// Called with mutex_ already held, and must not lock it again. Files move from the oldest down so
// that none is overwritten: with keep 5, .5 is removed, .4 becomes .5, on to .1 becoming .2, and
// then the current file becomes .1. Errors are ignored, since a number may not exist yet.
void RequestLog::RotateLocked() {
    std::fclose(file_);
    std::error_code ec;
    std::filesystem::remove(Numbered(path_, rotation_.keep), ec);
    for (int n = rotation_.keep - 1; n >= 1; --n) std::filesystem::rename(Numbered(path_, n), Numbered(path_, n + 1), ec);
    std::filesystem::rename(path_, rotation_.keep > 0 ? Numbered(path_, 1) : path_, ec);
    if (rotation_.keep <= 0) std::filesystem::remove(path_, ec);
    file_ = std::fopen(path_.c_str(), "a");
}

RequestLog::~RequestLog() {
    if (file_) std::fclose(file_);
}

}  // namespace server
