#pragma once
// A local clock that only moves when a test moves it; shared with the objects
// under test through LocalTimeSource, safe to move from the test thread while
// a session thread reads it. Each move wakes the threads that sleep until a
// time of a clock (platform::NotifyClockSet), as a clock that is set must.
#include <atomic>
#include <memory>

#include "platform/ClockSet.h"
#include "station/bridge/LocalTimeSource.h"

class ManualClock {
public:
    // 2024-03-07 10:00:00 as the start, a plain day without a zone change.
    ManualClock()
    {
        CFileDateTime start(0);
        start.SetDateTime(2024, 3, 7, 10, 0, 0);
        m_base = start.GetTicks();
        m_ticks->store(m_base);
    }

    LocalTimeSource Source() const
    {
        auto ticks = m_ticks;
        return [ticks] { return CFileDateTime(ticks->load()); };
    }
    CFileDateTime Now() const { return CFileDateTime(m_ticks->load()); }
    void SetSeconds(int64_t seconds)
    {
        m_ticks->store(m_base + seconds * kTicksPerSecond);
        platform::NotifyClockSet();
    }
    void AddSeconds(int64_t seconds)
    {
        m_ticks->fetch_add(seconds * kTicksPerSecond);
        platform::NotifyClockSet();
    }
    void AddMilliseconds(int64_t ms)
    {
        m_ticks->fetch_add(ms * kTicksPerMillisecond);
        platform::NotifyClockSet();
    }

    // Time passes: the clock moves as a running one does, waking nobody, so
    // a sleeper must wake by the deadline it took from the clock.
    void PassMilliseconds(int64_t ms) { m_ticks->fetch_add(ms * kTicksPerMillisecond); }

private:
    int64_t m_base = 0;
    std::shared_ptr<std::atomic<int64_t>> m_ticks = std::make_shared<std::atomic<int64_t>>(0);
};
