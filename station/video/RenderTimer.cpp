/*
 * Paces the render thread with two non-blocking descriptors: an eventfd made at construction and a
 * timerfd armed by Start and closed by Stop. Wait checks the eventfd first, so a command wins over
 * a tick due at the same moment. Once Stop has run, or Start has failed, Wait polls the eventfd
 * alone and uses the period as its time-out.
 */
#include "station/video/RenderTimer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

CRenderTimer::CRenderTimer() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool CRenderTimer::Start(uint32_t periodMs)
{
    m_periodMs = periodMs;
    m_timer.Reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (!m_timer.IsValid())
        return false;
    itimerspec spec{};
    spec.it_interval.tv_sec = periodMs / 1000;
    spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
    // Starting with the interval itself puts the first tick one period after Start; a zero
    // it_value would leave the timer disarmed.
    spec.it_value = spec.it_interval;
    if (::timerfd_settime(m_timer.Get(), 0, &spec, nullptr) != 0) {
        m_timer.CloseOwnedHandle();
        return false;
    }
    return true;
}

void CRenderTimer::Stop()
{
    m_timer.CloseOwnedHandle();
}

CRenderTimer::Wakeup CRenderTimer::Wait()
{
    pollfd fds[2] = {{m_wake.Get(), POLLIN, 0}, {m_timer.Get(), POLLIN, 0}};
    const nfds_t count = m_timer.IsValid() ? 2 : 1;
    const int timeout = m_timer.IsValid() ? -1 : static_cast<int>(m_periodMs);
    for (;;) {
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Wakeup::Tick; // the paced wait without a timer ran out
        if (fds[0].revents & POLLIN) {
            // Reading an eventfd resets its counter, so several Wakes before one Wait give a
            // single Command.
            uint64_t value = 0;
            ssize_t ignored = ::read(m_wake.Get(), &value, sizeof value);
            (void)ignored;
            return Wakeup::Command;
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            uint64_t expirations = 0;
            ssize_t ignored = ::read(m_timer.Get(), &expirations, sizeof expirations);
            (void)ignored;
            return Wakeup::Tick; // ticks missed while drawing are not made up
        }
    }
}

void CRenderTimer::Wake()
{
    const uint64_t one = 1;
    ssize_t ignored = ::write(m_wake.Get(), &one, sizeof one);
    (void)ignored;
}
