#pragma once
// A clock for the log data cache that only moves when a test moves it. Every
// second the test moves it ends one one-second sleep of the cache thread, so
// moving it 300 seconds runs the cache's refresh once, at the new time.
#include <QDate>
#include <QDateTime>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "agent/servers/LogCacheClock.h"

namespace xatest {

class ManualLogCacheClock final : public ILogCacheClock {
public:
    explicit ManualLogCacheClock(const QDateTime& startUtc) : m_now(startUtc.toUTC()) {}

    QDateTime CurrentUtc() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    // The UTC date, so that the tests mean the same day in every time zone.
    QDate CurrentLocalDate() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now.date();
    }
    void SleepOneSecond(const std::atomic<bool>& stop) override
    {
        std::unique_lock lock(m_mutex);
        ++m_sleepers;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return stop.load() || m_slept < m_moved; });
        --m_sleepers;
        if (!stop.load())
            ++m_slept;
        m_changed.notify_all();
    }
    void WakeSleepers() override
    {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }

    // Moves the clock on; each second lets the cache thread wake once.
    void Advance(int seconds)
    {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addSecs(seconds);
        m_moved += seconds;
        m_changed.notify_all();
    }
    // Sets the time without waking the thread.
    void Set(const QDateTime& utc)
    {
        std::lock_guard lock(m_mutex);
        m_now = utc.toUTC();
    }
    // Waits until the cache thread has slept through every second the clock
    // was moved and is asleep again, so whatever a wake started has ended.
    // False only when that never happens (a hung thread).
    bool WaitUntilAsleep()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_slept == m_moved && m_sleepers > 0; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QDateTime m_now;
    int64_t m_moved = 0;
    int64_t m_slept = 0;
    int m_sleepers = 0;
};

} // namespace xatest
