#include "platform/WaitWord.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace platform {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

uint32_t* Address(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

} // namespace

void WaitWord::WaitWhile(uint32_t seen, uint32_t timeoutMs)
{
    // Counted before the word is read again: a change after this read finds
    // the sleeper counted and wakes it, a change before it is seen here (and
    // the kernel sleeps only while the word still holds `seen`).
    ++m_sleepers;
    if (m_word.load() == seen) {
        timespec timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000L};
        ::syscall(SYS_futex, Address(m_word), FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
    }
    --m_sleepers;
}

void WaitWord::Advance()
{
    ++m_word;
    if (m_sleepers.load() > 0)
        ::syscall(SYS_futex, Address(m_word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace platform
