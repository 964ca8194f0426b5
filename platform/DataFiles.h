#pragma once
// Small file helpers shared by the services that keep files in the data directory.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class ReadStatus { Ok, Missing, Failed };

// Reads the whole file. Missing is not an error for callers that treat "no file yet" as a first launch.
ReadStatus ReadTextFile(const std::filesystem::path& file, std::string& contents, std::string& error);

// Replaces `file` through a temporary file in the same folder and a rename, so a crash or a full disk
// leaves either the old file or the new one, never a torn mix. Creates the folder when needed.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error);

// `digits` lower-case hexadecimal characters from the system's random source: identifiers and secrets.
std::string RandomHex(std::size_t digits);
bool IsLowerHex(std::string_view text, std::size_t digits);

// Appends one line (a newline is added) and flushes it to the disk.
bool AppendLine(const std::filesystem::path& file, std::string_view line, std::string& error);

}  // namespace platform
