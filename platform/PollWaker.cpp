/*
 * Polls the caller's descriptor together with a nonblocking eventfd. Wake adds to the counter;
 * Wait drains it with one read, so any number of pending wake-ups ends a single wait.
 */
#include "platform/PollWaker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace platform {

PollWaker::~PollWaker()
{
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

bool PollWaker::Open()
{
    std::lock_guard lock(m_openLock);
    if (m_fd.load() >= 0)
        return true;
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return false;
    m_fd.store(fd);
    return true;
}

void PollWaker::Wake()
{
    const int fd = m_fd.load();
    if (fd < 0)
        return;
    // The counter only grows; a full counter (never in practice) means a
    // wake-up is pending anyway, so a failed write loses nothing.
    const uint64_t one = 1;
    ssize_t ignored = ::write(fd, &one, sizeof one);
    (void)ignored;
}

PollWaker::Woken PollWaker::Wait(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const int wakeFd = m_fd.load();
    // Without an eventfd, poll ignores the negative entry, so the wait is capped: -1 or 50 ms
    // becomes 10 ms, after which Wait returns TimedOut.
    if (wakeFd < 0 && (timeoutMs < 0 || timeoutMs > kPaceMs))
        timeoutMs = kPaceMs;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int wait = timeoutMs;
    for (;;) {
        // poll leaves out entries with a negative descriptor.
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR) {
            // After a signal, only the time left until the deadline is waited; with -1 the
            // unlimited wait is simply repeated.
            if (timeoutMs >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            }
            continue;
        }
        if (ready <= 0)
            return Woken::TimedOut;
        // A wake-up wins over ready data in the same poll; the descriptor stays readable for the
        // next call.
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            ssize_t ignored = ::read(wakeFd, &count, sizeof count);
            (void)ignored;
            return Woken::Wake;
        }
        return Woken::Descriptor;
    }
}

} // namespace platform
