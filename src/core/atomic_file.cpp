/*
 * Puts bytes in place through a temporary file and a rename, so a reader sees the old content or
 * the whole new content. The order matters: write, set the mode, sync, close, rename, then sync
 * the folder. Once the temporary file exists, a failure up to the rename removes it and leaves the
 * target as it was.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace norvanta {
namespace {

namespace fs = std::filesystem;

std::string system_error(const std::string& what, int code) { return what + ": " + std::strerror(code); }

}  // namespace

Status write_file_atomically(const std::string& path, const std::string& bytes) {
    fs::path target(path);
    // It sits in the target's own folder because rename cannot cross file systems.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(system_error("Failed to write " + path, errno));
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // The code is saved before close and unlink can overwrite errno; a zero-byte write
            // sets none, hence EIO.
            int code = written < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(name.data());
            return fail(system_error("Failed to write " + path, code));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        ::unlink(name.data());
        return fail(system_error("Failed to write " + path, code));
    }
    ::close(fd);
    if (::rename(name.data(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(name.data());
        return fail(system_error("Failed to write " + path, code));
    }
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok_status();
}

}  // namespace norvanta
