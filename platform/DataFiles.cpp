#include "platform/DataFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

std::string Describe(const std::filesystem::path& file, int err) {
    return file.string() + ": " + std::strerror(err);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool EnsureParent(const std::filesystem::path& file, std::string& error) {
    std::filesystem::path parent = file.parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        error = parent.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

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
    if (in.bad()) {
        error = file.string() + ": read error";
        return ReadStatus::Failed;
    }
    contents = std::move(buffer).str();
    return ReadStatus::Ok;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error) {
    if (!EnsureParent(file, error)) return false;
    std::filesystem::path temp = file;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Describe(temp, errno);
        return false;
    }
    // Without the fsync a power cut after the rename can leave an empty file under the real name.
    bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        error = Describe(temp, err);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = Describe(file, errno);
        ::unlink(temp.c_str());
        return false;
    }
    std::filesystem::path parent = file.parent_path();
    if (parent.empty()) parent = ".";
    int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool AppendLine(const std::filesystem::path& file, std::string_view line, std::string& error) {
    if (!EnsureParent(file, error)) return false;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Describe(file, errno);
        return false;
    }
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');
    off_t before = ::lseek(fd, 0, SEEK_END);
    bool ok = WriteAll(fd, buffer);
    int err = errno;
    // A line cut short by a full disk would glue itself to the next one; take it back out.
    if (!ok && before >= 0) (void)::ftruncate(fd, before);
    ok = (::close(fd) == 0) && ok;
    if (!ok) error = Describe(file, err);
    return ok;
}

std::string RandomHex(std::size_t digits) {
    std::random_device device;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digits);
    while (hex.size() < digits) {
        std::uint32_t word = device();
        for (int nibble = 0; nibble < 8 && hex.size() < digits; ++nibble) {
            hex.push_back(kDigits[word & 0xf]);
            word >>= 4;
        }
    }
    return hex;
}

bool IsLowerHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace platform
