#include "platform/Event.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>

namespace platform {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

uint32_t* Address(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

} // namespace

Event::Event(Reset mode, bool initiallySet) : m_mode(mode), m_set(initiallySet ? 1 : 0) {}

void Event::Set()
{
    m_set.store(1);
    // Counted sleepers are woken; one that counts itself after this store
    // sees the word set and does not sleep. An auto-reset signal is for one
    // waiter: a woken one that finds it taken sleeps again.
    if (m_sleepers.load() > 0)
        ::syscall(SYS_futex, Address(m_set), FUTEX_WAKE_PRIVATE, m_mode == Reset::Manual ? INT_MAX : 1, nullptr,
                  nullptr, 0);
}

void Event::ResetEvent()
{
    m_set.store(0);
}

bool Event::Take()
{
    if (m_mode == Reset::Manual)
        return m_set.load() != 0;
    uint32_t expected = 1;
    return m_set.compare_exchange_strong(expected, 0);
}

bool Event::Wait(uint32_t timeoutMs)
{
    // A timeout of 0 only looks: a wait until a moment already past still
    // puts the thread to sleep in the kernel for a moment, and on a busy
    // machine it then queues for a processor again (the render thread looks
    // for a command before every tick).
    if (Take())
        return true;
    if (timeoutMs == 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        timespec timeout{};
        if (timeoutMs != kInfinite) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            timeout.tv_sec = static_cast<time_t>(left / 1000000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000000);
        }
        // Counted before the word is read again, so that a Set after the read
        // finds this sleeper counted; the kernel sleeps only while the word
        // still reads 0.
        ++m_sleepers;
        if (m_set.load() == 0)
            ::syscall(SYS_futex, Address(m_set), FUTEX_WAIT_PRIVATE, 0, timeoutMs == kInfinite ? nullptr : &timeout,
                      nullptr, 0);
        --m_sleepers;
        if (Take())
            return true;
    }
}

bool Event::IsSet() const
{
    return m_set.load() != 0;
}

} // namespace platform
