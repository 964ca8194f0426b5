/*
 * Sends each line to two independent outputs: stderr, filtered by a level threshold, and an
 * in-memory list, filled only while capturing. Both are driven by file-level state that the
 * setters change and the counting functions read.
 */
#include "engine/base/Log.h"

#include <cstdio>

namespace engine {
namespace {
LogLevel g_stderrLevel = LogLevel::Info;
bool g_capturing = false;
std::vector<LogLine> g_captured;
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    // With the threshold at Off nothing is printed, since the second test also rejects lines
    // written at level Off itself.
    if (level >= g_stderrLevel && level != LogLevel::Off) {
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LevelName(level).size()),
                     LevelName(level).data(), static_cast<int>(text.size()), text.data());
    }
    if (g_capturing) g_captured.push_back({level, std::string(text)});
}

void Log::SetStderrLevel(LogLevel level) { g_stderrLevel = level; }
LogLevel Log::StderrLevel() { return g_stderrLevel; }
void Log::StartCapture() { g_capturing = true; }
// Captured lines stay readable after stopping, and a later start appends to them; only
// ClearCaptured empties the list.
void Log::StopCapture() { g_capturing = false; }
const std::vector<LogLine>& Log::Captured() { return g_captured; }
void Log::ClearCaptured() { g_captured.clear(); }

int Log::CountCaptured(std::string_view needle) {
    int n = 0;
    // Adds one per matching line, however often the needle occurs in it; an empty needle matches
    // every line.
    for (const auto& l : g_captured) n += l.text.find(needle) != std::string::npos;
    return n;
}

int Log::CountCaptured(LogLevel level, std::string_view needle) {
    int n = 0;
    for (const auto& l : g_captured) n += l.level == level && l.text.find(needle) != std::string::npos;
    return n;
}

std::string_view Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Off: return "off";
    }
    return "?";
}

// Names must match LevelName exactly, in lower case; on failure out keeps its old value.
bool Log::ParseLevel(std::string_view name, LogLevel& out) {
    for (LogLevel l : {LogLevel::Info, LogLevel::Warning, LogLevel::Error, LogLevel::Off}) {
        if (name == LevelName(l)) { out = l; return true; }
    }
    return false;
}

}  // namespace engine
