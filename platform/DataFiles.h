#pragma once
// The one place where the game's files meet the operating system: whole-file reads, replacement
// through a temporary file, appended log lines and damaged files moved aside. Standard library and
// POSIX only, so the save tool and the fuzzer build it without the rest of the platform.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ReadStatus { Ok, Missing, Failed };

// Reads the whole file. Missing is not an error for callers that treat "no file yet" as a first launch.
ReadStatus ReadTextFile(const std::filesystem::path& file, std::string& contents, std::string& error);

struct FileBytes {
    enum class Status {
        Ok,
        Missing,     // nothing at the path
        Unreadable,  // something is there but cannot be read: permissions, a folder, a pipe, an I/O error
        TooLarge,    // a regular file larger than the caller allows; nothing was read
    };
    Status status = Status::Missing;
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty only when Ok
    std::uint64_t size = 0;
};

// Reads a regular file of at most `maxBytes`. Never blocks on a pipe or device placed at the path.
FileBytes ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes);

// Replaces `file` so that a crash, a kill or a power cut at any moment leaves the old contents or the
// new, never a torn mix: the bytes go to a temporary file beside it with a name no other writer uses,
// reach the disk, are renamed over the file, and the rename itself is flushed. Temporary files left by
// writers that died are removed. Creates the folder when needed. On failure the old file is untouched.
// `mode` is the new file's permissions (less the umask): 0600 for a file that holds a secret.
bool WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> contents,
                         std::string& error, unsigned mode = 0644);
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error,
                         unsigned mode = 0644);

// Removes the temporary files of `file` that writers which died (killed mid-save) left beside it;
// those of running processes stay. WriteFileAtomically does this after every write; a program calls
// it at start as well, so a kill is not remembered until the next save.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// `digits` lower-case hexadecimal characters from the system's random source: identifiers and secrets.
std::string RandomHex(std::size_t digits);
bool IsLowerHex(std::string_view text, std::size_t digits);

// Appends one line (a newline is added) and flushes it to the disk.
bool AppendLine(const std::filesystem::path& file, std::string_view line, std::string& error);

struct MovedAside {
    bool ok = false;
    std::filesystem::path copy;  // where the file went
    std::string error;
};

// Renames `file` to FILE.TAG-YYYYMMDD-HHMMSS (the time in UTC, with -2, -3, ... when that name is
// taken) and removes the oldest such copies beyond `keep`, so a file that could not be used is kept
// for a look instead of being overwritten, without copies piling up.
MovedAside MoveAside(const std::filesystem::path& file, std::string_view tag, std::size_t keep,
                     std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
// How many copies of a damaged data file every store keeps for a look: the newest few.
inline constexpr std::size_t kDamagedCopiesKept = 5;

}  // namespace platform
