#pragma once
// A word that threads sleep on until it changes (a futex). The thread that
// changes it wakes the sleepers without taking a lock they may hold: a waker
// of higher priority (the render thread) never waits for a sleeper of lower
// priority (a decoder) that has lost its processor, as it may at the lock of
// a condition variable.
#include <atomic>
#include <cstdint>

namespace platform {

class WaitWord {
public:
    uint32_t Load() const { return m_word.load(); }
    // Sleeps while the word still holds `seen`, at most `timeoutMs`; it may
    // return earlier, so the caller looks at what it waits for again.
    void WaitWhile(uint32_t seen, uint32_t timeoutMs);
    // Changes the word and wakes every sleeper.
    void Advance();

private:
    std::atomic<uint32_t> m_word{0};
    std::atomic<uint32_t> m_sleepers{0};
};

} // namespace platform
