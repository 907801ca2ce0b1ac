/*
 * Loops read or write over a moving offset until the whole length has gone through.
 */
#include "platform/FdIo.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Runs `transfer` (read or write) until `length` bytes have gone through.
template <class Byte, class Transfer>
bool TransferExact(int fd, Byte* at, size_t length, Transfer transfer)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = transfer(fd, at + done, length - done);
        // A signal before any byte moved is retried. A 0 return (end of file) counts as failure,
        // so a partial transfer yields false. A zero length returns true at once.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ReadExact(int fd, void* out, size_t length)
{
    return TransferExact(fd, static_cast<char*>(out), length, ::read);
}

bool WriteExact(int fd, const void* bytes, size_t length)
{
    return TransferExact(fd, static_cast<const char*>(bytes), length, ::write);
}

} // namespace platform
