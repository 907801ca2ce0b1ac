/*
 * Turns SIGTERM and SIGINT into callbacks through a self-pipe. OnExitSignal only writes a byte
 * into the process-wide pipe; the Watch thread polls that pipe and the object's quit pipe, runs
 * the at-once callback under m_callbackLock and queues OnExitRequested to the object's thread.
 * Install can be repeated to replace the callbacks, while the pipes and watcher are made only
 * once.
 */
#include "station/app/ExitSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QMetaObject>

#include <atomic>
#include <system_error>

namespace {

// Atomic because the signal handler reads it; the pipe is process-wide, shared by every instance,
// and never closed.
std::atomic<int> g_writeEnd{-1};
int g_readEnd = -1;

void OnExitSignal(int)
{
    // The handler does nothing but an atomic load and write(); on a full non-blocking pipe the
    // write fails, but a byte already waiting still wakes the watcher.
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

void Drain(int fd)
{
    char bytes[16];
    // The read end is non-blocking, so this stops once the pipe is empty and several queued
    // signals become a single exit request.
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

bool CExitSignals::Install(std::function<void()> onExit, std::function<void()> atOnce)
{
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        m_onExit = std::move(onExit);
        m_atOnce = std::move(atOnce);
    }
    if (g_readEnd < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        g_readEnd = ends[0];
        g_writeEnd = ends[1];
    }
    if (!m_watcher.joinable()) {
        int quit[2];
        if (::pipe2(quit, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        m_quitRead = quit[0];
        m_quitWrite = quit[1];
        try {
            m_watcher = std::thread([this] { Watch(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    struct sigaction action {};
    action.sa_handler = &OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}

void CExitSignals::Disarm()
{
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_onExit = nullptr;
    m_atOnce = nullptr;
}

CExitSignals::~CExitSignals()
{
    // Default handling comes back before the watcher stops, so a late signal ends the process
    // instead of writing to an unread pipe.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    if (m_watcher.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_quitWrite, &byte, 1);
        m_watcher.join();
    }
    if (m_quitRead >= 0)
        ::close(m_quitRead);
    if (m_quitWrite >= 0)
        ::close(m_quitWrite);
}

void CExitSignals::Watch()
{
    for (;;) {
        pollfd fds[2] = {{g_readEnd, POLLIN, 0}, {m_quitRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;  // EINTR: a signal landed on this thread
        // The quit pipe is checked first so the destructor's byte ends the loop even when a signal
        // byte is pending too.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents == 0)
            continue;
        Drain(g_readEnd);
        {
            // Running the callback with the lock held is what makes Disarm wait for a callback
            // already in progress.
            std::lock_guard<std::mutex> lock(m_callbackLock);
            if (m_atOnce)
                m_atOnce();
        }
        QMetaObject::invokeMethod(this, [this] { OnExitRequested(); }, Qt::QueuedConnection);
    }
}

void CExitSignals::OnExitRequested()
{
    // The callback is copied under the lock and run outside it, so onExit may call Disarm or
    // Install without deadlocking on this non-recursive mutex.
    std::function<void()> onExit;
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        onExit = m_onExit;
    }
    if (onExit)
        onExit();
}
