#pragma once
// Win32-style event object: manual-reset (stays signalled until Reset) or
// auto-reset (a successful wait consumes the signal).
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
    const Reset m_mode;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set;
};

} // namespace platform
