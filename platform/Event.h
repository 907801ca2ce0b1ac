#pragma once
// Win32-style event object: manual-reset (stays signalled until Reset) or
// auto-reset (a successful wait consumes the signal).
//
// The state is a futex word: setting takes no lock, and a waiter that wakes
// takes none either, so a hand-over (a receiver waking its decoder for every
// picture) costs one wake and one wait in the kernel, and nothing when the
// event is already set.
#include <atomic>
#include <cstdint>

namespace platform {

// Wait forever (the Win32 INFINITE).
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
public:
    enum class Reset { Manual, Auto };

    explicit Event(Reset mode, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    // True when the event was (or became) signalled within timeoutMs; a
    // timeout of 0 only looks. An auto-reset event is cleared by the wait.
    bool Wait(uint32_t timeoutMs = kInfinite);
    bool IsSet() const;

private:
    // Takes the signal: clears it for an auto-reset event.
    bool Take();

    const Reset m_mode;
    std::atomic<uint32_t> m_set;
    std::atomic<uint32_t> m_sleepers{0};
};

} // namespace platform
