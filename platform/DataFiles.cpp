#include "platform/DataFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <random>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <tuple>

namespace platform {
namespace {

// Used both to build temporary names and to find leftovers; the two uses have to agree or
// leftovers stay behind.
constexpr std::string_view kTemporaryMark = ".tmp-";

std::string Describe(const std::filesystem::path& file, int err) { return file.string() + ": " + std::strerror(err); }

// A bare file name has an empty parent path, which cannot be opened as a folder, so the current
// folder stands in for it.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Answers 0 on success, else the errno of the failure; a write that takes nothing is a full disk.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    // A write may take only part of the data, so the loop moves on by the count taken. A call
    // interrupted by a signal is repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

bool EnsureParent(const std::filesystem::path& file, std::string& error) {
    const std::filesystem::path parent = file.parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    // A folder that already exists is not an error here, so the call can precede every write.
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        error = parent.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Without this a power cut soon after a rename can bring the old name back. In a browser page the
// files live in memory until the page copies the data folder to the browser's persistent storage;
// it does so in one storage transaction once the change is whole, so storage holds the old file
// or the new one, like the disk.
void SyncFolder([[maybe_unused]] const std::filesystem::path& folder) {
#if defined(__EMSCRIPTEN__)
    EM_ASM({ if (Module.flapstrikePersist) Module.flapstrikePersist(); });
#else
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
#endif
}

// The text has to be digits to its end: "12" is taken, "12x" and empty text are not. A signed T
// also accepts a leading minus, so callers check the range themselves.
template <class T>
bool ParseDigits(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Atomic, so threads that write at the same time get different temporary names without a lock.
std::atomic<std::uint64_t> g_temporarySequence{0};

// UTC keeps the stamps free of daylight-saving jumps, and the fixed width from year down to second
// makes text order equal time order.
std::string UtcStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// A moved-aside copy's place in time: the stamp, then the -N that broke a tie within one second.
struct AsideCopy {
    std::string stamp;
    // A name without a suffix counts as 1, so the second copy within a second is the one that ends
    // in -2.
    unsigned long long tie = 1;
    std::string name;
};

// The copy may be partly filled when the answer is false, so use it only on true.
bool ParseAsideName(std::string_view name, std::string_view prefix, AsideCopy& copy) {
    if (!name.starts_with(prefix)) return false;
    const std::string_view rest = name.substr(prefix.size());
    constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS
    if (rest.size() < kStampLength || rest[8] != '-') return false;
    for (std::size_t i = 0; i < kStampLength; ++i) {
        if (i != 8 && (rest[i] < '0' || rest[i] > '9')) return false;
    }
    copy.stamp = std::string(rest.substr(0, kStampLength));
    copy.tie = 1;
    const std::string_view tail = rest.substr(kStampLength);
    // The suffix has to be a dash and digits only. A name with any other ending is not treated as
    // a copy, so it is neither counted nor removed.
    if (!tail.empty() && (tail[0] != '-' || !ParseDigits(tail.substr(1), copy.tie))) return false;
    copy.name = std::string(name);
    return true;
}

std::vector<AsideCopy> ListCopies(const std::filesystem::path& folder, std::string_view prefix) {
    std::vector<AsideCopy> copies;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened looks like one without copies.
    if (!dir) return copies;
    while (const dirent* entry = ::readdir(dir)) {
        AsideCopy copy;
        if (ParseAsideName(entry->d_name, prefix, copy)) copies.push_back(std::move(copy));
    }
    ::closedir(dir);
    return copies;
}

// Keeps the copy just made whatever its stamp says (a clock set back must not lose it) and the
// newest others up to `keep` in all.
void RemoveOldCopies(const std::filesystem::path& folder, std::string_view prefix, const std::string& newest,
                     std::size_t keep) {
    std::vector<AsideCopy> copies = ListCopies(folder, prefix);
    std::erase_if(copies, [&newest](const AsideCopy& c) { return c.name == newest; });
    // Newest first. The tie is compared as a number, since as text "-10" would sort before "-9".
    std::sort(copies.begin(), copies.end(), [](const AsideCopy& a, const AsideCopy& b) {
        return std::tie(a.stamp, a.tie) > std::tie(b.stamp, b.tie);
    });
    // The newest copy takes one place: with keep 3 two others stay and removal starts at index 2.
    // Keep 0 acts like keep 1.
    const std::size_t others = keep > 0 ? keep - 1 : 0;
    for (std::size_t i = others; i < copies.size(); ++i) {
        // Only files go: whatever was moved aside as a folder is the player's to look at and remove.
        ::unlink((folder / copies[i].name).c_str());
    }
}

}  // namespace

// The contents are replaced only when the answer is Ok, and the error is set only when it is
// Failed.
ReadStatus ReadTextFile(const std::filesystem::path& file, std::string& contents, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (ec) {
            error = file.string() + ": " + ec.message();
            return ReadStatus::Failed;
        }
        return ReadStatus::Missing;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = Describe(file, errno);
        return ReadStatus::Failed;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // The input stream is tested, not the buffer: copying an empty file sets the fail state of the
    // buffer, yet an empty file is a valid result.
    if (in.bad()) {
        error = file.string() + ": read error";
        return ReadStatus::Failed;
    }
    contents = std::move(buffer).str();
    return ReadStatus::Ok;
}

FileBytes ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes) {
    FileBytes result;
    // Non-blocking, so a pipe or device placed at the path is refused below instead of hanging.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once because later calls, even those that build the message, may change errno.
        const int err = errno;
        // ENOTDIR means that a part of the path is a file and not a folder, so the wanted file
        // cannot exist either.
        result.status = err == ENOENT || err == ENOTDIR ? FileBytes::Status::Missing : FileBytes::Status::Unreadable;
        result.error = "cannot open " + Describe(file, err);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int err = errno;
        ::close(fd);
        result.status = FileBytes::Status::Unreadable;
        result.error = file.string() + " is not a regular file" + (err != 0 ? std::string(": ") + std::strerror(err) : "");
        return result;
    }
    result.size = static_cast<std::uint64_t>(info.st_size);
    // Checked before the buffer is sized, so a huge file costs no memory. A file of exactly
    // maxBytes is accepted.
    if (result.size > maxBytes) {
        ::close(fd);
        result.status = FileBytes::Status::TooLarge;
        result.error = file.string() + " is " + std::to_string(result.size) + " bytes, more than " +
                       std::to_string(maxBytes);
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(result.size));
    std::size_t done = 0;
    // Reads up to the size seen at the start; bytes added to the file meanwhile are left out.
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            result.bytes.clear();
            result.status = FileBytes::Status::Unreadable;
            result.error = "cannot read " + Describe(file, err);
            return result;
        }
        if (n == 0) break;  // shrank while reading: the caller judges what is there
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts the buffer to what was read. The size field keeps the earlier value, so a shrunken file
    // shows as fewer bytes than size.
    result.bytes.resize(done);
    result.status = FileBytes::Status::Ok;
    return result;
}

// Temporary files are named FILE.tmp-PID-N: the writing process's id makes the name unique among
// running processes, N among one process's writes. A process killed mid-write leaves its file behind;
// once that process is gone the file is nobody's and goes.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + std::string(kTemporaryMark);
    DIR* dir = ::opendir(FolderOf(file).c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        // For save.json the name "save.json.tmp-4321-7" leaves "4321-7", so the process is 4321
        // and the number 7. Without a dash the whole rest is taken as the process id.
        const std::size_t dash = rest.find('-');
        unsigned long long sequence = 0;
        if (dash != std::string_view::npos && !ParseDigits(rest.substr(dash + 1), sequence)) continue;
        long long pid = 0;
        // Zero and negative ids address process groups in kill, and a larger value would be cut to
        // some other id by the cast.
        if (!ParseDigits(rest.substr(0, dash), pid) || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone proves
        // it is gone; a refusal for lack of permission means it is running. Files with our own id
        // stay because another thread may be writing one.
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> contents,
                         std::string& error, unsigned mode) {
    if (!EnsureParent(file, error)) return false;
    std::filesystem::path temporary;
    int fd = -1;
    // O_EXCL: a name left by a dead process that had our id is skipped, never written into.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary = file;
        temporary += std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
                     std::to_string(g_temporarySequence.fetch_add(1));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int err = errno;
        error = "cannot create " + Describe(temporary, err);
        return false;
    }
    auto fail = [&](std::string_view what, int err) {
        ::unlink(temporary.c_str());
        error = std::string(what) + Describe(temporary, err);
        return false;
    };
    if (const int err = WriteAll(fd, contents.data(), contents.size()); err != 0) {
        ::close(fd);
        return fail("cannot write ", err);
    }
    // Without the fsync a power cut after the rename can leave an empty file under the real name.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot flush ", err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        return fail("cannot close ", err);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        error = "cannot replace " + Describe(file, err);
        return false;
    }
    SyncFolder(FolderOf(file));
    RemoveStaleTemporaries(file);
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error, unsigned mode) {
    return WriteFileAtomically(
        file, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()), error, mode);
}

bool AppendLine(const std::filesystem::path& file, std::string_view line, std::string& error) {
    if (!EnsureParent(file, error)) return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Describe(file, errno);
        return false;
    }
    // Line and newline go out from one buffer, so they are not split into separate writes by
    // design of two calls.
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');
    // Remembers the end of the file for the cut below; the result is negative where seeking is
    // impossible, and then no cut is tried.
    const off_t before = ::lseek(fd, 0, SEEK_END);
    const int err = WriteAll(fd, reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size());
    // A line cut short by a full disk would glue itself to the next one; take it back out.
    if (err != 0 && before >= 0) (void)::ftruncate(fd, before);
    const bool closed = ::close(fd) == 0;
    if (err != 0 || !closed) {
        // The code of the failed write comes first, since ftruncate and close may have changed
        // errno since.
        error = Describe(file, err != 0 ? err : errno);
        return false;
    }
    return true;
}

MovedAside MoveAside(const std::filesystem::path& file, std::string_view tag, std::size_t keep,
                     std::chrono::system_clock::time_point when) {
    MovedAside result;
    const std::filesystem::path folder = FolderOf(file);
    // For save.json and the tag "bad" the copy is named "save.json.bad-" and the stamp, with -2,
    // -3 and so on for ties.
    const std::string prefix = file.filename().string() + "." + std::string(tag) + "-";
    const std::string stamp = UtcStamp(when);
    // After the copies of this second, so the newest copy always carries the highest number.
    unsigned long long tie = 1;
    for (const AsideCopy& copy : ListCopies(folder, prefix)) {
        // Goes past the highest number and fills no gaps: with ties 1 and 3 present the new copy
        // gets 4.
        if (copy.stamp == stamp) tie = std::max(tie, copy.tie + 1);
    }
    for (int attempt = 0; attempt < 100 && !result.ok; ++attempt, ++tie) {
        const std::string name = prefix + stamp + (tie == 1 ? std::string() : "-" + std::to_string(tie));
        const std::filesystem::path candidate = folder / name;
        struct stat info {};
        // rename would silently replace an existing file, so a taken name is skipped first. lstat
        // also sees a symbolic link whose target is gone.
        if (::lstat(candidate.c_str(), &info) == 0) continue;
        if (const int err = errno; err != ENOENT) {
            result.error = "cannot look at " + Describe(candidate, err);
            return result;
        }
        if (::rename(file.c_str(), candidate.c_str()) != 0) {
            const int err = errno;
            result.error = "cannot rename " + file.string() + " to " + Describe(candidate, err);
            return result;
        }
        result.ok = true;
        result.copy = candidate;
    }
    if (!result.ok) {
        result.error = "no free name for a copy of " + file.string();
        return result;
    }
    // Runs only after the rename has succeeded, so a failed attempt costs no older copy.
    RemoveOldCopies(folder, prefix, result.copy.filename().string(), keep);
    SyncFolder(folder);
    return result;
}

std::string RandomHex(std::size_t digits) {
    std::random_device device;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digits);
    while (hex.size() < digits) {
        std::uint32_t word = device();
        // Each 32-bit word gives eight digits, lowest four bits first. Ten digits take two words,
        // and the second supplies only two.
        for (int nibble = 0; nibble < 8 && hex.size() < digits; ++nibble) {
            hex.push_back(kDigits[word & 0xf]);
            word >>= 4;
        }
    }
    return hex;
}

// The length has to match exactly and upper-case letters are refused.
bool IsLowerHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace platform
