#pragma once
// The wait the station password prompt imposes after wrong entries: after
// the n-th wrong entry in a row the next try is taken only once
// 1 s x 2^(n-1) have passed (at most 30 s), so the password cannot be guessed
// at the speed of the keyboard. The count is kept for the whole process, so
// closing and reopening the prompt does not start it again; a right entry
// clears it.
#include <cstdint>

#include "platform/Ticks.h"

class CPasswordThrottle {
public:
    static constexpr uint32_t kFirstDelayMs = 1000;
    static constexpr uint32_t kMaxDelayMs = 30000;

    explicit CPasswordThrottle(platform::TickSource clock = platform::SystemTicks());

    // The throttle of the station password.
    static CPasswordThrottle& Station();

    // Milliseconds until the next try is taken; 0 when it may be taken now.
    uint32_t RemainingMs() const;
    void RecordFailure();
    void RecordSuccess();
    int Failures() const { return m_failures; }

    // The wait after `failures` wrong entries in a row.
    static uint32_t DelayAfter(int failures);

private:
    platform::TickSource m_clock;
    int m_failures = 0;
    uint32_t m_lastFailure = 0;
};
