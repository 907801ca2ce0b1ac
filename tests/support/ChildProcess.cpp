/*
 * Runs a program as a child process with pipes to its stdin and stdout, and lets a test exchange
 * lines with it. Start forks and execs, WriteLine writes a whole line, ReadLine collects output in
 * m_pending until a newline or a deadline, and Finish closes stdin and waits for the exit code.
 * Kill, also run by the destructor, sends SIGTERM, waits up to about one second, then sends
 * SIGKILL, so no child is left running.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace xatest {

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ChildProcess::~ChildProcess()
{
    Kill();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool mergeStderr)
{
    // A second Start while a child is still held is refused.
    if (argv.empty() || m_pid > 0)
        return false;
    int input[2];
    int output[2];
    // O_CLOEXEC keeps other children from inheriting these ends; the dup2 copies on fds 0, 1 and 2
    // do not carry the flag, so they survive execv.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    // The argv array is built before fork, so the child only calls dup2, execv and _exit.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    // execv takes a path, with no PATH search; if it fails, the child exits with status 127.
    if (pid == 0) {
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        if (mergeStderr)
            ::dup2(output[1], 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    if (pid < 0) {
        ::close(input[1]);
        ::close(output[0]);
        return false;
    }
    m_pid = pid;
    m_stdin = input[1];
    m_stdout = output[0];
    return true;
}

bool ChildProcess::WriteLine(const std::string& line)
{
    const std::string bytes = line + "\n";
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_stdin, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already buffered are returned before any new read, and the newline is dropped from
        // the line.
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        if (m_stdout < 0)
            return false;
        pollfd entry{m_stdout, POLLIN, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a read error closes stdout, so later calls return false at once once the
        // buffer holds no full line.
        if (n <= 0) {
            CloseFd(m_stdout);
            return false;
        }
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

int ChildProcess::Finish(int timeoutMs)
{
    // Closing stdin first gives a child that reads its input until end of file a reason to exit.
    CloseFd(m_stdin);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pid > 0) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            CloseFd(m_stdout);
            // A child ended by a signal gives -1, the same value as a timeout.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (MillisecondsLeft(deadline) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Kill();
    return -1;
}

void ChildProcess::Kill()
{
    CloseFd(m_stdin);
    CloseFd(m_stdout);
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // 100 checks 10 ms apart give SIGTERM about one second before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace xatest
