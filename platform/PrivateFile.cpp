#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

int FlagsOfMode(const char* mode)
{
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_APPEND;
    default: return -1;
    }
}

} // namespace

int OpenPrivateFd(const char* path, int flags)
{
    const int fd = ::open(path, flags | O_CREAT | O_CLOEXEC, kPrivateMode);
    if (fd < 0)
        return -1;
    // The mode of open(2) applies only to a new file. A file of another
    // owner cannot be narrowed; it is written all the same, as before.
    const int error = errno;
    ::fchmod(fd, kPrivateMode);
    errno = error;
    return fd;
}

std::FILE* OpenPrivateFile(const std::string& path, const char* mode)
{
    const int flags = mode != nullptr ? FlagsOfMode(mode) : -1;
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenPrivateFd(path.c_str(), flags);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

} // namespace platform
