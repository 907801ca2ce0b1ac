#include "platform/ProcessSpawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

#include "platform/FdIo.h"

namespace platform {

namespace {

void CloseRange(unsigned first, unsigned last)
{
    if (first > last)
        return;
    if (::close_range(first, last, 0) == 0)
        return;
    // Kernels before 5.9: close one by one up to a bound that covers the
    // usual descriptor limit.
    const unsigned bound = last < 65536 ? last : 65535;
    for (unsigned fd = first; fd <= bound; ++fd)
        ::close(static_cast<int>(fd));
}

[[noreturn]] void ReportAndExit(int fd, int error)
{
    ssize_t ignored = ::write(fd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// Reads the error a child sent before its write end closed; 0 when it sent
// none (its exec succeeded).
int ReadChildError(int fd)
{
    int error = 0;
    return ReadExact(fd, &error, sizeof error) ? error : 0;
}

void WaitForChild(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void PrepareChildProcess(int keepFd)
{
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::sigaction(signal, &fallback, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (keepFd < 3) {
        CloseRange(3, UINT_MAX);
        return;
    }
    CloseRange(3, static_cast<unsigned>(keepFd) - 1);
    CloseRange(static_cast<unsigned>(keepFd) + 1, UINT_MAX);
}

int SpawnDetached(const char* path, char* const argv[])
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return errno;
    // _Fork, unlike fork, runs no atfork handlers and so may be called from
    // a signal handler.
    const pid_t middle = ::_Fork();
    if (middle < 0) {
        const int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return error;
    }
    if (middle == 0) {
        PrepareChildProcess(pipeFds[1]);
        const pid_t child = ::_Fork();
        if (child < 0)
            ReportAndExit(pipeFds[1], errno);
        if (child == 0) {
            ::execve(path, argv, environ);
            ReportAndExit(pipeFds[1], errno);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    const int error = ReadChildError(pipeFds[0]);
    ::close(pipeFds[0]);
    WaitForChild(middle);
    return error;
}

} // namespace platform
