#pragma once
// The engine's log: plain lines at three levels to stderr, plus an optional capture sink that tests
// read back. One thread only, like the rest of the engine.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Lines below this level are not printed to stderr (they are still captured).
    static void SetStderrLevel(LogLevel level);
    static LogLevel StderrLevel();

    // Capture: every line is also appended here until StopCapture().
    static void StartCapture();
    static void StopCapture();
    static const std::vector<LogLine>& Captured();
    static void ClearCaptured();
    // How many captured lines contain `needle` (at `level`, or at any level when omitted).
    static int CountCaptured(std::string_view needle);
    static int CountCaptured(LogLevel level, std::string_view needle);

    static std::string_view LevelName(LogLevel level);
    static bool ParseLevel(std::string_view name, LogLevel& out);
};

}  // namespace engine
