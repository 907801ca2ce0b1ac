/*
 * Counts wrong entries in a row and keeps the tick of the latest one; RemainingMs turns both into
 * a wait, so each wrong entry must go through RecordFailure and each right one through
 * RecordSuccess.
 */
#include "station/core/PasswordThrottle.h"

#include <utility>

CPasswordThrottle::CPasswordThrottle(platform::TickSource clock) : m_clock(std::move(clock)) {}

CPasswordThrottle& CPasswordThrottle::Station()
{
    static CPasswordThrottle throttle;
    return throttle;
}

uint32_t CPasswordThrottle::DelayAfter(int failures)
{
    if (failures <= 0)
        return 0;
    uint32_t delay = kFirstDelayMs;
    // Doubling stops at the cap, so no count can overflow: 3 failures give 1000, then 2000, then
    // 4000 ms.
    for (int i = 1; i < failures && delay < kMaxDelayMs; ++i)
        delay *= 2;
    return delay < kMaxDelayMs ? delay : kMaxDelayMs;
}

uint32_t CPasswordThrottle::RemainingMs() const
{
    const uint32_t delay = DelayAfter(m_failures);
    const uint32_t passed = platform::TicksSince(m_lastFailure, m_clock());
    return passed >= delay ? 0 : delay - passed;
}

void CPasswordThrottle::RecordFailure()
{
    ++m_failures;
    m_lastFailure = m_clock();
}

void CPasswordThrottle::RecordSuccess()
{
    m_failures = 0;
}
